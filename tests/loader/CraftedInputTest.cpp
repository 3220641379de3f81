// Crafted inputs, as a hostile or damaged file brings them: one field of a
// real CENC file edited, or the file cut short. prplay must refuse each with
// the right exit status and message, send nothing bad to the plugin (the
// sanitizer builds see any overrun), and leave no output file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

extern "C" {
#include <libavformat/avformat.h>
}

#include "ContentKeys.h"
#include "ExitCodes.h"
#include "InitData.h"
#include "Mp4Edit.h"
#include "Mp4Input.h"
#include "Options.h"
#include "PlayFile.h"
#include "PluginLibrary.h"
#include "trusted_client_control.h"

namespace testdata {
namespace {

constexpr const char kKid[] = "a7e61c373e219033c21091fa607bf3b8";
constexpr const char kKey[] = "76a6c65c5ea762046bd749a2e632ccbb";

const std::vector<std::string> kVideoEntry = {"moov", "trak", "mdia", "minf", "stbl", "stsd", "encv"};
const std::vector<std::string> kAudioEntry = {"moov", "trak", "mdia", "minf", "stbl", "stsd", "enca"};

Mp4Bytes readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Mp4Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string &path, const Mp4Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct SamplePlace {
    int track;
    int64_t pos;
    int size;
};

// Where each sample of the file lies, in the order the loader reads them.
std::vector<SamplePlace> samplePlaces(const std::string &path) {
    std::string error;
    auto input = prplay::Mp4Input::open(path, &error);
    std::vector<SamplePlace> places;
    AVPacket *packet = av_packet_alloc();
    while (input != nullptr && input->readPacket(packet, &error)) {
        places.push_back({packet->stream_index, packet->pos, packet->size});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return places;
}

// The video track's senc entries; its IV size comes from its tenc.
std::vector<SencEntry> videoSenc(const Mp4Bytes &file, const std::vector<std::string> &sencPath) {
    Mp4Box tenc;
    Mp4Box senc;
    std::vector<std::string> tencPath = kVideoEntry;
    tencPath.insert(tencPath.end(), {"sinf", "schi", "tenc"});
    if (!findBox(file, tencPath, &tenc) || !findBox(file, sencPath, &senc)) {
        return {};
    }
    return sencEntries(file, senc, file[tenc.payload() + 7]);
}

const std::vector<std::string> kProgressiveSenc = {"moov", "trak", "mdia", "minf", "stbl", "senc"};
const std::vector<std::string> kFragmentSenc = {"moof", "traf", "senc"};

// One edit of a real file; false when the file lacks what it edits.
using Edit = std::function<bool(Mp4Bytes &file, const std::vector<SamplePlace> &places)>;

// Adds `amount` to the protected size of subsample `which` of entry 3.
Edit growProtected(const std::vector<std::string> &sencPath, uint32_t amount, size_t which = 0) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4 || entries[3].count <= which) return false;
        const size_t field = entries[3].firstSubsample + which * 6 + 2;
        writeBig32(file, field, readBig32(file, field) + amount);
        return true;
    };
}

// Sizes that add up past 32 bits and wrap to the sample size exactly.
Edit wrapProtected(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        for (const SencEntry &entry : videoSenc(file, sencPath)) {
            if (entry.count >= 2) {
                for (size_t which = 0; which < 2; ++which) {
                    const size_t field = entry.firstSubsample + which * 6 + 2;
                    writeBig32(file, field, readBig32(file, field) + 0x80000000u);
                }
                return true;
            }
        }
        return false;
    };
}

Edit growLastClear(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4 || entries[3].count == 0) return false;
        const size_t field = entries[3].firstSubsample + (entries[3].count - 1) * 6u;
        writeBig16(file, field, static_cast<uint16_t>(readBig16(file, field) + 1000));
        return true;
    };
}

