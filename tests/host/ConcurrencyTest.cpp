// Threads decrypting on contexts of their own while others churn contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"

namespace swtest {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 40;

// Each thread gets its own key ID and, below, its own key, so a mix-up between contexts produces
// wrong bytes instead of passing unnoticed.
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
        // Licences go in before a thread starts, so that each bind finds its own.
        swtrusted::addLicence(threadKid(n), threadKey(n));
    }
    for (int n = 1; n <= kThreads; ++n) {
        // `n` is captured by value because the loop changes it while threads already run; the rest
        // is shared by reference and outlives them, as they are joined below.
        threads.emplace_back([&, n] {
            const Bytes sample = patternBytes(sampleLength(layout), static_cast<uint8_t>(n));
            const Bytes expected = referenceTransform(threadKey(n), sample, layout);
            const std::vector<SampleDescriptor> table = describe(layout);
            const uint32_t decrypt = bindCommitted(newApp(), threadKid(n));
            void *buffer = swtrusted::allocateSecureBuffer(sample.size());
            for (int round = 0; round < kRounds; ++round) {
                // Audio is decrypted in place, so each round needs a fresh copy; a second pass
                // over the same bytes would apply the keystream again and undo the first.
                Bytes audio = sample;
                // The count 3 is the number of parts in `layout`. The chain stops at the first
                // problem, so a round adds at most one mismatch.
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
            // Cycles through sessions 1 to 10 and releases each context at once, so this thread
            // leaves nothing behind.
            playready_duplicate_ctx(1 + round % 10, &app);
            playready_uninitialize(app, 0, 0);
        }
    });
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    // The workers never release their contexts, so one application and one decrypt context per
    // worker remain once all threads are joined.
    EXPECT_EQ(swtrusted::liveAppContexts(), static_cast<size_t>(kThreads));
    EXPECT_EQ(swtrusted::liveDecryptContexts(), static_cast<size_t>(kThreads));
}

// The cipher and the copy run outside the client's lock. Streams decrypt
// video handed over in two chunks, as the plugin does, and copy clear
// bytes, each into secure buffers of its own with the journal on, while
// another thread makes and drops secure buffers: every result is exact and
// every call is journaled once.
TEST_F(ConcurrencyTest, StreamsDecryptAndCopyOutsideTheLockWhileBuffersComeAndGo) {
    constexpr uint32_t kChunk = 2048000;
    constexpr int kChunkRounds = 3;
    const std::vector<Part> layout = {{5, kChunk + 1000}};  // two chunks
    std::atomic<int> mismatches{0};
    std::atomic<bool> streaming{true};
    std::vector<std::thread> streams;
    for (int n = 1; n <= kThreads; ++n) {
        swtrusted::addLicence(threadKid(n), threadKey(n));
    }
    for (int n = 1; n <= kThreads; ++n) {
        streams.emplace_back([&, n] {
            const Bytes sample = patternBytes(sampleLength(layout), static_cast<uint8_t>(n));
            const Bytes expected = referenceTransform(threadKey(n), sample, layout);
            const Bytes clear = patternBytes(4096, static_cast<uint8_t>(n + 100));
            // Each stream has a table of its own, as its first record is rewritten between the
            // chunks.
            std::vector<SampleDescriptor> table = describe(layout);
            const uint32_t app = newApp();
            const uint32_t decrypt = bindCommitted(app, threadKid(n));
            auto *buffer = static_cast<uint8_t *>(swtrusted::allocateSecureBuffer(sample.size()));
            void *clearBuffer = swtrusted::allocateSecureBuffer(clear.size());
            for (int round = 0; round < kChunkRounds; ++round) {
                // Has to be set again each round, since the round before left the length of the
                // second chunk here.
                table[0].encryptedLength = kChunk;
                const int32_t first =
                    playready_reader_decrypt(decrypt, table.data(), 1, sample.data(), buffer);
                // Chunk lengths cover the whole sample, clear bytes included. The sample is 5 +
                // 2048000 + 1000 = 2049005 bytes, so the second chunk is 1005 long, not 1000. The
                // source pointer stays at the sample's start while the destination moves on by one
                // chunk; the client accepts the second call only as the exact continuation of the
                // first on this context.
                table[0].encryptedLength = static_cast<uint32_t>(sample.size() - kChunk);
                const int32_t second = playready_reader_decrypt(decrypt, table.data(), 1,
                                                                sample.data(), buffer + kChunk);
                uint32_t copyStatus = 0;
                const int32_t copied =
                    Content_Protection_Copy(app, clear.data(), static_cast<uint32_t>(clear.size()),
                                            clearBuffer, 0, &copyStatus, 0);
                // All three calls are made before any status is looked at, so a failure does not
                // change the number of journaled calls checked at the end.
                if (first != 0 || second != 0 || copied != 0 ||
                    readBack(buffer, sample.size()) != expected ||
                    readBack(clearBuffer, clear.size()) != clear) {
                    ++mismatches;
                }
            }
        });
    }
    std::thread churn([&] {
        // Keeps allocating until told to stop, so that buffers come and go for as long as the
        // streams run.
        while (streaming.load()) {
            swtrusted::freeSecureBuffer(swtrusted::allocateSecureBuffer(4096));
        }
    });
    for (std::thread &stream : streams) {
        stream.join();
    }
    // The flag is cleared only after the streams are joined and before the churn thread is;
    // joining that thread first would wait forever.
    streaming.store(false);
    churn.join();
    EXPECT_EQ(mismatches.load(), 0);
    const std::vector<std::string> functions = swtrusted::journalFunctions();
    // Four threads with three rounds of two chunks give 24 decrypt calls, and one copy a round
    // gives 12. A lost or doubled journal entry breaks these counts.
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "playready_reader_decrypt"),
              kThreads * kChunkRounds * 2);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "Content_Protection_Copy"),
              kThreads * kChunkRounds);
}

}  // namespace
}  // namespace swtest
