// Threads decrypting on contexts of their own while others churn contexts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ClientFixture.h"

namespace swtest {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 40;

swtrusted::KeyId threadKid(int n) {
    swtrusted::KeyId kid = kKid;
    kid[0] = static_cast<uint8_t>(n);
    return kid;
}

swtrusted::Key threadKey(int n) {
    swtrusted::Key key = kKey;
    key[15] = static_cast<uint8_t>(n);
    return key;
}

class ConcurrencyTest : public ClientTest {};

TEST_F(ConcurrencyTest, ThreadsWithOwnContextsGetExactResults) {
    const std::vector<Part> layout = {{10, 1000}, {3, 4000}, {0, 77}};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int n = 1; n <= kThreads; ++n) {
        swtrusted::addLicence(threadKid(n), threadKey(n));
    }
    for (int n = 1; n <= kThreads; ++n) {
        threads.emplace_back([&, n] {
            const Bytes sample = patternBytes(sampleLength(layout), static_cast<uint8_t>(n));
            const Bytes expected = referenceTransform(threadKey(n), sample, layout);
            const std::vector<SampleDescriptor> table = describe(layout);
            const uint32_t decrypt = bindCommitted(newApp(), threadKid(n));
            void *buffer = swtrusted::allocateSecureBuffer(sample.size());
            for (int round = 0; round < kRounds; ++round) {
                Bytes audio = sample;
                if (playready_reader_decrypt(decrypt, table.data(), 3, sample.data(), buffer) !=
                        0 ||
                    readBack(buffer, sample.size()) != expected ||
                    playready_reader_decrypt_audio(decrypt, table.data(), 3, audio.data()) != 0 ||
                    audio != expected) {
                    ++mismatches;
                }
            }
        });
    }
    threads.emplace_back([] {
        for (int round = 0; round < kRounds; ++round) {
            uint32_t app = 0;
            playready_duplicate_ctx(1 + round % 10, &app);
            playready_uninitialize(app, 0, 0);
        }
    });
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(swtrusted::liveAppContexts(), static_cast<size_t>(kThreads));
    EXPECT_EQ(swtrusted::liveDecryptContexts(), static_cast<size_t>(kThreads));
}

}  // namespace
}  // namespace swtest
