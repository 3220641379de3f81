// Which calls create and release application and decrypt contexts.
#include <gtest/gtest.h>

#include "ClientFixture.h"

namespace swtest {
namespace {

using swtrusted::kStatusBadArgument;
using swtrusted::kStatusBadHandle;
using swtrusted::kStatusNoContent;
using swtrusted::kStatusNoSuchSession;

class ContextOwnershipTest : public ClientTest {
protected:
    // The base SetUp resets the client, so the licence is added after it; the tests here can then
    // bind kKid.
    void SetUp() override {
        ClientTest::SetUp();
        swtrusted::addLicence(kKid, kKey);
    }
};

// Compares each pair among two application and two decrypt handles. Zero must stay free, since
// calls take it as "no context" and bindCommitted returns it on failure.
TEST_F(ContextOwnershipTest, HandlesAreNonZeroAndUniqueAcrossKinds) {
    const uint32_t app = newApp();
    uint32_t attached = 0;
    ASSERT_EQ(playready_duplicate_ctx(3, &attached), 0);
    const uint32_t first = bindCommitted(app);
    const uint32_t second = bindCommitted(app);
    const std::vector<uint32_t> handles = {app, attached, first, second};
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_NE(handles[i], 0u);
        for (size_t j = i + 1; j < handles.size(); ++j) {
            EXPECT_NE(handles[i], handles[j]);
        }
    }
    ASSERT_EQ(playready_uninitialize(app, 0, 0), 0);
    EXPECT_NE(newApp(), app) << "a released handle came back";
}

TEST_F(ContextOwnershipTest, ReleasingAnAppReleasesItsDecryptContextsOnly) {
    const uint32_t app = newApp();
    const uint32_t other = newApp();
    const uint32_t first = bindCommitted(app);
    const uint32_t second = bindCommitted(app);
    const uint32_t foreign = bindCommitted(other);
    ASSERT_EQ(swtrusted::liveDecryptContexts(), 3u);

    // Only `first` is named, yet `second` has to go too, as it belongs to the same application.
    EXPECT_EQ(playready_uninitialize(app, first, 0), 0);
    EXPECT_FALSE(swtrusted::isAppContextLive(app));
    EXPECT_FALSE(swtrusted::isDecryptContextLive(first));
    EXPECT_FALSE(swtrusted::isDecryptContextLive(second));
    EXPECT_TRUE(swtrusted::isAppContextLive(other));
    EXPECT_TRUE(swtrusted::isDecryptContextLive(foreign));
}

TEST_F(ContextOwnershipTest, AppZeroReleasesTheDecryptContextAlone) {
    const uint32_t app = newApp();
    const uint32_t first = bindCommitted(app);
    const uint32_t second = bindCommitted(app);
    // With 0 as the application, the call is limited to the decrypt context it names, and its
    // owner lives on.
    EXPECT_EQ(playready_uninitialize(0, first, 0), 0);
    EXPECT_FALSE(swtrusted::isDecryptContextLive(first));
    EXPECT_TRUE(swtrusted::isDecryptContextLive(second));
    EXPECT_TRUE(swtrusted::isAppContextLive(app));
}

TEST_F(ContextOwnershipTest, ReleasingTwiceOrNothingChangesNothing) {
    const uint32_t app = newApp();
    const uint32_t decrypt = bindCommitted(app);
    // This application and its decrypt context stay live throughout; they are the 1 and 1 that
    // each refused release below must leave alone.
    const uint32_t kept = newApp();
    bindCommitted(kept);
    // The decrypt context goes first, because releasing the application would take it along and
    // this call would then get a bad handle.
    ASSERT_EQ(playready_uninitialize(0, decrypt, 0), 0);
    ASSERT_EQ(playready_uninitialize(app, 0, 0), 0);

    struct Case {
        const char *name;
        uint32_t app, decrypt;
    };
    for (const Case &c : {Case{"decrypt again", 0, decrypt}, Case{"app again", app, 0},
                          Case{"nothing", 0, 0}, Case{"never issued", 0xfffffff0u, 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playready_uninitialize(c.app, c.decrypt, 7), kStatusBadHandle);
        EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
        EXPECT_EQ(swtrusted::liveDecryptContexts(), 1u);
    }
}

TEST_F(ContextOwnershipTest, ReinitializeResetsTheAppAndReleasesTheDecryptContext) {
    // With both handles 0 the call counts as an HDCP reset. The calls below that name an
    // application leave the count at 1.
    EXPECT_EQ(playready_reinitialize(0, 0, 0), 0);
    EXPECT_EQ(swtrusted::hdcpResetCount(), 1u);

    const uint32_t app = newApp();
    const uint32_t decrypt = bindCommitted(app);
    // A wrong decrypt handle fails the call even though the application is valid, and the real
    // decrypt context survives.
    EXPECT_EQ(playready_reinitialize(app, decrypt + 1000, 0), kStatusBadHandle);
    EXPECT_TRUE(swtrusted::isDecryptContextLive(decrypt));

    EXPECT_EQ(playready_reinitialize(app, decrypt, 0), 0);
    EXPECT_TRUE(swtrusted::isAppContextLive(app));
    EXPECT_FALSE(swtrusted::isDecryptContextLive(decrypt));
    uint32_t rebound = 0;
    // bindPlay is used here because bindCommitted would set the header again and hide that the
    // content is gone.
    EXPECT_EQ(bindPlay(app, &rebound), kStatusNoContent) << "the content survived";
    EXPECT_EQ(playready_reinitialize(app + 1000, 0, 0), kStatusBadHandle);
    EXPECT_EQ(swtrusted::hdcpResetCount(), 1u);
}

TEST_F(ContextOwnershipTest, DuplicateAttachesToExistingSessionsOnly) {
    // No header is set on the attached application, so the bind below can only succeed with the
    // content of session 10.
    swtrusted::setSessionContent(10, kKid);
    uint32_t app = 0;
    ASSERT_EQ(playready_duplicate_ctx(10, &app), 0);
    uint32_t decrypt = 0;
    EXPECT_EQ(bindPlay(app, &decrypt), 0) << "the session's content was not used";

    // Session 0 and session 11 are refused, and the marker value 12345 shows that a refused call
    // does not write its output.
    for (const uint32_t session : {0u, 11u}) {
        SCOPED_TRACE(session);
        uint32_t out = 12345;
        EXPECT_EQ(playready_duplicate_ctx(session, &out), kStatusNoSuchSession);
        EXPECT_EQ(out, 12345u);
    }
    EXPECT_EQ(playready_duplicate_ctx(1, nullptr), kStatusBadArgument);
    EXPECT_EQ(playready_initialize(nullptr), kStatusBadArgument);
    // The one live context is the one attached to session 10, so neither the refused sessions nor
    // the null outputs left one behind.
    EXPECT_EQ(swtrusted::liveAppContexts(), 1u);
}

}  // namespace
}  // namespace swtest
