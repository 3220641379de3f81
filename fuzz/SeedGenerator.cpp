// Writes the fuzz targets' seed corpora, built from the test fixtures'
// init-data builders and sample layouts:
//   <out>/init_data/*, <out>/decrypt_args/*, <out>/xml_field/*
// With --key, prints KID:KEY (hex) of the licensed key ID 0 instead, for
// the MP4 seeds that scripts/make-fuzz-seeds.sh protects with ffmpeg.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DecryptInput.h"
#include "FuzzSupport.h"

namespace {

using namespace fuzzsupport;
using SubSamples = std::vector<android::CryptoPlugin::SubSample>;

// An existing path counts as success, so the generator can run again over an old corpus. mkdir
// creates one level only, so the parent must already be there.
bool makeDirectory(const std::string &path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Replaces a file of the same name. The result of fclose counts too, because buffered bytes may
// reach the disk only then. A failure ends the whole program with status 1, so callers have no
// result to check.
void write(const std::string &dir, const std::string &name, const Bytes &bytes) {
    const std::string path = dir + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

Bytes ascii(const std::string &text) { return Bytes(text.begin(), text.end()); }

void initDataSeeds(const std::string &dir) {
    const Uuid kid = licensedKid(0);
    for (const char *version : {"4.0.0.0", "4.1.0.0", "4.2.0.0", "4.3.0.0"}) {
        const Bytes header = testdata::wrmHeader(version, kid);
        const std::string v = std::string(version).substr(0, 3);
        write(dir, "header-" + v, header);
        write(dir, "object-" + v, testdata::playReadyObject(header));
        write(dir, "pssh-" + v, testdata::psshBox(testdata::playReadyObject(header)));
    }
    const Bytes header = testdata::wrmHeader("4.0.0.0", kid);
    const Bytes content = ascii("xx");
    // Each number from 0 to 11 goes into five files. Inside an envelope it is one byte or four
    // bytes with the low byte first; session-number-N is four bare bytes with the low byte last.
    for (uint8_t session = 0; session <= 11; ++session) {
        const Bytes one = {session};
        const Bytes four = {session, 0, 0, 0};
        const std::string n = std::to_string(session);
        write(dir, "envelope-session-" + n, testdata::envelope({}, nullptr, &one));
        write(dir, "envelope-session4-" + n, testdata::envelope({}, nullptr, &four));
        write(dir, "header-and-session-" + n, testdata::envelope(header, nullptr, &one));
        write(dir, "all-three-" + n, testdata::envelope(header, &content, &one));
        write(dir, "session-number-" + n, Bytes{0, 0, 0, session});
    }
    const Bytes fiveBytes = {1, 0, 0, 0, 0};
    write(dir, "envelope-session-five-bytes", testdata::envelope({}, nullptr, &fiveBytes));
    write(dir, "envelope-header-only", testdata::envelope({}, &content, nullptr));
    write(dir, "envelope-header-after-wrmheader", testdata::envelope(header, &content, nullptr));
    // The reverse byte order of the session-number-N files: these bytes are 5 read from the low
    // end, but 0x05000000 read as those files are written.
    write(dir, "session-number-little-endian", Bytes{5, 0, 0, 0});
    write(dir, "header-truncated", Bytes(header.begin(), header.begin() + header.size() / 2));
    // Four bytes are two UTF-16 units, so the cut falls inside the closing tag and not before it.
    write(dir, "header-without-tail", Bytes(header.begin(), header.end() - 4));
    write(dir, "header-without-attributes", testdata::utf16le("<WRMHEADER></WRMHEADER>"));
    write(dir, "header-unlicensed", testdata::wrmHeader("4.0.0.0", unlicensedKid()));
    write(dir, "header-twice", testdata::concat(header, header));
    write(dir, "one-byte", Bytes{0});
    write(dir, "three-bytes", Bytes{0, 0, 3});
}

// Builds one well-formed call whose count matches its list. Seeds that need a mismatch or a raw
// key change the returned struct afterwards.
DecryptCall call(uint8_t flags, uint8_t key, uint32_t mode, SubSamples layout, uint8_t seed = 1) {
    DecryptCall c;
    c.flags = flags;
    c.key = key;
    c.mode = mode;
    c.iv = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // Must come before the move below, which may leave layout empty and would make the count 0.
    c.count = static_cast<uint32_t>(layout.size());
    c.listed = std::move(layout);
    c.seed = seed;
    return c;
}

// Puts the calls into one input in list order. The lost-* seeds rely on that order, as their
// kLoseSession call has to follow an ordinary one.
Bytes stream(const std::vector<DecryptCall> &calls) {
    InputWriter writer;
    for (const DecryptCall &c : calls) {
        writer.call(c);
    }
    return writer.bytes();
}

void decryptSeeds(const std::string &dir) {
    const SubSamples mixed = {{16, 100}, {8, 40}, {0, 20}, {33, 0}, {7, 1}};
    write(dir, "audio", stream({call(0, 0, 1, {{0, 1000}})}));
    write(dir, "audio-two-subsamples", stream({call(0, 0, 1, {{7, 1200}, {3, 300}})}));
    write(dir, "video", stream({call(kSecure, 0, 1, {{5, 4091}})}));
    write(dir, "video-mixed", stream({call(kSecure, 0, 1, mixed)}));
    write(dir, "unencrypted-mode", stream({call(kSecure, 1, 0, mixed)}));
    write(dir, "clear-audio", stream({call(0, 0, 1, {{100, 0}, {200, 0}})}));
    write(dir, "clear-video", stream({call(kSecure, 0, 1, {{30, 0}, {10, 0}})}));
    write(dir, "clear-video-zero-key",
          stream({call(kSecure, kZeroKey, 1, {{64, 0}}), call(kSecure, kZeroKey, 1, {})}));
    write(dir, "several-keys",
          stream({call(kSecure, 0, 1, {{5, 500}}), call(0, 1, 1, {{7, 90}}),
                  call(kSecure, 2, 1, mixed), call(kSecure, 0, 1, {{64, 0}}),
                  call(0, 3, 1, {{0, 48}}), call(kSecure, 1, 1, {{1, 15}})}));
    write(dir, "unlicensed-then-licensed",
          stream({call(0, kUnlicensedKey, 1, {{0, 16}}), call(0, 0, 1, {{0, 16}})}));
    write(dir, "lost-then-next",
          stream({call(kSecure, 0, 1, {{5, 500}}), call(kSecure | kLoseSession, 0, 1, {{5, 500}}),
                  call(kSecure, 0, 1, {{5, 500}})}));
    write(
        dir, "lost-minus-one-audio",
        stream({call(0, 1, 1, {{0, 64}}), call(kLoseSession | kLostAnswersMinus1, 1, 1, {{0, 64}}),
                call(0, 1, 1, {{0, 64}})}));
    write(dir, "lost-first-record-empty",
          stream({call(kSecure, 0, 1, {{0, 16}}),
                  call(kSecure | kLoseSession, 0, 1, {{0, 0}, {0, 32}})}));
    write(dir, "250-subsamples", stream({call(kSecure, 0, 1, SubSamples(250, {3, 17}))}));
    write(dir, "251-subsamples", stream({call(0, 0, 1, SubSamples(251, {1, 0}))}));
    DecryptCall huge = call(0, 0, 1, {{1, 1}});
    huge.count = 0xffffffffu;
    write(dir, "huge-count", stream({huge}));
    write(dir, "sum-overflow", stream({call(0, 0, 1, {{0x80000000u, 0}, {0x7fffffffu, 1}})}));
    write(dir, "encrypted-sum-overflow", stream({call(0, 0, 1, {{0, 0xffffffffu}, {0, 1}})}));
    write(dir, "null-src", stream({call(kNullSrc, 0, 1, {{4, 4}})}));
    write(dir, "null-dst", stream({call(kSecure | kNullDst, 0, 1, {{4, 4}})}));
    write(dir, "null-list", stream({call(kNullList, 0, 1, {{4, 4}, {1, 1}, {2, 2}})}));
    write(dir, "null-iv", stream({call(kNullIv, 0, 0, {{4, 4}})}));
    write(dir, "null-iv-wmdrm", stream({call(kNullIv, 0, 2, {{4, 4}})}));
    write(dir, "empty-sample", stream({call(kSecure, 0, 1, {}), call(0, 0, 1, {})}));
    write(dir, "wmdrm-short", stream({call(0, 0, 2, {{5, 5}}), call(kSecure, 0, 3, {{1, 2}})}));
    write(dir, "wmdrm-long", stream({call(kSecure, 0, 2, {{0, 100}, {20, 0}})}));
    write(dir, "unknown-mode", stream({call(0, 0, 0x7fffffffu, {{3, 30}})}));
    write(dir, "null-key", stream({call(kNullKey, 0, 1, {{0, 32}})}));
    DecryptCall raw = call(0, kRawKey, 1, {{0, 32}});
    raw.rawKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    write(dir, "raw-key", stream({raw}));
    write(dir, "audio-one-call", stream({call(0, 0, 1, {{0, 49152}})}));
    write(dir, "audio-chunked", stream({call(0, 0, 1, {{0, 49153}})}));
    write(dir, "video-chunked", stream({call(kSecure, 0, 1, {{0, 2048001}})}));
}

Bytes xmlCase(uint8_t flags, const std::string &head, const std::string &tail, const Bytes &data) {
    Bytes out = {flags, static_cast<uint8_t>(head.size()), static_cast<uint8_t>(tail.size())};
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), tail.begin(), tail.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void xmlSeeds(const std::string &dir) {
    const char *cases[] = {"<a>xy</a>", "<a>1<a>2</a>", "</a><a>xy</a>", "<a></a>",
                           "<a>xy</",   "<a>xy",        "xy</a>",        "<a></a>x</a>"};
    int n = 0;
    for (const char *text : cases) {
        for (uint8_t flags : {0, 1}) {
            write(dir, "scanner-" + std::to_string(n++),
                  xmlCase(flags, "<a>", "</a>", ascii(text)));
        }
    }
    const Bytes header = testdata::wrmHeader("4.2.0.0", licensedKid(0));
    const Bytes head = testdata::utf16le("<WRMHEADER ");
    const Bytes tail = testdata::utf16le("</WRMHEADER>");
    write(dir, "wrmheader",
          xmlCase(1, std::string(head.begin(), head.end()), std::string(tail.begin(), tail.end()),
                  testdata::psshBox(testdata::playReadyObject(header))));
    const Bytes two = {2};
    const Bytes content = ascii("xx");
    const Bytes envelope = testdata::envelope(header, &content, &two);
    write(dir, "sessionid", xmlCase(0, "<sessionid>", "</sessionid>", envelope));
    write(dir, "envelope-header", xmlCase(0, "<header>", "</header>", envelope));
    write(dir, "null-data", xmlCase(4, "<a>", "</a>", ascii("<a>x</a>")));
    write(dir, "null-head", xmlCase(8, "<a>", "</a>", ascii("<a>x</a>")));
    write(dir, "null-tail", xmlCase(16, "<a>", "</a>", ascii("<a>x</a>")));
    write(dir, "empty-data", xmlCase(0, "<a>", "</a>", {}));
    write(dir, "empty-tags", xmlCase(1, "", "", ascii("<<x<")));
    for (uint32_t length : {5u, 0xffffffffu, 0xfffffffdu, 0x80000000u}) {
        Bytes aliased = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            aliased[3 + i] = aliased[7 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        const Bytes data = ascii("<<<<");
        aliased.insert(aliased.end(), data.begin(), data.end());
        write(dir, "aliased-" + std::to_string(length), aliased);
    }
}

// Two digits for each byte keep leading zeros, so the text can be split back into bytes. The pair
// comes from the same licensedKid and licensedKey that the MP4 loader target uses to find and
// check a key.
void printKey() {
    for (uint8_t b : licensedKid(0)) std::printf("%02x", b);
    std::printf(":");
    for (uint8_t b : licensedKey(0)) std::printf("%02x", b);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY | --key\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "--key") == 0) {
        printKey();
        return 0;
    }
    const std::string out = argv[1];
    // The parent comes first because makeDirectory adds one level at a time. The calls below pick
    // their directory by its index here, so a new entry belongs at the end.
    const std::string dirs[] = {out, out + "/init_data", out + "/decrypt_args", out + "/xml_field"};
    for (const std::string &dir : dirs) {
        if (!makeDirectory(dir)) {
            std::fprintf(stderr, "cannot create %s\n", dir.c_str());
            return 1;
        }
    }
    initDataSeeds(dirs[1]);
    decryptSeeds(dirs[2]);
    xmlSeeds(dirs[3]);
    return 0;
}
