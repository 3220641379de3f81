/*
 * Exercises the plugin's table of 20 decrypt contexts through its slot operations. A slot is first
 * occupied, then given a key ID and a context ID, after which it can be found by that key ID, read
 * back and released. The tests check both the returned numbers and the log lines, since several
 * refusals share the result -1 and differ only in their message. The fixture gives each test a
 * fresh plugin, so slot numbers start at 0.
 */
#include "PluginFixture.h"

namespace testdata {
namespace {

using android::PRCryptoPlugin;

class ContextTableTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        plugin = std::make_unique<PRCryptoPlugin>(nullptr, 1);  // no trusted state
        // Drops the lines logged during set-up, so that a test can require an empty log.
        log.clear();
    }
    // Builds a key ID that differs only in its last byte; kid(0) is therefore all zeros, which
    // lookup refuses.
    static std::array<uint8_t, 16> kid(uint8_t n) {
        std::array<uint8_t, 16> bytes{};
        bytes[15] = n;
        return bytes;
    }
    std::unique_ptr<PRCryptoPlugin> plugin;
};

TEST_F(ContextTableTest, OccupiesLowestFreeSlotUntilFull) {
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(plugin->DCT_OccupyEmptySlot(), i);
    }
    EXPECT_TRUE(logged("DCT Allocating slot=19", ANDROID_LOG_DEBUG));
    EXPECT_EQ(plugin->DCT_OccupyEmptySlot(), -1);
    EXPECT_TRUE(logged("No empty slot found.", ANDROID_LOG_ERROR));
    // With the table full, slot 3 is the only free one after this, so the next occupation must
    // return it.
    EXPECT_EQ(plugin->DCT_ReleaseSlot(3), 0);
    EXPECT_EQ(plugin->DCT_OccupyEmptySlot(), 3);
}

TEST_F(ContextTableTest, FindsSetKidsInTheLowestSlot) {
    const auto a = kid(1);
    const auto b = kid(2);
    EXPECT_EQ(plugin->DCT_FindSlot(a.data()), -1);
    // A plain miss is silent, unlike the refused key IDs, which log an error.
    EXPECT_TRUE(log.entries().empty());
    for (int i = 0; i < 3; ++i) {
        plugin->DCT_OccupyEmptySlot();
    }
    // The same key ID goes into slot 2 before slot 1. Lookup still answers 1, so slot order
    // decides and not the order of setting; once slot 1 is released, the duplicate in slot 2 is
    // found.
    ASSERT_EQ(plugin->DCT_SetValue(2, a.data(), 11), 0);
    ASSERT_EQ(plugin->DCT_SetValue(1, a.data(), 12), 0);
    ASSERT_EQ(plugin->DCT_SetValue(0, b.data(), 13), 0);
    EXPECT_EQ(plugin->DCT_FindSlot(a.data()), 1);
    EXPECT_EQ(plugin->DCT_FindSlot(b.data()), 0);
    plugin->DCT_ReleaseSlot(1);
    EXPECT_EQ(plugin->DCT_FindSlot(a.data()), 2);
    plugin->DCT_ReleaseSlot(2);
    EXPECT_EQ(plugin->DCT_FindSlot(a.data()), -1);
}

TEST_F(ContextTableTest, FindRefusesNullAndZeroKids) {
    const auto zero = kid(0);
    // Without the check for a zero key ID, a lookup could match this slot and return 0.
    plugin->DCT_OccupyEmptySlot();  // occupied, unset: all-zero kid
    EXPECT_EQ(plugin->DCT_FindSlot(nullptr), -2);
    EXPECT_TRUE(logged("kid is NULL", ANDROID_LOG_ERROR));
    EXPECT_EQ(plugin->DCT_FindSlot(zero.data()), -3);
    EXPECT_TRUE(logged("kid is invalid", ANDROID_LOG_ERROR));
}

