// A pssh box reads only when it is one whole box of version 0 or 1 whose
// key IDs and data lie inside it; init data comes from the first
// PlayReady box with data, a key ID from the first box that lists one.
#include "boxes/PsshBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "playready_system_id.h"

namespace prplay {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes16 kPlayReady = [] {
    Bytes16 id{};
    std::copy(std::begin(kPlayReadySystemId), std::end(kPlayReadySystemId), id.begin());
    return id;
}();
const Bytes16 kWidevine = {0xed, 0xef, 0x8b, 0xa9, 0x79, 0xd6, 0x4a, 0xce,
                           0xa3, 0xc8, 0x27, 0xdc, 0xd5, 0x1d, 0x21, 0xed};
const Bytes16 kFirstKid = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const Bytes16 kSecondKid = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
const Bytes kData = {'<', 'W', 'R', 'M', '>'};

void put32(Bytes &out, uint64_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void set32(Bytes &out, size_t at, uint64_t value) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// A whole pssh box; key IDs are written for version 1 only.
Bytes pssh(uint8_t version, const Bytes16 &system, const std::vector<Bytes16> &kids,
           const Bytes &data) {
    Bytes box(4, 0);
    box.insert(box.end(), {'p', 's', 's', 'h', version, 0, 0, 0});
    box.insert(box.end(), system.begin(), system.end());
    if (version == 1) {
        put32(box, kids.size());
        for (const Bytes16 &kid : kids) {
            box.insert(box.end(), kid.begin(), kid.end());
        }
    }
    put32(box, data.size());
    box.insert(box.end(), data.begin(), data.end());
    set32(box, 0, box.size());
    return box;
}

// The data size field's offset in a version 1 box with `kids` key IDs.
size_t dataSizeAt(size_t kids) { return 32 + 16 * kids; }

struct ReadCase {
    const char *name;
    std::function<Bytes()> box;
    bool reads;
    Bytes16 system = {};
    std::vector<Bytes16> kids = {};
    Bytes data = {};
};

TEST(PsshBoxTest, ReadsWholeBoxesOfVersionZeroAndOne) {
    const ReadCase cases[] = {
        {"version 0", [] { return pssh(0, kPlayReady, {}, kData); }, true, kPlayReady, {}, kData},
        {"version 1, two key IDs",
         [] {
             return pssh(1, kPlayReady, {kFirstKid, kSecondKid}, kData);
         },
         true,
         kPlayReady,
         {kFirstKid, kSecondKid},
         kData},
        {"version 1, no key ID",
         [] { return pssh(1, kPlayReady, {}, kData); },
         true,
         kPlayReady,
         {},
         kData},
        {"another system",
         [] { return pssh(1, kWidevine, {kSecondKid}, {}); },
         true,
         kWidevine,
         {kSecondKid},
         {}},
        {"no data", [] { return pssh(0, kPlayReady, {}, {}); }, true, kPlayReady, {}, {}},
        {"bytes after its data",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             box.insert(box.end(), 3, 0xee);
             set32(box, 0, box.size());
             return box;
         },
         true,
         kPlayReady,
         {},
         kData},
        {"a 64-bit size",
         [] {
             const Bytes compact = pssh(0, kPlayReady, {}, kData);
             Bytes box = {0, 0, 0, 1, 'p', 's', 's', 'h', 0, 0, 0, 0};
             put32(box, compact.size() + 8);
             box.insert(box.end(), compact.begin() + 8, compact.end());
             return box;
         },
         true,
         kPlayReady,
         {},
         kData},
        {"a size of 0: to the end",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             set32(box, 0, 0);
             return box;
         },
         true,
         kPlayReady,
         {},
         kData},
        {"version 2",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             box[8] = 2;
             return box;
         },
         false},
        {"another type",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             box[7] = 'x';
             return box;
         },
         false},
        {"a size field past the bytes",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             set32(box, 0, box.size() + 1);
             return box;
         },
         false},
        {"a size field short of the bytes",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             set32(box, 0, box.size() - 1);
             return box;
         },
         false},
        {"cut before its data size",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, {});
             box.resize(box.size() - 4);
             set32(box, 0, box.size());
             return box;
         },
         false},
        {"cut before its system ID ends",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, {});
             box.resize(20);
             set32(box, 0, box.size());
             return box;
         },
         false},
        {"data one byte past the box",
         [] {
             Bytes box = pssh(1, kPlayReady, {kFirstKid}, kData);
             set32(box, dataSizeAt(1), kData.size() + 1);
             return box;
         },
         false},
        {"data of 4 GiB less one",
         [] {
             Bytes box = pssh(0, kPlayReady, {}, kData);
             set32(box, 28, 0xffffffff);
             return box;
         },
         false},
        {"one key ID more than the box holds",
         [] {
             Bytes box = pssh(1, kPlayReady, {kFirstKid}, {});
             set32(box, 28, 2);
             return box;
         },
         false},
        {"key IDs whose bytes would wrap 32 bits",
         [] {
             Bytes box = pssh(1, kPlayReady, {kFirstKid}, kData);
             set32(box, 28, 0x10000001);
             return box;
         },
         false},
        {"4 Gi key IDs",
         [] {
             Bytes box = pssh(1, kPlayReady, {kFirstKid}, kData);
             set32(box, 28, 0xffffffff);
             return box;
         },
         false},
        {"key IDs that leave no room for the data size",
         [] {
             Bytes box = pssh(1, kPlayReady, {kFirstKid}, {});
             box.resize(box.size() - 4);
             set32(box, 0, box.size());
             return box;
         },
         false},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.box();
        PsshBox box;
        ASSERT_EQ(readPsshBox(bytes.data(), bytes.size(), &box), c.reads);
        if (c.reads) {
            EXPECT_EQ(box.systemId, c.system);
            EXPECT_EQ(box.keyIds, c.kids);
            EXPECT_EQ(box.data, c.data);
        }
    }
}

