// readDashManifest: an MPD's document, its Representations (kind,
// bandwidth, codecs, PlayReady header), how long each Period lasts and
// where it starts, and the refusal of each that does not hold together,
// word for word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManifestTextTest.h"

namespace prplay {
namespace {

std::string mpd(const std::string &attributes, const std::string &body) {
    return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" " + attributes +
           ">" + body + "</MPD>\n";
}

// A Period with `attributes` of one video Representation "v" of 1 s
// segments, as many as the Period lasts.
std::string period(const std::string &attributes) {
    return "<Period " + attributes +
           "><AdaptationSet contentType=\"video\"><Representation id=\"v\"><SegmentTemplate "
           "duration=\"1\" initialization=\"init.mp4\" media=\"n_$Number$.m4s\"/>"
           "</Representation></AdaptationSet></Period>";
}

// The same, its files named by a list.
std::string listed(const std::string &attributes, const std::string &prefix) {
    return "<Period " + attributes +
           "><AdaptationSet contentType=\"video\"><Representation id=\"v\"><SegmentList>"
           "<Initialization sourceURL=\"" +
           prefix + "init.mp4\"/><SegmentURL media=\"" + prefix +
           "1.m4s\"/></SegmentList></Representation></AdaptationSet></Period>";
}

class DashManifestTest : public ManifestTextTest {
protected:
    DashManifestTest() : ManifestTextTest("dash-manifest") {}

    // The pieces of Representation "v" of `text` read from Period
    // `period` (0: all), or the refusal.
    std::vector<std::string> read(const std::string &text, unsigned period, std::string *error) {
        write("manifest.mpd", text);
        std::vector<Representation> all;
        if (!ManifestTextTest::read("manifest.mpd", period, &all, error)) return {};
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? std::vector<std::string>{} : pieces(all[0]);
    }
};

TEST_F(DashManifestTest, RefusesADocumentThatIsNotAnMpdByName) {
    struct Case {
        const char *name;
        std::string text;
        unsigned period;
        std::string refusal;
    };
    const Case cases[] = {
        {"a lowercase root", "<mpd><Period/></mpd>", 0,
         "manifest.mpd: not a DASH MPD (no MPD element)"},
        {"a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE MPD [<!ENTITY a \"b\">]><MPD/>", 0,
         "manifest.mpd: an MPD with a DOCTYPE is not read (its entities could expand without "
         "bound)"},
        {"no Period", mpd("", ""), 0, "manifest.mpd: 0 Periods"},
        {"a Period past the last", mpd("", listed("", "") + listed("", "b")), 3,
         "manifest.mpd: 2 Periods, no Period 3"},
        {"a Period without Representations", mpd("", "<Period><AdaptationSet/></Period>"), 0,
         "manifest.mpd: no Representation in the Period"},
        {"a Representation without id",
         mpd("", "<Period><AdaptationSet><Representation/></AdaptationSet></Period>"), 0,
         "manifest.mpd: Representation without id"},
        {"a bandwidth past 32 bits",
         mpd("",
             "<Period><AdaptationSet><Representation id=\"v\" bandwidth=\"4294967296\">"
             "<BaseURL>v.mp4</BaseURL></Representation></AdaptationSet></Period>"),
         0,
         "manifest.mpd: Representation \"v\": bandwidth \"4294967296\" is not a number from 0 "
         "to 4294967295"},
        {"a Period@duration that is not a duration", mpd("", period("duration=\"PT4\"")), 0,
         "manifest.mpd: Period@duration \"PT4\" is not a duration such as PT1M2.5S"},
        {"an MPD duration that is not a duration",
         mpd("mediaPresentationDuration=\"4S\"", period("")), 0,
         "manifest.mpd: MPD@mediaPresentationDuration \"4S\" is not a duration such as PT1M2.5S"},
        {"a later Period@start that is not a duration",
         mpd("", listed("duration=\"PT1S\"", "") + listed("start=\"1\"", "b")), 1,
         "manifest.mpd: Period@start \"1\" is not a duration such as PT1M2.5S"},
        {"an MPD BaseURL that is a URL",
         mpd("", "<BaseURL>https://example.com/</BaseURL>" + listed("", "")), 0,
         "manifest.mpd: MPD BaseURL \"https://example.com/\" is a URL: only files beside the "
         "manifest are played"},
        {"a Period BaseURL that climbs out",
         mpd("",
             "<BaseURL>a/</BaseURL><Period><BaseURL>../../</BaseURL><AdaptationSet>"
             "<Representation id=\"v\"><BaseURL>v.mp4</BaseURL></Representation>"
             "</AdaptationSet></Period>"),
         0, "manifest.mpd: Period BaseURL \"../../\" climbs out of the manifest's folder"},
        {"a later Period with no start after one with no duration",
         mpd("", listed("", "") + listed("", "b")), 0,
         "manifest.mpd: Period 2 has no start, nor the Period before it a duration"},
        {"a later Period with no start after one with no duration, 1 s segments in it",
         mpd("mediaPresentationDuration=\"PT5S\"", listed("", "") + period("")), 0,
         "manifest.mpd: Period 2 has no start, nor the Period before it a duration"},
        {"that Period alone, its segments counted over a time the MPD does not give",
         mpd("mediaPresentationDuration=\"PT5S\"", listed("", "") + period("")), 2,
         "manifest.mpd: Representation \"v\": SegmentTemplate@duration without the Period's or "
         "MPD's duration"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(read(c.text, c.period, &error), std::vector<std::string>{});
        EXPECT_EQ(error, c.refusal);
    }
}

TEST_F(DashManifestTest, RefusesANonXmlDocumentInLibxml2sWords) {
    std::string error;
    EXPECT_EQ(read("<MPD><Period>", 0, &error), std::vector<std::string>{});
    EXPECT_EQ(error.rfind("manifest.mpd: not a DASH MPD (", 0), 0u) << error;
    EXPECT_EQ(error.back(), ')') << error;
}

TEST_F(DashManifestTest, ReadsWhatEachRepresentationSaysOfItself) {
    write("manifest.mpd",
          mpd("",
              "<Period>"
              "<AdaptationSet contentType=\"video\" codecs=\"avc1.64001f\">"
              "<Representation id=\"hd\" bandwidth=\"4294967295\"><BaseURL>hd.mp4</BaseURL>"
              "</Representation>"
              "<Representation id=\"sd\" codecs=\"avc1.4d401e\"><BaseURL>sd.mp4</BaseURL>"
              "</Representation></AdaptationSet>"
              "<AdaptationSet mimeType=\"audio/mp4\"><Representation id=\"en\" "
              "bandwidth=\"64000\"><BaseURL>en.mp4</BaseURL></Representation>"
              "<Representation id=\"v2\" mimeType=\"video/mp4\"><BaseURL>v2.mp4</BaseURL>"
              "</Representation></AdaptationSet>"
              "<AdaptationSet contentType=\"text\" mimeType=\"video/mp4\">"
              "<Representation id=\"t\"><BaseURL>t.mp4</BaseURL></Representation>"
              "</AdaptationSet>"
              "<AdaptationSet><Representation id=\"x\" mimeType=\"videos\">"
              "<BaseURL>x.mp4</BaseURL></Representation></AdaptationSet></Period>"));
    struct Expected {
        const char *id;
        const char *kind;
        uint64_t bandwidth;
        const char *codecs;
        const char *file;
    };
    // The set's contentType before the Representation's mimeType, before
    // the set's; only "video" and "audio" are kinds of their own.
    const Expected expected[] = {
        {"hd", "video", 4294967295u, "avc1.64001f", "hd.mp4"},
        {"sd", "video", 0, "avc1.4d401e", "sd.mp4"},
        {"en", "audio", 64000, "", "en.mp4"},
        {"v2", "video", 0, "", "v2.mp4"},
        {"t", "other", 0, "", "t.mp4"},
        {"x", "video", 0, "", "x.mp4"},
    };
    std::vector<Representation> all;
    std::string error;
    ASSERT_TRUE(ManifestTextTest::read("manifest.mpd", 0, &all, &error)) << error;
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].kind, expected[i].kind);
        EXPECT_EQ(all[i].bandwidth, expected[i].bandwidth);
        EXPECT_EQ(all[i].codecs, expected[i].codecs);
        EXPECT_EQ(pieces(all[i]), std::vector<std::string>{expected[i].file});
        EXPECT_TRUE(all[i].initData.empty());
    }
}