TEST_F(ContextTableTest, InvalidSlotNumbersAreRefusedByEveryOperation) {
    const auto a = kid(1);
    uint32_t context = 0;
    // The nearest numbers outside the valid range of 0 to 19.
    for (int32_t slot : {-1, 20}) {
        SCOPED_TRACE(slot);
        const std::string n = std::to_string(slot);
        EXPECT_EQ(plugin->DCT_GetValue(slot, nullptr, &context), -1);
        EXPECT_TRUE(logged("Invalid slot number(" + n + ") to Read.", ANDROID_LOG_ERROR));
        EXPECT_EQ(plugin->DCT_SetValue(slot, a.data(), 5), -1);
        EXPECT_TRUE(logged("Invalid slot number(" + n + ") to Write.", ANDROID_LOG_ERROR));
        EXPECT_EQ(plugin->DCT_ReleaseSlot(slot), -1);
        EXPECT_TRUE(logged("Invalid slot number(" + n + ") to release.", ANDROID_LOG_ERROR));
    }
}

TEST_F(ContextTableTest, SetValueRefusalsChangeNothing) {
    const auto a = kid(1);
    android::PRCryptoPluginPeer peer(*plugin);
    // Slot 4 was never occupied; setting a value must not occupy it as a side effect.
    EXPECT_EQ(plugin->DCT_SetValue(4, a.data(), 5), -1);
    EXPECT_TRUE(logged("The slot is not in use.", ANDROID_LOG_ERROR));
    EXPECT_EQ(peer.slot(4).inUse, 0u);

    plugin->DCT_OccupyEmptySlot();
    ASSERT_EQ(plugin->DCT_SetValue(0, a.data(), 5), 0);
    // Context ID 0 is refused, as is a null key ID below; the slot keeps context 5 from the valid
    // call.
    EXPECT_EQ(plugin->DCT_SetValue(0, a.data(), 0), -1);
    EXPECT_EQ(plugin->DCT_SetValue(0, nullptr, 6), -1);
    EXPECT_TRUE(logged("Invalid input value to set. kid=0x00000000, decryptContextID=6",
                       ANDROID_LOG_ERROR));
    EXPECT_EQ(peer.slot(0).inUse, 1u);
    EXPECT_EQ(peer.slot(0).decryptContextId, 5u);
}

TEST_F(ContextTableTest, GetValueFillsOnlyTheGivenOutputs) {
    const auto a = kid(7);
    plugin->DCT_OccupyEmptySlot();
    std::array<uint8_t, 16> kidOut{};
    // Starts at 99 so that the 0 read back must come from the unset slot.
    uint32_t context = 99;
    EXPECT_EQ(plugin->DCT_GetValue(0, kidOut.data(), &context), 0);  // occupied, unset
    EXPECT_EQ(context, 0u);
    plugin->DCT_SetValue(0, a.data(), 42);
    // The marker shows that asking for the context alone leaves the key ID buffer as it was.
    kidOut.fill(0xee);
    EXPECT_EQ(plugin->DCT_GetValue(0, nullptr, &context), 0);
    EXPECT_EQ(context, 42u);
    EXPECT_EQ(kidOut[0], 0xee);
    EXPECT_EQ(plugin->DCT_GetValue(0, kidOut.data(), nullptr), 0);
    EXPECT_EQ(kidOut, a);
    EXPECT_EQ(plugin->DCT_GetValue(0, nullptr, nullptr), -1);
    EXPECT_TRUE(logged("No output buffer parameter passed.", ANDROID_LOG_ERROR));
    // Reading a free slot is logged as verbose only, while a bad slot number or missing outputs
    // are errors.
    EXPECT_EQ(plugin->DCT_GetValue(5, nullptr, &context), -1);
    EXPECT_TRUE(logged("Slot #5 is not in use.", ANDROID_LOG_VERBOSE));
}

TEST_F(ContextTableTest, ReleasingAFreeSlotStillCleans) {
    // Returns success although an error line is logged, and makes no trusted call.
    EXPECT_EQ(plugin->DCT_ReleaseSlot(6), 0);
    EXPECT_TRUE(logged("The slot is not in use. Continue to clean.", ANDROID_LOG_ERROR));
    EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace testdata