Edit growCount(const std::vector<std::string> &sencPath) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        const auto entries = videoSenc(file, sencPath);
        if (entries.size() < 4) return false;
        writeBig16(file, entries[3].countOffset, static_cast<uint16_t>(entries[3].count + 1));
        return true;
    };
}

// Cuts the file at the end of the sample 60 % in, or in its middle.
Edit cutAtSample(bool inside) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &places) {
        if (places.size() < 10) return false;
        const SamplePlace &place = places[places.size() * 6 / 10];
        file.resize(static_cast<size_t>(place.pos + (inside ? place.size / 2 : place.size)));
        return true;
    };
}

Edit cutBeforeFragment(size_t nth) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box moof;
        if (!findBox(file, {"moof"}, &moof, nth)) return false;
        file.resize(moof.offset);
        return true;
    };
}

// Renames boxes, in order: each path is looked up after the renames
// before it.
Edit renameBoxes(const std::vector<std::pair<std::vector<std::string>, std::string>> &renames) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        for (const auto &rename : renames) {
            Mp4Box box;
            if (!findBox(file, rename.first, &box)) return false;
            std::copy(rename.second.begin(), rename.second.end(),
                      file.begin() + static_cast<std::ptrdiff_t>(box.offset + 4));
        }
        return true;
    };
}

// Changes the codec that the video track's 'frma' names.
Edit setOriginalFormat(const char *format) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        std::vector<std::string> path = kVideoEntry;
        path.insert(path.end(), {"sinf", "frma"});
        Mp4Box frma;
        if (!findBox(file, path, &frma)) return false;
        std::copy(format, format + 4, file.begin() + static_cast<std::ptrdiff_t>(frma.payload()));
        return true;
    };
}

// Sets the 32-bit field `offset` bytes into the payload of the box at
// `path`: a sample count, past the file's bytes.
Edit setField(const std::vector<std::string> &path, size_t offset, uint32_t value) {
    return [=](Mp4Bytes &file, const std::vector<SamplePlace> &) {
        Mp4Box box;
        if (!findBox(file, path, &box)) return false;
        writeBig32(file, box.payload() + offset, value);
        return true;
    };
}

std::vector<std::string> under(std::vector<std::string> path, const std::vector<std::string> &more) {
    path.insert(path.end(), more.begin(), more.end());
    return path;
}

struct Case {
    const char *name;
    bool fragmented;  // the shaka-packager file, else ffmpeg's progressive one
    Edit edit;
    int exitStatus;
    const char *message;
};

