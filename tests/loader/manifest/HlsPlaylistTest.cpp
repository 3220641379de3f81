// readHlsPlaylist: a media playlist's init segment (EXT-X-MAP, again or
// anew), segments and byte ranges, its PlayReady key (EXT-X-KEY), a master
// playlist's variants and audio renditions, and the refusal of each that
// does not hold together, word for word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManifestTextTest.h"

namespace prplay {
namespace {

// "#EXTM3U", an EXT-X-MAP of init.mp4, then `lines`.
std::string media(const std::string &lines) {
    return "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\n" + lines;
}

class HlsPlaylistTest : public ManifestTextTest {
protected:
    HlsPlaylistTest() : ManifestTextTest("hls-playlist") {}

    // The pieces of the media playlist `text` read on its own, or the
    // refusal.
    bool readMedia(const std::string &text, Representation *out, std::string *error) {
        write("video.m3u8", text);
        std::vector<Representation> all;
        if (!read("video.m3u8", 0, &all, error)) return false;
        EXPECT_EQ(all.size(), 1u);
        *out = all.at(0);
        return true;
    }
};

TEST_F(HlsPlaylistTest, AMediaPlaylistNamesItsInitSegmentAndSegments) {
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"segments after their init segment",
         media("#EXTINF:1.0,\ns1.m4s\n#EXTINF:1.0,\ns2.m4s\n#EXT-X-ENDLIST\n"),
         {"init.mp4", "s1.m4s", "s2.m4s"}},
        {"byte ranges, one without an offset following the one before",
         "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"100@0\"\n#EXTINF:1,\n"
         "#EXT-X-BYTERANGE:500@100\nall.mp4\n#EXTINF:1,\n#EXT-X-BYTERANGE:300\nall.mp4\n"
         "#EXTINF:1,\ns.m4s\n",
         {"all.mp4 @0+100", "all.mp4 @100+500", "all.mp4 @600+300", "s.m4s"}},
        {"an EXT-X-MAP range without an offset, from byte 0; a segment's not after it",
         "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"100\"\n#EXT-X-BYTERANGE:50\nall.mp4\n",
         {"all.mp4 @0+100", "all.mp4 @0+50"}},
        {"a byte range for the next segment only",
         media("#EXT-X-BYTERANGE:10@5\na.m4s\nb.m4s\n"),
         {"init.mp4", "a.m4s @5+10", "b.m4s"}},
        {"the same EXT-X-MAP again, by its name and by another",
         media("s1.m4s\n#EXT-X-MAP:URI=\"init.mp4\"\ns2.m4s\n#EXT-X-DISCONTINUITY\n"
               "#EXT-X-MAP:URI=\"./init.mp4\"\ns3.m4s\n"),
         {"init.mp4", "s1.m4s", "s2.m4s", "s3.m4s"}},
        {"another EXT-X-MAP: the segments after it start anew, after the EXTINFs before",
         media("#EXTINF:1.5,\ns1.m4s\n#EXTINF:0.5,\ns2.m4s\n#EXT-X-MAP:URI=\"init2.mp4\"\n"
               "#EXTINF:1,\ns3.m4s\n#EXT-X-MAP:URI=\"init.mp4\"\ns4.m4s\n"),
         {"init.mp4", "s1.m4s", "s2.m4s", "init2.mp4 from 2", "s3.m4s", "init.mp4 from 3",
          "s4.m4s"}},
        {"the same EXT-X-MAP file, another byte range",
         media("#EXTINF:1,\ns1.m4s\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"100@0\"\ns2.m4s\n"),
         {"init.mp4", "s1.m4s", "init.mp4 @0+100 from 1", "s2.m4s"}},
        {"the same EXT-X-MAP file and size, another offset",
         "#EXTM3U\n#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"100@0\"\n#EXTINF:1,\ns1.m4s\n"
         "#EXT-X-MAP:URI=\"all.mp4\",BYTERANGE=\"100@100\"\ns2.m4s\n",
         {"all.mp4 @0+100", "s1.m4s", "all.mp4 @100+100 from 1", "s2.m4s"}},
        {"an EXT-X-MAP after the first segment",
         "#EXTM3U\ns0.m4s\n#EXT-X-MAP:URI=\"init.mp4\"\ns1.m4s\n",
         {"init.mp4", "s0.m4s", "s1.m4s"}},
        {"a byte order mark, CRLF, blank lines, other tags and comments",
         "\xef\xbb\xbf#EXTM3U\r\n\r\n#EXT-X-VERSION:7\r\n# a comment\r\n  \r\n"
         "#EXT-X-MAP:URI=\"init.mp4\"\r\n#EXTINF:1,\r\ns1.m4s\r\n",
         {"init.mp4", "s1.m4s"}},
        {"segments in a folder, and back out of it",
         media("v/s1.m4s\nv/../s2.m4s\n"),
         {"init.mp4", "v/s1.m4s", "s2.m4s"}},
        {"a comment line of 256 KiB",
         media("#" + std::string((256 << 10) - 1, 'x') + "\ns.m4s"),
         {"init.mp4", "s.m4s"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Representation found;
        std::string error;
        ASSERT_TRUE(readMedia(c.text, &found, &error)) << error;
        EXPECT_EQ(pieces(found), c.pieces);
        EXPECT_EQ(found.id, "video.m3u8");
        EXPECT_EQ(found.kind, "other");
    }
}

TEST_F(HlsPlaylistTest, RefusesAMediaPlaylistThatDoesNotHoldTogetherByName) {
    struct Case {
        const char *name;
        std::string text;
        std::string refusal;
    };
    const std::string aes =
        ": METHOD=AES-128 encrypts whole segments; prplay plays segments whose samples are "
        "encrypted (SAMPLE-AES-CTR, cenc)";
    const Case cases[] = {
        {"no EXT-X-MAP", "#EXTM3U\n#EXTINF:1,\ns1.m4s\n",
         "video.m3u8: no EXT-X-MAP (only fMP4 segments are played)"},
        {"no segments", media("#EXT-X-ENDLIST\n"), "video.m3u8: no segments"},
        {"a byte range of no bytes", media("#EXT-X-BYTERANGE:0@0\ns1.m4s\n"),
         "video.m3u8 line 4: bad EXT-X-BYTERANGE \"0@0\""},
        {"a byte range that wraps", media("#EXT-X-BYTERANGE:18446744073709551615@1\ns1.m4s\n"),
         "video.m3u8 line 4: bad EXT-X-BYTERANGE \"18446744073709551615@1\""},
        {"a byte range whose end follows one that ends at 2^63",
         media("#EXT-X-BYTERANGE:1@9223372036854775806\ns1.m4s\n#EXT-X-BYTERANGE:1\ns2.m4s\n"),
         "video.m3u8 line 6: bad EXT-X-BYTERANGE \"1\""},
        {"a byte range with an @ and no offset", media("#EXT-X-BYTERANGE:10@\ns1.m4s\n"),
         "video.m3u8 line 4: bad EXT-X-BYTERANGE \"10@\""},
        {"a byte range with more after it", media("#EXT-X-BYTERANGE:10@5x\ns1.m4s\n"),
         "video.m3u8 line 4: bad EXT-X-BYTERANGE \"10@5x\""},
        {"an EXT-X-MAP range of no bytes", "#EXTM3U\n#EXT-X-MAP:URI=\"i.mp4\",BYTERANGE=\"0@0\"\n",
         "video.m3u8 line 2: bad EXT-X-MAP BYTERANGE \"0@0\""},
        {"an EXT-X-MAP without a URI", "#EXTM3U\n#EXT-X-MAP:BYTERANGE=\"10@0\"\ns1.m4s\n",
         "video.m3u8 line 2 EXT-X-MAP URI names no file"},
        {"an EXT-X-MAP that climbs out", "#EXTM3U\n#EXT-X-MAP:URI=\"../init.mp4\"\ns1.m4s\n",
         "video.m3u8 line 2 EXT-X-MAP URI \"../init.mp4\" climbs out of the manifest's folder"},
        {"a segment that is a URL", media("#EXTINF:1,\nhttp://example.com/s1.m4s\n"),
         "video.m3u8 line 4 segment \"http://example.com/s1.m4s\" is a URL: only files beside the "
         "manifest are played"},
        {"whole segments encrypted", media("#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\ns1.m4s\n"),
         "video.m3u8 line 3" + aes},
        {"a PlayReady key URI that is not base64",
         media("#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,KEYFORMAT=\"com.microsoft.playready\","
               "URI=\"data:text/plain;base64,not base64!\"\ns1.m4s\n"),
         "video.m3u8 line 3: EXT-X-KEY with a PlayReady URI that is not base64"},
        {"an EXTINF that is not a duration", media("#EXTINF:x,\ns1.m4s\n"),
         "video.m3u8 line 3: EXTINF \"x\" is not a number of seconds from 0 to a year"},
        {"lines counted past blank ones and CRLF",
         "#EXTM3U\r\n\r\n\r\n#EXT-X-MAP:URI=\"init.mp4\"\r\n#EXTINF:-1,\r\ns1.m4s\r\n",
         "video.m3u8 line 5: EXTINF \"-1\" is not a number of seconds from 0 to a year"},
        {"a NUL byte in a segment line", media(std::string("s1\0.m4s\n", 8)),
         "video.m3u8 line 3: a NUL byte, not a playlist's text"},
        {"a line longer than 256 KiB", media("#" + std::string(256 << 10, 'x') + "\ns.m4s"),
         "video.m3u8 line 3: longer than 262144 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Representation found;
        std::string error;
        EXPECT_FALSE(readMedia(c.text, &found, &error));
        EXPECT_EQ(error, c.refusal);
    }
}

TEST_F(HlsPlaylistTest, TakesThePlayReadyHeaderFromItsKey) {
    const std::string playReady =
        "#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,KEYFORMAT=\"com.microsoft.playready\","
        "KEYFORMATVERSIONS=\"1\",URI=\"data:text/plain;charset=UTF-16;base64,UFJPLU9CSkVDVA==\"\n";
    struct Case {
        const char *name;
        std::string keys;
        const char *header;
    };
    const Case cases[] = {
        {"a PlayReady key's data URI", playReady, "PRO-OBJECT"},
        {"another system's key",
         "#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,KEYFORMAT=\"urn:uuid:edef8ba9-79d6-4ace-a3c8-"
         "27dcd51d21ed\",URI=\"data:text/plain;base64,UFJPLU9CSkVDVA==\"\n",
         ""},
        {"a PlayReady key without a data URI",
         "#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,KEYFORMAT=\"com.microsoft.playready\","
         "URI=\"skd://key\"\n",
         ""},
        {"a key of no format", "#EXT-X-KEY:METHOD=NONE\n", ""},
        {"another system's key, then PlayReady's",
         "#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,KEYFORMAT=\"identity\",URI=\"k.bin\"\n" + playReady,
         "PRO-OBJECT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Representation found;
        std::string error;
        ASSERT_TRUE(readMedia(media(c.keys + "s1.m4s\n"), &found, &error)) << error;
        EXPECT_EQ(std::string(found.initData.begin(), found.initData.end()), c.header);
    }
}

TEST_F(HlsPlaylistTest, AMasterPlaylistGivesItsVariantsAndAudioRenditions) {
    write("manifest.m3u8",
          "#EXTM3U\n"
          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"en\",URI=\"a/en.m3u8\"\n"
          "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"en\",URI=\"subs.m3u8\"\n"
          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"a\",NAME=\"main\"\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=500000,CODECS=\"avc1.64001f,mp4a.40.2\","
          "RESOLUTION=640x360,AUDIO=\"a\"\n"
          "# a comment before its URI\n"
          "v/video.m3u8\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=64000,CODECS=\"mp4a.40.2\"\n"
          "a/en.m3u8\n");
    write("v/video.m3u8", media("#EXTINF:1,\ns1.m4s\n#EXTINF:1,\n../a/s2.m4s\n"));
    write("a/en.m3u8", "#EXTM3U\n#EXT-X-MAP:URI=\"init.mp4\"\ns1.m4s\n");
    struct Expected {
        const char *id;
        const char *kind;
        uint64_t bandwidth;
        const char *codecs;
        std::vector<std::string> pieces;
    };
    const Expected expected[] = {
        {"a/en.m3u8", "audio", 0, "", {"a/init.mp4", "a/s1.m4s"}},
        {"v/video.m3u8",
         "video",
         500000,
         "avc1.64001f,mp4a.40.2",
         {"v/init.mp4", "v/s1.m4s", "a/s2.m4s"}},
        // Audio alone: no RESOLUTION.
        {"a/en.m3u8", "audio", 64000, "mp4a.40.2", {"a/init.mp4", "a/s1.m4s"}},
    };
    std::vector<Representation> all;
    std::string error;
    ASSERT_TRUE(read("manifest.m3u8", 0, &all, &error)) << error;
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].kind, expected[i].kind);
        EXPECT_EQ(all[i].bandwidth, expected[i].bandwidth);
        EXPECT_EQ(all[i].codecs, expected[i].codecs);
        EXPECT_EQ(all[i].playlist, directory + expected[i].id);
        EXPECT_EQ(pieces(all[i]), expected[i].pieces);
    }
}

TEST_F(HlsPlaylistTest, RefusesAMasterPlaylistThatDoesNotHoldTogetherByName) {
    struct Case {
        const char *name;
        std::string master;
        std::string rendition;  // a.m3u8, when not empty
        std::string refusal;
    };
    const std::string good = media("s1.m4s\n");
    const Case cases[] = {
        {"a variant without its playlist", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", good,
         "manifest.m3u8 line 2: EXT-X-STREAM-INF without its playlist"},
        {"a variant followed by a tag",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n#EXT-X-ENDLIST\na.m3u8\n", good,
         "manifest.m3u8 line 2: EXT-X-STREAM-INF without its playlist"},
        {"a BANDWIDTH that is not a number", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=9x\na.m3u8\n",
         good,
         "manifest.m3u8 line 2 EXT-X-STREAM-INF BANDWIDTH \"9x\" is not a number from 0 to "
         "18446744073709551615"},
        {"a rendition that climbs out", "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,URI=\"../a.m3u8\"\n",
         good,
         "manifest.m3u8 line 2 EXT-X-MEDIA URI \"../a.m3u8\" climbs out of the manifest's folder"},
        {"a variant that is a URL", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nhttps://x/a.m3u8\n",
         good,
         "manifest.m3u8 line 2 EXT-X-STREAM-INF URI \"https://x/a.m3u8\" is a URL: only files "
         "beside the manifest are played"},
        {"a rendition without #EXTM3U", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n",
         "#EXT-X-MAP:URI=\"init.mp4\"\ns1.m4s\n", "a.m3u8: not an HLS playlist (no #EXTM3U)"},
        {"a rendition whose #EXTM3U is not its first line",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n", "\n" + good,
         "a.m3u8: not an HLS playlist (no #EXTM3U)"},
        {"a rendition's own refusal, by its name",
         "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\na.m3u8\n", media("#EXTINF:x,\ns1.m4s\n"),
         "a.m3u8 line 3: EXTINF \"x\" is not a number of seconds from 0 to a year"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("manifest.m3u8", c.master);
        write("a.m3u8", c.rendition);
        std::vector<Representation> all;
        std::string error;
        EXPECT_FALSE(read("manifest.m3u8", 0, &all, &error));
        EXPECT_EQ(error, c.refusal);
    }
}

// The cap holds for all the playlists together, however often one is
// named.
TEST_F(HlsPlaylistTest, TheSegmentCapCountsEveryVariant) {
    struct Case {
        size_t segments;      // of the one media playlist, named twice
        const char *refusal;  // null: read
    };
    const Case cases[] = {
        {50000, nullptr},
        {50001, "video.m3u8: the playlists name more than 100000 segments in all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segments);
        std::string lines;
        for (size_t i = 0; i < c.segments; ++i) {
            lines += "s" + std::to_string(i) + ".m4s\n";
        }
        write("video.m3u8", media(lines));
        write("manifest.m3u8",
              "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nvideo.m3u8\n"
              "#EXT-X-STREAM-INF:BANDWIDTH=2\nvideo.m3u8\n");
        std::vector<Representation> all;
        std::string error;
        const bool read = this->read("manifest.m3u8", 0, &all, &error);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.refusal);
            continue;
        }
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].pieces.size(), c.segments + 1);
        EXPECT_EQ(all[1].pieces.size(), c.segments + 1);
    }
}

}  // namespace
}  // namespace prplay