PsshBox boxOf(const Bytes &bytes) {
    PsshBox box;
    EXPECT_TRUE(readPsshBox(bytes.data(), bytes.size(), &box));
    return box;
}

TEST(PsshBoxTest, InitDataIsTheFirstPlayReadyBoxWithData) {
    const Bytes other = {'o', 't', 'h', 'e', 'r'};
    const Bytes later = {'l', 'a', 't', 'e', 'r'};
    struct Case {
        const char *name;
        std::vector<PsshBox> boxes;
        Bytes initData;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"another system's only", {boxOf(pssh(0, kWidevine, {}, other))}, {}},
        {"after another system's",
         {boxOf(pssh(0, kWidevine, {}, other)), boxOf(pssh(0, kPlayReady, {}, kData))},
         kData},
        {"the first of two",
         {boxOf(pssh(1, kPlayReady, {kFirstKid}, kData)), boxOf(pssh(0, kPlayReady, {}, later))},
         kData},
        {"past one without data",
         {boxOf(pssh(0, kPlayReady, {}, {})), boxOf(pssh(0, kPlayReady, {}, later))},
         later},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playReadyInitData(c.boxes), c.initData);
    }
}

TEST(PsshBoxTest, TheKeyIdIsTheFirstAnyBoxLists) {
    struct Case {
        const char *name;
        std::vector<PsshBox> boxes;
        bool found;
        Bytes16 kid;
    };
    const Case cases[] = {
        {"none", {}, false, {}},
        {"version 0 only", {boxOf(pssh(0, kPlayReady, {}, kData))}, false, {}},
        {"another system's first",
         {boxOf(pssh(1, kWidevine, {kSecondKid}, {})),
          boxOf(pssh(1, kPlayReady, {kFirstKid}, kData))},
         true,
         kSecondKid},
        {"past a box that lists none",
         {boxOf(pssh(1, kPlayReady, {}, kData)),
          boxOf(pssh(1, kWidevine, {kFirstKid, kSecondKid}, {}))},
         true,
         kFirstKid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes16 kid{};
        ASSERT_EQ(firstKeyId(c.boxes, &kid), c.found);
        if (c.found) {
            EXPECT_EQ(kid, c.kid);
        }
    }
}

}  // namespace
}  // namespace prplay