std::vector<Case> cases() {
    return {
        {"protected size past the sample", false, growProtected(kProgressiveSenc, 1000),
         prplay::kExitFileError, "bytes in all, for a sample of"},
        {"protected size past the sample, fragmented", true, growProtected(kFragmentSenc, 1000),
         prplay::kExitFileError, "bytes in all, for a sample of"},
        {"clear size past the sample", false, growLastClear(kProgressiveSenc),
         prplay::kExitFileError, "bytes in all, for a sample of"},
        {"sizes that wrap 32 bits to the sample size", false, wrapProtected(kProgressiveSenc),
         prplay::kExitFileError, "past 4 GiB"},
        {"subsample count past the list", false, growCount(kProgressiveSenc),
         prplay::kExitFileError, "cannot open"},
        // Counts that libavformat would keep a record for each of.
        {"senc sample count past the file's bytes", false, setField(kProgressiveSenc, 4, 0x7fffffff),
         prplay::kExitFileError, "senc boxes declare 2147483647 samples, more than the file's"},
        {"trun sample count past the file's bytes, fragmented", true,
         setField({"moof", "traf", "trun"}, 4, 0x10000000), prplay::kExitFileError,
         "trun boxes declare 268435456 samples, more than the file's"},
        {"stsz sample count past the file's bytes", false,
         setField({"moov", "trak", "mdia", "minf", "stbl", "stsz"}, 8, 0x01000000),
         prplay::kExitFileError, "stsz boxes declare 16777216 samples, more than the file's"},
        {"cut at a sample boundary", false, cutAtSample(false), prplay::kExitFileError,
         "the input ends after"},
        {"cut inside a sample", false, cutAtSample(true), prplay::kExitFileError,
         "the input ends inside the sample"},
        {"cut at a sample boundary, fragmented", true, cutAtSample(false),
         prplay::kExitFileError, "the input ends after"},
        {"cut inside a sample, fragmented", true, cutAtSample(true), prplay::kExitFileError,
         "the input ends inside the sample"},
        {"cut between fragments", true, cutBeforeFragment(2), prplay::kExitFileError,
         "the file declares"},
        // Damaged signalling that hides the protection: the still-encrypted
        // bytes must not pass for clear ones.
        {"video protection info hidden", false,
         renameBoxes({{kVideoEntry, "avc1"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "stsd", "avc1", "sinf"}, "free"}}),
         prplay::kExitUndecryptable, "marks clear do not decode"},
        {"audio protection info hidden", false, renameBoxes({{under(kAudioEntry, {"sinf"}), "free"}}),
         prplay::kExitUndecryptable, "marks clear do not decode"},
        {"sample encryption boxes hidden", false,
         renameBoxes({{kProgressiveSenc, "free"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "saiz"}, "free"},
                      {{"moov", "trak", "mdia", "minf", "stbl", "saio"}, "free"}}),
         prplay::kExitUndecryptable, "do not decode"},
        {"original format flipped", false, setOriginalFormat("hvc1"), prplay::kExitUndecryptable,
         "do not decode"},
    };
}

class CraftedInputTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        av_log_set_level(AV_LOG_QUIET);
        directory = ::testing::TempDir() + "prplay-crafted-" + std::to_string(getpid()) + "/";
        const std::string keys = std::string(" -encryption_key ") + kKey + " -encryption_kid " + kKid;
        std::string make = "mkdir -p " + directory + " && cd " + directory + " && " FFMPEG_PATH
            " -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 4"
            " -c:v libx264 -g 25 -c:a aac clear.mp4 && " FFMPEG_PATH
            " -v error -y -i clear.mp4 -map 0 -c copy -movflags +faststart"
            " -encryption_scheme cenc-aes-ctr" + keys + " progressive.mp4";
        if (std::string(SHAKA_PACKAGER_PATH).empty() == false) {
            make += std::string(" && ") + SHAKA_PACKAGER_PATH +
                    " in=clear.mp4,stream=video,output=fragmented.mp4 --enable_raw_key_encryption"
                    " --keys label=:key_id=" + kKid + ":key=" + kKey +
                    " --protection_systems PlayReady --clear_lead 0 --segment_duration 1"
                    " --quiet >/dev/null 2>&1";
        }
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::string error;
        loaded = new prplay::LoadedPlugin(
            prplay::loadSupporting(PLUGIN_PATH, prplay::kPlayReadyUuid, &error));
        ASSERT_NE(loaded->factory, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete loaded;
        loaded = nullptr;
        std::system(("rm -rf " + directory).c_str());
    }

    // Plays `input` as prplay does; the exit status, stderr in *text.
    static int play(const std::string &input, const std::string &output, std::string *text) {
        swtrusted::reset();
        prplay::Options options;
        options.plugin = PLUGIN_PATH;
        options.input = input;
        options.output = output;
        options.quiet = true;
        prplay::ContentKey key;
        std::string error;
        EXPECT_TRUE(prplay::parseContentKey(std::string(kKid) + ":" + kKey, &key, &error));
        ::testing::internal::CaptureStderr();
        const int status = prplay::playFile(options, *loaded, {key}, {});
        *text = ::testing::internal::GetCapturedStderr();
        return status;
    }

    static std::string directory;
    static prplay::LoadedPlugin *loaded;
};

std::string CraftedInputTest::directory;
prplay::LoadedPlugin *CraftedInputTest::loaded = nullptr;