TEST_F(DashManifestTest, TakesThePlayReadyHeaderFromContentProtection) {
    const std::string urn = "urn:uuid:9a04f079-9840-4286-ab92-e65be0885f95";
    // A pssh box of PlayReady's system ID whose data is "PRO-HEADER".
    const std::string pssh =
        "<cenc:pssh>AAAAKnBzc2gAAAAAmgTweZhAQoarkuZb4IhflQAAAApQUk8tSEVBREVS</cenc:pssh>";
    const std::string pro = "<mspr:pro>UFJPLU9CSkVDVA==</mspr:pro>";  // "PRO-OBJECT"
    const auto protection = [](const std::string &scheme, const std::string &inner) {
        return "<ContentProtection schemeIdUri=\"" + scheme + "\">" + inner +
               "</ContentProtection>";
    };
    struct Case {
        const char *name;
        std::string set;             // in the AdaptationSet
        std::string representation;  // in the Representation
        const char *header;
    };
    const Case cases[] = {
        {"a pssh box's data", protection(urn, pssh), "", "PRO-HEADER"},
        {"the pssh box before the pro", protection(urn, pro + pssh), "", "PRO-HEADER"},
        {"a pro as it is", protection(urn, pro), "", "PRO-OBJECT"},
        {"a pro after a pssh box that is not base64",
         protection(urn, "<cenc:pssh>not base64!</cenc:pssh>" + pro), "", "PRO-OBJECT"},
        {"a pro after a pssh box that is not one",
         protection(urn, "<cenc:pssh>UFJPLU9CSkVDVA==</cenc:pssh>" + pro), "", "PRO-OBJECT"},
        {"the system ID's URN in capitals",
         protection("urn:uuid:9A04F079-9840-4286-AB92-E65BE0885F95", pro), "", "PRO-OBJECT"},
        {"another system's only", protection("urn:uuid:edef8ba9-79d6-4ace-a3c8-27dcd51d21ed", pro),
         "", ""},
        {"another system's first, then PlayReady's",
         protection("urn:mpeg:dash:mp4protection:2011", pssh) + protection(urn, pro), "",
         "PRO-OBJECT"},
        {"the Representation's before its AdaptationSet's", protection(urn, pssh),
         protection(urn, pro), "PRO-OBJECT"},
        {"the AdaptationSet's where the Representation's is another system's", protection(urn, pro),
         protection("urn:uuid:1077efec-c0b2-4d02-ace3-3c1e52e2fb4b", pssh), "PRO-OBJECT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write("manifest.mpd",
              mpd("xmlns:cenc=\"urn:mpeg:cenc:2013\" xmlns:mspr=\"urn:microsoft:playready\"",
                  "<Period><AdaptationSet contentType=\"video\">" + c.set +
                      "<Representation id=\"v\">" + c.representation +
                      "<BaseURL>v.mp4</BaseURL></Representation></AdaptationSet></Period>"));
        std::vector<Representation> all;
        std::string error;
        ASSERT_TRUE(ManifestTextTest::read("manifest.mpd", 0, &all, &error)) << error;
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(std::string(all[0].initData.begin(), all[0].initData.end()), c.header);
    }
}

