#include <cstring>

#include "PluginFixture.h"

namespace testdata {
namespace {

using android::PRCryptoPlugin;
using android::PRCryptoPluginPeer;

// The terminating zero is left out, so the data ends right after its last character.
Bytes ascii(const char *text) {
    return Bytes(reinterpret_cast<const uint8_t *>(text),
                 reinterpret_cast<const uint8_t *>(text) + std::strlen(text));
}

struct Extraction {
    int32_t status;
    std::string result;  // the span as text, "(null)" when buffer is null
};

// Runs the scanner and copies the span into a string, since the span points into data, which is
// often a temporary of the caller.
Extraction extract(const Bytes &data, const char *head, const char *tail, bool includeTags) {
    // Neither starting value is a valid result. A scan that finds nothing must overwrite them with
    // null and 0, and one that left them alone could not pass for that.
    const uint8_t *buffer = reinterpret_cast<const uint8_t *>(1);
    uint32_t size = 77;
    const int32_t status = PRCryptoPlugin::extractXmlField(
        data.data(), data.size(), reinterpret_cast<const uint8_t *>(head), std::strlen(head),
        reinterpret_cast<const uint8_t *>(tail), std::strlen(tail), includeTags, &buffer, &size);
    if (buffer == nullptr) {
        // A separate text for a null buffer with a leftover size, so that it fails the comparison
        // with "(null)".
        return {status, size == 0 ? "(null)" : "(null, size set)"};
    }
    return {status, std::string(reinterpret_cast<const char *>(buffer), size)};
}

class InitDataFieldsTest : public PluginTest {};

// A later head tag replaces an earlier one, so "<a>1<a>2</a>" gives "2", and a tail before any
// head ends in -22. The 4 skipped bytes count from the start of the head: in "<a></a>x</a>" the
// scan resumes at index 4, misses the tail at 3, finds the one at 8 and returns indexes 3 to 7,
// "</a>x".
TEST_F(InitDataFieldsTest, ScannerCases) {
    struct Case {
        const char *data;
        bool includeTags;
        int32_t status;
        const char *result;
        // Defaults for the short tags; only rows with other tags name them.
        const char *head = "<a>";
        const char *tail = "</a>";
    };
    const Case cases[] = {
        {"<a>xy</a>", false, 0, "xy"},
        {"<a>xy</a>", true, 0, "<a>xy</a>"},
        {"<a>1<a>2</a>", false, 0, "2"},
        {"<a>1<a>2</a>", true, 0, "<a>2</a>"},
        {"</a><a>xy</a>", false, -22, "(null)"},
        {"<a></a>", false, -22, "(null)"},
        {"<a>xy</", false, -22, "(null)"},
        {"<a>xy", false, -22, "(null)"},
        {"xy</a>", false, -22, "(null)"},
        // After a head match in content mode the scan skips 4 bytes: a
        // tail tag within them is not seen.
        {"<a></a>x</a>", false, 0, "</a>x"},
        // A head tag longer than that skip: an empty element is seen, and
        // refused.
        {"<header></header>", false, -22, "(null)", "<header>", "</header>"},
        {"<header>x</header>", false, 0, "x", "<header>", "</header>"},
        {"<header></header>", true, 0, "<header></header>", "<header>", "</header>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        const Extraction got = extract(ascii(c.data), c.head, c.tail, c.includeTags);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.result, c.result);
    }
}

TEST_F(InitDataFieldsTest, ScannerLogsItsSteps) {
    extract(ascii("<a>xy</a>"), "<a>", "</a>", false);
    EXPECT_EQ(log.texts(),
              (std::vector<std::string>{
                  "extractXmlField, dataSize = 9", "extractXmlField  found head tag",
                  "extractXmlField  found tail tag", "extractXmlField, *bufferSize = 2"}));
    EXPECT_EQ(log.count("extractXmlField  found head tag", ANDROID_LOG_ERROR), 1u);
    log.clear();
    extract(ascii("nothing"), "<a>", "</a>", false);
    EXPECT_TRUE(logged("extractXmlField invalid data!", ANDROID_LOG_ERROR));
}

// Unlike a scan without a match, which writes null and 0, a refused parameter leaves both outputs
// as they were.
TEST_F(InitDataFieldsTest, BadParametersLeaveTheOutputsAlone) {
    const Bytes data = ascii("<a>x</a>");
    const uint8_t *tag = reinterpret_cast<const uint8_t *>("<a>");
    // Points at the x, a real address that differs from null, so any write to the output shows.
    const uint8_t *marker = data.data() + 3;
    struct Case {
        const uint8_t *data;
        uint32_t size;
        const uint8_t *head;
        const uint8_t *tail;
    };
    const Case cases[] = {{data.data(), 0, tag, tag},
                          {nullptr, 8, tag, tag},
                          {data.data(), 8, nullptr, tag},
                          {data.data(), 8, tag, nullptr}};
    for (const Case &c : cases) {
        const uint8_t *buffer = marker;
        uint32_t size = 5;
        EXPECT_EQ(PRCryptoPlugin::extractXmlField(c.data, c.size, c.head, 3, c.tail, 3, false,
                                                  &buffer, &size),
                  -22);
        EXPECT_EQ(buffer, marker);
        EXPECT_EQ(size, 5u);
    }
    // The log is not cleared between cases, so the count is one line for each of the four.
    EXPECT_EQ(log.count("extractXmlField invalid parameter!", ANDROID_LOG_ERROR), 4u);
}

TEST_F(InitDataFieldsTest, HugeTagLengthsNeverReadOutsideTheData) {
    // The data sits at the end of its allocation so that any read past it
    // is caught by the address sanitizer.
    const Bytes data = ascii("<<<<");
    const uint8_t *buffer = nullptr;
    uint32_t size = 0;
    // All four lengths exceed the 4 bytes of data. The large ones would also wrap in a 32-bit sum:
    // 3 + 0xfffffffd is 0, which would look like a tag that fits.
    for (uint32_t length : {5u, 0xffffffffu, 0xfffffffdu, 0x80000000u}) {
        SCOPED_TRACE(length);
        // The data serves as its own tag, so its bytes match from index 0 and only the length
        // check can stop the comparison before the end.
        EXPECT_EQ(PRCryptoPlugin::extractXmlField(data.data(), data.size(), data.data(), length,
                                                  data.data(), length, false, &buffer, &size),
                  -22);
    }
}

// The findings drive openSession: they show in its findings line
// "W S H" and in the session number it attaches to.
struct FindingsCase {
    const char *name;
    Bytes data;
    // In the table below, the first number is set by a header, the second by a usable session id
    // and the third by the envelope's own header part.
    const char *findings;
    // Also 0 where an id is found but not used: the envelope with content and session 2 reports "0
    // 1   1" and attaches to nothing.
    int session;  // the session openSession attaches to, 0 for none
};

class FindingsTest : public PluginTest {};

// Session ids up to 10 are taken and 11 is refused; the digit 0x35 is 53, not 5. An envelope's id
// has its low byte first and at most four bytes, while bare four-byte data carries the id in its
// last byte, so 05 00 00 00 yields none.
TEST_F(FindingsTest, InitDataForms) {
    const Bytes header = wrmHeader("4.0.0.0", kKid);
    const Bytes two = {2};
    const Bytes five = {5};
    const Bytes digit = {0x35};
    const Bytes ten = {0x0a, 0, 0, 0};
    const Bytes eleven = {0x0b, 0, 0, 0};
    const Bytes fiveBytes = {1, 0, 0, 0, 0};
    const Bytes content = ascii("xx");
    const Bytes noAttributes = utf16le("<WRMHEADER></WRMHEADER>");
    const FindingsCase cases[] = {
        {"bare header", header, "1   0   0", 0},
        {"header in a PlayReady Object", playReadyObject(header), "1   0   0", 0},
        {"header in a pssh box", psshBox(playReadyObject(header)), "1   0   0", 0},
        {"start tag without attributes", noAttributes, "0   0   0", 0},
        {"session id 5", envelope({}, nullptr, &five), "0   1   0", 5},
        {"session id 10 in four bytes", envelope({}, nullptr, &ten), "0   1   0", 10},
        {"session id 11", envelope({}, nullptr, &eleven), "0   0   0", 0},
        {"session id of five bytes", envelope({}, nullptr, &fiveBytes), "0   0   0", 0},
        {"session id as a digit", envelope({}, nullptr, &digit), "0   0   0", 0},
        {"envelope header", envelope({}, &content, nullptr), "0   0   1", 0},
        {"envelope header and session", envelope({}, &content, &two), "0   1   1", 0},
        {"all three", envelope(header, &content, &two), "1   1   1", 2},
        {"header and session", envelope(header, nullptr, &two), "1   1   0", 2},
        {"four bytes 00 00 00 05", {0, 0, 0, 5}, "0   1   0", 5},
        {"four bytes 05 00 00 00", {5, 0, 0, 0}, "0   0   0", 0},
        {"four bytes 12 34 56 0a", {0x12, 0x34, 0x56, 0x0a}, "0   1   0", 10},
        {"four bytes 00 00 00 0b", {0, 0, 0, 0x0b}, "0   0   0", 0},
    };
    for (const FindingsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the journal, so that its front entry belongs to this case and not to the one
        // before.
        swtrusted::reset();
        log.clear();
        // Null data with size 1 constructs a plugin without a trusted call, which leaves
        // openSession() to make the first one.
        android::PRCryptoPlugin plugin(nullptr, 1);
        plugin.openSession(c.data.data(), c.data.size());
        EXPECT_TRUE(logged(std::string("PRCryptoPlugin::openSession  ") + c.findings + " ",
                           ANDROID_LOG_ERROR));
        const auto journal = swtrusted::journal();
        // The empty test comes first because front() on an empty journal is undefined.
        const bool attached =
            !journal.empty() && journal.front().function == "playready_duplicate_ctx";
        EXPECT_EQ(attached ? static_cast<int>(journal.front().args[0]) : 0, c.session);
    }
}

TEST_F(FindingsTest, FourByteFormLogsItsValue) {
    android::PRCryptoPlugin plugin(nullptr, 1);
    const Bytes data = {0x12, 0x34, 0x56, 0x0a};
    plugin.openSession(data.data(), data.size());
    EXPECT_TRUE(
        logged("PRCryptoPlugin::openSession temp_sessionId = 173421586", ANDROID_LOG_DEBUG));
    EXPECT_TRUE(logged("PRCryptoPlugin::openSession sessionId = 10", ANDROID_LOG_DEBUG));
}

}  // namespace
}  // namespace testdata