TEST_F(CraftedInputTest, UneditedFilesPlay) {
    for (const char *name : {"progressive.mp4", "fragmented.mp4"}) {
        SCOPED_TRACE(name);
        if (std::string(name) == "fragmented.mp4" && std::string(SHAKA_PACKAGER_PATH).empty()) {
            continue;
        }
        std::string text;
        const std::string output = directory + "good-" + name;
        EXPECT_EQ(play(directory + name, output, &text), prplay::kExitOk) << text;
        EXPECT_EQ(access(output.c_str(), F_OK), 0);
    }
}

// A package's own PlayReady header is the init data: the one the trusted
// side was handed names the package's key ID.
TEST_F(CraftedInputTest, ThePackagesPlayReadyHeaderIsBound) {
    if (std::string(SHAKA_PACKAGER_PATH).empty()) {
        GTEST_SKIP() << "no shaka-packager";
    }
    std::string text;
    ASSERT_EQ(play(directory + "fragmented.mp4", directory + "bound.mp4", &text), prplay::kExitOk)
        << text;
    Uuid kid{};
    prplay::ContentKey key;
    ASSERT_TRUE(prplay::parseContentKey(std::string(kKid) + ":" + kKey, &key, &text));
    std::copy(key.kid.begin(), key.kid.end(), kid.begin());
    const std::string xml = wrmHeaderXml("4.0.0.0", kid);
    const size_t open = xml.find("<KID>");
    const Bytes kidElement = utf16le(xml.substr(open, xml.find("</KID>") - open + 6));
    const Uuid guid = guidOrder(kid);
    std::string error;
    const auto input = prplay::Mp4Input::open(directory + "fragmented.mp4", &error);
    ASSERT_NE(input, nullptr) << error;
    const std::vector<uint8_t> pssh = input->playReadyInitData();
    ASSERT_FALSE(pssh.empty());
    int headers = 0;
    for (const swtrusted::Call &call : swtrusted::journal()) {
        if (call.function != "playready_set_header") {
            continue;
        }
        EXPECT_EQ(call.result, 0);
        // The binding of a key ID as samples name it hands over the bare
        // key ID; the session's own binding hands over the header.
        if (call.bytes.size() == guid.size()) {
            EXPECT_TRUE(std::equal(guid.begin(), guid.end(), call.bytes.begin()));
            continue;
        }
        ++headers;
        EXPECT_NE(std::search(call.bytes.begin(), call.bytes.end(), kidElement.begin(),
                              kidElement.end()),
                  call.bytes.end());
        EXPECT_NE(std::search(pssh.begin(), pssh.end(), call.bytes.begin(), call.bytes.end()),
                  pssh.end())
            << "the header bound is not the package's";
    }
    EXPECT_EQ(headers, 1);
}

TEST_F(CraftedInputTest, EachCraftedFileIsRefusedWithoutOutput) {
    const Mp4Bytes progressive = readBytes(directory + "progressive.mp4");
    const Mp4Bytes fragmented = readBytes(directory + "fragmented.mp4");
    const auto progressivePlaces = samplePlaces(directory + "progressive.mp4");
    const auto fragmentedPlaces = samplePlaces(directory + "fragmented.mp4");
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        if (c.fragmented && fragmented.empty()) {
            continue;  // no shaka-packager here
        }
        Mp4Bytes file = c.fragmented ? fragmented : progressive;
        ASSERT_TRUE(c.edit(file, c.fragmented ? fragmentedPlaces : progressivePlaces))
            << "the file has nothing to edit";
        const std::string input = directory + "crafted.mp4";
        const std::string output = directory + "crafted-out.mp4";
        writeBytes(input, file);
        std::string text;
        EXPECT_EQ(play(input, output, &text), c.exitStatus) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_NE(access(output.c_str(), F_OK), 0) << "an output was written";
        std::remove(output.c_str());
    }
}

}  // namespace
}  // namespace testdata