// A SegmentTemplate@duration of 1 s gives as many segments as the Period
// lasts: its own duration, else up to the next Period's start, else (the
// last) up to the end of the presentation.
TEST_F(DashManifestTest, EachPeriodLastsUntilTheNextOneStarts) {
    struct Case {
        const char *name;
        std::string text;
        unsigned period;
        std::vector<std::string> pieces;
    };
    const std::vector<std::string> two = {"init.mp4", "n_1.m4s", "n_2.m4s"};
    const std::vector<std::string> three = {"init.mp4", "n_1.m4s", "n_2.m4s", "n_3.m4s"};
    const Case cases[] = {
        {"the MPD's duration", mpd("mediaPresentationDuration=\"PT3S\"", period("")), 0, three},
        {"its own duration before the MPD's",
         mpd("mediaPresentationDuration=\"PT9S\"", period("duration=\"PT2S\"")), 0, two},
        {"the MPD's duration after its start",
         mpd("mediaPresentationDuration=\"PT5S\"", period("start=\"PT2S\"")), 0, three},
        {"the first of two, up to the second's start",
         mpd("mediaPresentationDuration=\"PT9S\"",
             period("start=\"PT1S\"") + period("start=\"PT3S\"")),
         1, two},
        {"the second of two, up to the MPD's end",
         mpd("mediaPresentationDuration=\"PT6S\"",
             period("start=\"PT1S\"") + period("start=\"PT3S\"")),
         2, three},
        {"the second of two, starting where the first's duration ends",
         mpd("mediaPresentationDuration=\"PT5S\"", period("duration=\"PT2S\"") + period("")), 2,
         three},
        {"the second of three, starting where the first's duration ends",
         mpd("mediaPresentationDuration=\"PT9S\"",
             period("duration=\"PT2S\"") + period("") + period("start=\"PT4S\"")),
         2, two},
        {"both, the second starting where the first's duration ends",
         mpd("mediaPresentationDuration=\"PT5S\"", listed("duration=\"PT2S\"", "a") + period("")),
         0,
         {"ainit.mp4", "a1.m4s", "init.mp4 from 2", "n_1.m4s", "n_2.m4s", "n_3.m4s"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(read(c.text, c.period, &error), c.pieces) << error;
    }
}

// Read all at once, each later Period's init segment says where that
// Period starts, from the first one's start.
TEST_F(DashManifestTest, PlaysPeriodsOneAfterAnother) {
    struct Case {
        const char *name;
        std::string body;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"each with its start",
         listed("start=\"PT0S\"", "a") + listed("start=\"PT3.5S\"", "b"),
         {"ainit.mp4", "a1.m4s", "binit.mp4 from 3.5", "b1.m4s"}},
        {"starts counted from the first's",
         listed("start=\"PT1S\"", "a") + listed("start=\"PT4S\"", "b"),
         {"ainit.mp4", "a1.m4s", "binit.mp4 from 3", "b1.m4s"}},
        {"each after the one before it lasts",
         listed("duration=\"PT2S\"", "a") + listed("duration=\"PT3S\"", "b") + listed("", "c"),
         {"ainit.mp4", "a1.m4s", "binit.mp4 from 2", "b1.m4s", "cinit.mp4 from 5", "c1.m4s"}},
        {"one after a start, one after a duration",
         listed("start=\"PT10S\"", "a") + listed("start=\"PT12S\" duration=\"PT1S\"", "b") +
             listed("", "c"),
         {"ainit.mp4", "a1.m4s", "binit.mp4 from 2", "b1.m4s", "cinit.mp4 from 3", "c1.m4s"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(read(mpd("", c.body), 0, &error), c.pieces) << error;
    }
}

}  // namespace
}  // namespace prplay
