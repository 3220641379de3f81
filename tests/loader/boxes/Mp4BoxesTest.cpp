// sampleCountsFit reads each counting box's count where its own reader
// does, past the fields before it, and adds up each kind across the file.
#include "boxes/Mp4Boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes &out, uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

Bytes box(const char *type, const Bytes &payload) {
    Bytes out;
    put32(out, 8 + payload.size());
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// `inner` boxed in each of `path`, the outermost first.
Bytes nested(const std::vector<const char *> &path, const Bytes &inner) {
    Bytes out = inner;
    for (auto type = path.rbegin(); type != path.rend(); ++type) {
        out = box(*type, out);
    }
    return out;
}

// A full box: version 0, `flags`, then `fields` and the count.
Bytes counting(const char *type, uint32_t flags, const Bytes &fields, uint32_t count) {
    Bytes payload;
    put32(payload, flags);
    payload.insert(payload.end(), fields.begin(), fields.end());
    put32(payload, count);
    return box(type, payload);
}

const std::vector<const char *> kTable = {"moov", "trak", "mdia", "minf", "stbl"};
const std::vector<const char *> kFragment = {"moof", "traf"};

std::string check(const Bytes &file) {
    std::string why;
    if (sampleCountsFit(memoryReader(file.data(), file.size()), file.size(), &why)) {
        return "fits";
    }
    return why;
}

TEST(Mp4BoxesTest, EachCountIsReadPastTheFieldsBeforeIt) {
    constexpr uint32_t kMany = 0x00abcdef;   // 11259375
    const Bytes stszFields = {0, 0, 0, 0};   // a size per sample
    const Bytes stz2Fields = {0, 0, 0, 16};  // 16-bit entries
    const Bytes saizFields = {0};            // a size per sample
    const Bytes typedSaizFields = {'c', 'e', 'n', 'c', 0, 0, 0, 0, 0};
    struct Case {
        const char *name;
        Bytes file;
        const char *kind;
    };
    const Case cases[] = {
        {"trun", nested(kFragment, counting("trun", 0, {}, kMany)), "trun"},
        {"senc", nested(kFragment, counting("senc", 2, {}, kMany)), "senc"},
        {"stsz", nested(kTable, counting("stsz", 0, stszFields, kMany)), "stsz"},
        {"stz2", nested(kTable, counting("stz2", 0, stz2Fields, kMany)), "stz2"},
        {"saiz", nested(kTable, counting("saiz", 0, saizFields, kMany)), "saiz"},
        {"saiz naming its type", nested(kFragment, counting("saiz", 1, typedSaizFields, kMany)),
         "saiz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.file), std::string("its ") + c.kind + " boxes declare 11259375 samples" +
                                     ", more than the file's " + std::to_string(c.file.size()) +
                                     " bytes");
    }
}

TEST(Mp4BoxesTest, CountsOfAKindAddUpAcrossTheFile) {
    const auto twice = [](const Bytes &once) {
        Bytes both = once;
        both.insert(both.end(), once.begin(), once.end());
        return both;
    };
    const Bytes two = twice(nested(kFragment, counting("trun", 0, {}, 20)));
    // Each fits the two fragments' bytes; together they do not.
    const uint32_t half = static_cast<uint32_t>(two.size() / 2 + 1);
    const Bytes over = twice(nested(kFragment, counting("trun", 0, {}, half)));
    struct Case {
        const char *name;
        Bytes file;
        bool fits;
    };
    const Case cases[] = {
        {"two that fit", two, true},
        {"two that pass the file together", over, false},
        // One of another kind is not added in.
        {"a trun and an stsz",
         [&] {
             Bytes file = nested(kFragment, counting("trun", 0, {}, half));
             const Bytes table = nested(kTable, counting("stsz", 0, {0, 0, 0, 0}, half));
             file.insert(file.end(), table.begin(), table.end());
             return file;
         }(),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.file) == "fits", c.fits) << check(c.file);
    }
}

TEST(Mp4BoxesTest, ABoxTooShortForItsCountDeclaresNone) {
    struct Case {
        const char *name;
        Bytes payload;
    };
    // Each holds a count's first bytes, of many samples, but not all four.
    const Case cases[] = {
        {"stsz", {0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}},
        {"saiz", {0, 0, 0, 1, 'c', 'e', 'n', 'c', 0, 0, 0, 0, 0, 0xff, 0xff}},
        {"trun", {0, 0, 0, 0, 0xff, 0xff, 0xff}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(nested(kTable, box(c.name, c.payload))), "fits");
    }
}

}  // namespace
}  // namespace prplay
