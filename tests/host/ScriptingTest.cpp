// Scripted statuses, lost contexts and the journal.
#include <gtest/gtest.h>

#include <cstring>

#include "ClientFixture.h"

namespace swtest {
namespace {

constexpr int32_t kScripted = 0x1234;

// Every test here starts with a licence for kKid, so a bind that fails does so because of the
// script or the lost mark.
class ScriptingTest : public ClientTest {
protected:
    // The override replaces the fixture's SetUp, so that has to be called by hand, before the
    // licence is added.
    void SetUp() override {
        ClientTest::SetUp();
        swtrusted::addLicence(kKid, kKey);
    }
};

TEST_F(ScriptingTest, ForcedStatusAnswersForTheGivenNumberOfCallsAndDoesNothing) {
    const uint32_t app = newApp();
    ASSERT_EQ(playready_set_header(app, kKid.data(), 16), 0);
    // The last argument is the number of calls to answer: two binds get the scripted status and
    // the third runs for real.
    swtrusted::forceStatus("playready_reader_bind", kScripted, 2);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // A marker value: still finding 77 afterwards shows that the forced call left the output
        // alone.
        uint32_t decrypt = 77;
        EXPECT_EQ(bindPlay(app, &decrypt), kScripted);
        EXPECT_EQ(decrypt, 77u);
    }
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 0u);
    uint32_t decrypt = 0;
    EXPECT_EQ(bindPlay(app, &decrypt), 0);

    const std::vector<swtrusted::Call> calls = swtrusted::journal();
    // One initialize, one set_header and three binds make five entries. Forced calls are
    // journalled too, with the forced status as result, so indexes 2 and 3 are the scripted binds
    // and 4 is the real one.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2].function, "playready_reader_bind");
    EXPECT_EQ(calls[2].result, kScripted);
    EXPECT_EQ(calls[4].result, 0);
}

TEST_F(ScriptingTest, SkippedCallsWorkBeforeTheForcedOnes) {
    const uint32_t app = newApp();
    ASSERT_EQ(playready_set_header(app, kKid.data(), 16), 0);
    // Forces one call after letting two through, so of four binds only the third, index 2, answers
    // kScripted.
    swtrusted::forceStatus("playready_reader_bind", kScripted, 1, 2);
    std::vector<int32_t> results;
    for (int call = 0; call < 4; ++call) {
        uint32_t decrypt = 0;
        results.push_back(bindPlay(app, &decrypt));
    }
    EXPECT_EQ(results, (std::vector<int32_t>{0, 0, kScripted, 0}));
    // The three real binds each leave a context live, all under the same app.
    EXPECT_EQ(swtrusted::liveDecryptContexts(), 3u);
}

// Forcing status 0 still skips the work: the caller sees success, but no handle is written and no
// context is made.
TEST_F(ScriptingTest, ForcedSuccessIsANoOpUntilCleared) {
    swtrusted::forceStatus("playready_initialize", 0, swtrusted::kForever);
    for (int call = 0; call < 3; ++call) {
        uint32_t app = 55;
        EXPECT_EQ(playready_initialize(&app), 0);
        EXPECT_EQ(app, 55u);
    }
    EXPECT_EQ(swtrusted::liveAppContexts(), 0u);
    // Needed before newApp, as the kForever script would otherwise go on answering initialize.
    swtrusted::clearForcedStatuses();
    newApp();
    EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
}

TEST_F(ScriptingTest, LostContextsAnswerTheLostStatusAndCanStillBeReleased) {
    const uint32_t app = newApp();
    const uint32_t decrypt = bindCommitted(app);
    // Marks the contexts that exist now and gives the status they answer from here on. Those made
    // later, such as fresh below, work normally.
    swtrusted::markContextsLost(-1);

    const std::vector<SampleDescriptor> table = describe({{0, 16}});
    const Bytes sample = patternBytes(16, 8);
    // Audio is decrypted in place, so the call gets a copy. Comparing it with the sample
    // afterwards shows that a lost context changed nothing.
    Bytes audio = sample;
    void *buffer = swtrusted::allocateSecureBuffer(16);
    uint32_t status = 0;
    EXPECT_EQ(playready_reader_decrypt(decrypt, table.data(), 1, sample.data(), buffer), -1);
    EXPECT_EQ(playready_reader_decrypt_audio(decrypt, table.data(), 1, audio.data()), -1);
    EXPECT_EQ(Content_Protection_Copy(app, sample.data(), 16, buffer, 0, &status, 0), -1);
    EXPECT_EQ(audio, sample);

    const uint32_t fresh = bindCommitted(newApp());
    EXPECT_EQ(playready_reader_decrypt_audio(fresh, table.data(), 1, audio.data()), 0);
    // Releasing must work on lost contexts, or a client could not clean up before starting again.
    EXPECT_EQ(playready_uninitialize(app, decrypt, 0), 0);
    EXPECT_FALSE(swtrusted::isAppContextLive(app));
    EXPECT_FALSE(swtrusted::isDecryptContextLive(decrypt));
}

TEST_F(ScriptingTest, JournalRecordsArgumentsAndTheBytesRead) {
    const uint32_t app = newApp();
    const uint32_t decrypt = bindCommitted(app);
    // The two entries cover 4 + 12 and 0 + 16 bytes, which together make the 32 bytes of the
    // sample.
    const std::vector<SampleDescriptor> table = describe({{4, 12}, {0, 16}});
    const Bytes sample = patternBytes(32, 9);
    void *buffer = swtrusted::allocateSecureBuffer(32);
    const uint8_t trailer[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    uint32_t status = 0;
    // Drops the calls made while setting up, so that index 0 is the initdecrypt below.
    swtrusted::clearJournal();
    // The 300 is journalled as passed and is not the trailer's length: the recorded bytes are the
    // trailer's 15.
    playready_reader_initdecrypt(decrypt, trailer, 300);
    playready_reader_decrypt(decrypt, table.data(), 2, sample.data(), buffer);
    Content_Protection_Copy(app, sample.data(), 32, buffer, 0, &status, 0);

    const std::vector<swtrusted::Call> calls = swtrusted::journal();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "playready_reader_initdecrypt");
    EXPECT_EQ(calls[0].args,
              (std::vector<uint64_t>{decrypt, reinterpret_cast<uintptr_t>(trailer), 300}));
    EXPECT_EQ(calls[0].bytes, Bytes(trailer, trailer + 15));
    EXPECT_EQ(calls[1].function, "playready_reader_decrypt");
    EXPECT_EQ(calls[1].args[2], 2u);
    // The journal keeps the descriptor table itself, so the byte count is two whole entries and
    // not the sample's size.
    ASSERT_EQ(calls[1].bytes.size(), 2 * sizeof(SampleDescriptor));
    EXPECT_EQ(std::memcmp(calls[1].bytes.data(), table.data(), calls[1].bytes.size()), 0);
    EXPECT_EQ(calls[1].result, 0);
    EXPECT_EQ(calls[2].function, "Content_Protection_Copy");
    EXPECT_EQ(calls[2].args[0], app);
    EXPECT_EQ(calls[2].args[2], 32u);
}

TEST_F(ScriptingTest, JournalShowsHeaderAndRightBytesAndCanBeSwitchedOff) {
    const uint32_t app = newApp();
    bindCommitted(app);
    const std::vector<swtrusted::Call> calls = swtrusted::journal();
    ASSERT_EQ(swtrusted::journalFunctions(),
              (std::vector<std::string>{"playready_initialize", "playready_set_header",
                                        "playready_reader_bind", "playready_reader_commit"}));
    EXPECT_EQ(calls[1].bytes, Bytes(kKid.begin(), kKid.end()));
    const PlayReadyRight play = playRight();
    // The right is compared as the raw bytes of the whole struct, unused name bytes and length
    // included.
    const auto *right = reinterpret_cast<const uint8_t *>(&play);
    EXPECT_EQ(calls[2].bytes, Bytes(right, right + sizeof play));

    // Switching off stops new entries but keeps the old ones: the second bindCommitted runs, and
    // the count stays at four.
    swtrusted::setJournalEnabled(false);
    bindCommitted(app);
    EXPECT_EQ(swtrusted::journal().size(), calls.size());
}

}  // namespace
}  // namespace swtest
