// dashSegments: the files of a Representation from each way an MPD
// addresses them (SegmentTemplate by $Number$ or by $Time$ through a
// SegmentTimeline, SegmentList, SegmentBase, a bare BaseURL), and the
// refusal of each that does not hold together, word for word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManifestTextTest.h"

namespace prplay {
namespace {

using Pieces = std::vector<std::vector<std::string>>;  // per Representation

std::string mpd(const std::string &attributes, const std::string &body) {
    return "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" " + attributes +
           ">" + body + "</MPD>\n";
}

// A Period of one video Representation "v" holding `inner`.
std::string video(const std::string &inner) {
    return "<Period><AdaptationSet contentType=\"video\"><Representation id=\"v\" "
           "bandwidth=\"1000\">" +
           inner + "</Representation></AdaptationSet></Period>";
}

// A SegmentTemplate with `attributes`, by $Time$ through the S elements.
std::string timeline(const std::string &attributes, const std::string &s) {
    return "<SegmentTemplate initialization=\"init.mp4\" media=\"t_$Time$.m4s\" " + attributes +
           "><SegmentTimeline>" + s + "</SegmentTimeline></SegmentTemplate>";
}

// A SegmentTemplate by $Number$ of `duration` ticks a segment.
std::string numbered(const std::string &attributes) {
    return "<SegmentTemplate initialization=\"init.mp4\" media=\"n_$Number$.m4s\" " + attributes +
           "/>";
}

const std::string kRefused = "manifest.mpd: Representation \"v\": ";

struct Case {
    const char *name;
    std::string mpd;
    Pieces pieces;
};

struct Refusal {
    const char *name;
    std::string mpd;
    std::string refusal;
};

class DashSegmentsTest : public ManifestTextTest {
protected:
    DashSegmentsTest() : ManifestTextTest("dash-segments") {}

    // Reads the MPD: false with the refusal.
    bool read(const std::string &text, Pieces *found, std::string *error) {
        write("manifest.mpd", text);
        std::vector<Representation> all;
        if (!ManifestTextTest::read("manifest.mpd", 0, &all, error)) return false;
        for (const Representation &representation : all) {
            found->push_back(pieces(representation));
        }
        return true;
    }

    void check(const Case &c) {
        SCOPED_TRACE(c.name);
        Pieces found;
        std::string error;
        ASSERT_TRUE(read(c.mpd, &found, &error)) << error;
        EXPECT_EQ(found, c.pieces);
    }

    void check(const Refusal &c) {
        SCOPED_TRACE(c.name);
        Pieces found;
        std::string error;
        EXPECT_FALSE(read(c.mpd, &found, &error));
        EXPECT_EQ(error, c.refusal);
    }
};

TEST_F(DashSegmentsTest, ASegmentTemplateNumbersItsSegmentsOverThePeriod) {
    const Case cases[] = {
        {"from startNumber, over the MPD's duration",
         mpd("mediaPresentationDuration=\"PT4S\"",
             video(numbered("timescale=\"1000\" duration=\"1000\" startNumber=\"5\""))),
         {{"init.mp4", "n_5.m4s", "n_6.m4s", "n_7.m4s", "n_8.m4s"}}},
        {"from 1, the segment that crosses the end counted",
         mpd("mediaPresentationDuration=\"PT2.5S\"",
             video(numbered("timescale=\"10\" duration=\"10\""))),
         {{"init.mp4", "n_1.m4s", "n_2.m4s", "n_3.m4s"}}},
        {"a startNumber of 0",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video(numbered("duration=\"1\" startNumber=\"0\""))),
         {{"init.mp4", "n_0.m4s"}}},
        {"$Time$ without a timeline: each segment's start in ticks",
         mpd("mediaPresentationDuration=\"PT3S\"",
             video("<SegmentTemplate timescale=\"100\" duration=\"100\" "
                   "initialization=\"init.mp4\" media=\"t_$Time$.m4s\"/>")),
         {{"init.mp4", "t_0.m4s", "t_100.m4s", "t_200.m4s"}}},
        {"every variable, a width and $$",
         mpd("mediaPresentationDuration=\"PT2S\"",
             video("<SegmentTemplate duration=\"1\" initialization=\"$RepresentationID$/i.mp4\" "
                   "media=\"$RepresentationID$/$Bandwidth$_$Number%03d$$$.m4s\"/>")),
         {{"v/i.mp4", "v/1000_001$.m4s", "v/1000_002$.m4s"}}},
        {"the Representation's BaseURL before the names",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video("<BaseURL>v/</BaseURL>" + numbered("duration=\"1\""))),
         {{"v/init.mp4", "v/n_1.m4s"}}},
        {"the Period's own duration before the MPD's",
         mpd("mediaPresentationDuration=\"PT9S\"",
             "<Period duration=\"PT2S\"><AdaptationSet contentType=\"video\"><Representation "
             "id=\"v\">" +
                 numbered("duration=\"1\"") + "</Representation></AdaptationSet></Period>"),
         {{"init.mp4", "n_1.m4s", "n_2.m4s"}}},
        {"the AdaptationSet's template for each Representation, attribute by attribute",
         mpd("mediaPresentationDuration=\"PT2S\"",
             "<Period><AdaptationSet contentType=\"video\"><SegmentTemplate duration=\"1\" "
             "initialization=\"$RepresentationID$_i.mp4\" media=\"$RepresentationID$_$Number$\"/>"
             "<Representation id=\"a\"/><Representation id=\"b\"><SegmentTemplate "
             "startNumber=\"7\"/></Representation></AdaptationSet></Period>"),
         {{"a_i.mp4", "a_1", "a_2"}, {"b_i.mp4", "b_7", "b_8"}}},
    };
    for (const Case &c : cases) check(c);
}

TEST_F(DashSegmentsTest, ASegmentTimelineGivesEachSegmentsTime) {
    const Case cases[] = {
        {"repeats, and @t carried on from the segment before",
         mpd("", video(timeline("timescale=\"10\"",
                                "<S t=\"100\" d=\"10\" r=\"2\"/><S d=\"20\"/>"
                                "<S d=\"5\"/>"))),
         {{"init.mp4", "t_100.m4s", "t_110.m4s", "t_120.m4s", "t_130.m4s", "t_150.m4s"}}},
        {"a later @t that jumps, numbered from startNumber",
         mpd("", video("<SegmentTemplate startNumber=\"3\" initialization=\"init.mp4\" "
                       "media=\"s_$Number$_$Time$.m4s\"><SegmentTimeline><S t=\"0\" d=\"10\"/>"
                       "<S t=\"50\" d=\"10\" r=\"1\"/></SegmentTimeline></SegmentTemplate>")),
         {{"init.mp4", "s_3_0.m4s", "s_4_50.m4s", "s_5_60.m4s"}}},
        {"S@r=\"-1\" up to the next S@t, the segment that crosses it counted",
         mpd("", video(timeline("", "<S t=\"0\" d=\"10\" r=\"-1\"/><S t=\"35\" d=\"10\"/>"))),
         {{"init.mp4", "t_0.m4s", "t_10.m4s", "t_20.m4s", "t_30.m4s", "t_35.m4s"}}},
        {"S@r=\"-1\" up to a next S@t that it meets exactly",
         mpd("", video(timeline("", "<S t=\"0\" d=\"10\" r=\"-1\"/><S t=\"30\" d=\"10\"/>"))),
         {{"init.mp4", "t_0.m4s", "t_10.m4s", "t_20.m4s", "t_30.m4s"}}},
        {"S@r=\"-1\" up to the MPD's duration, the segment that crosses it counted",
         mpd("mediaPresentationDuration=\"PT2.2S\"",
             video(timeline("timescale=\"10\"", "<S t=\"0\" d=\"5\" r=\"-1\"/>"))),
         {{"init.mp4", "t_0.m4s", "t_5.m4s", "t_10.m4s", "t_15.m4s", "t_20.m4s"}}},
        {"S@r=\"-1\" up to the Period's duration past a presentationTimeOffset",
         mpd("mediaPresentationDuration=\"PT9S\"",
             "<Period duration=\"PT2S\"><AdaptationSet contentType=\"video\"><Representation "
             "id=\"v\">" +
                 timeline("timescale=\"10\" presentationTimeOffset=\"5\"",
                          "<S t=\"5\" d=\"5\" r=\"-1\"/>") +
                 "</Representation></AdaptationSet></Period>"),
         {{"init.mp4", "t_5.m4s", "t_10.m4s", "t_15.m4s", "t_20.m4s"}}},
        {"a segment that ends at the last 64-bit time",
         mpd("", video(timeline("", "<S t=\"18446744073709551605\" d=\"10\"/>"))),
         {{"init.mp4", "t_18446744073709551605.m4s"}}},
        {"the Representation's own timeline before its AdaptationSet's",
         mpd("", "<Period><AdaptationSet contentType=\"video\">" +
                     timeline("", "<S t=\"0\" d=\"10\"/>") +
                     "<Representation id=\"a\"/><Representation id=\"b\">" +
                     timeline("", "<S t=\"7\" d=\"10\"/>") +
                     "</Representation><Representation id=\"c\"><SegmentTemplate "
                     "media=\"c_$Time$\"/></Representation></AdaptationSet></Period>"),
         {{"init.mp4", "t_0.m4s"}, {"init.mp4", "t_7.m4s"}, {"init.mp4", "c_0"}}},
    };
    for (const Case &c : cases) check(c);
}

TEST_F(DashSegmentsTest, ASegmentListAndASegmentBaseNameTheirFilesAndRanges) {
    const Case cases[] = {
        {"a SegmentList's Initialization and SegmentURLs, with their ranges",
         mpd("", video("<SegmentList><Initialization sourceURL=\"all.mp4\" range=\"0-99\"/>"
                       "<SegmentURL media=\"all.mp4\" mediaRange=\"100-199\"/>"
                       "<SegmentURL media=\"all.mp4\" mediaRange=\"200-200\"/>"
                       "<SegmentURL media=\"last.m4s\"/></SegmentList>")),
         {{"all.mp4 @0+100", "all.mp4 @100+100", "all.mp4 @200+1", "last.m4s"}}},
        {"a SegmentList without an Initialization",
         mpd("", video("<SegmentList><SegmentURL media=\"a.m4s\"/></SegmentList>")),
         {{"a.m4s"}}},
        {"a SegmentList before a SegmentTemplate",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video(numbered("duration=\"1\"") +
                   "<SegmentList><SegmentURL media=\"a.m4s\"/></SegmentList>")),
         {{"a.m4s"}}},
        {"a SegmentBase: the BaseURL's file, read whole",
         mpd("", video("<BaseURL>one.mp4</BaseURL><SegmentBase indexRange=\"800-899\">"
                       "<Initialization range=\"0-799\"/></SegmentBase>")),
         {{"one.mp4"}}},
        {"a bare BaseURL", mpd("", video("<BaseURL>one.mp4</BaseURL>")), {{"one.mp4"}}},
        {"BaseURLs at every level, each resolved against the one above",
         mpd("",
             "<BaseURL>a/</BaseURL><Period><BaseURL>b/</BaseURL><AdaptationSet "
             "contentType=\"video\"><BaseURL>c/</BaseURL><Representation id=\"v\">"
             "<BaseURL>../d/one.mp4</BaseURL></Representation></AdaptationSet></Period>"),
         {{"a/b/d/one.mp4"}}},
        {"a BaseURL naming a file: its folder is the base of a list",
         mpd("", video("<BaseURL>v/one.mp4</BaseURL><SegmentList><SegmentURL media=\"two.m4s\"/>"
                       "<SegmentURL/></SegmentList>")),
         {{"v/two.m4s", "v/one.mp4"}}},
    };
    for (const Case &c : cases) check(c);
}

TEST_F(DashSegmentsTest, RefusesWhatDoesNotHoldTogetherByName) {
    const std::string s = "SegmentTimeline S@r \"-1\"";
    const Refusal cases[] = {
        {"a template without media",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video("<SegmentTemplate duration=\"1\" initialization=\"init.mp4\"/>")),
         kRefused + "SegmentTemplate without media"},
        {"a template without initialization",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video("<SegmentTemplate duration=\"1\" media=\"n_$Number$.m4s\"/>")),
         kRefused + "SegmentTemplate without initialization"},
        {"a template with neither a timeline nor a duration",
         mpd("mediaPresentationDuration=\"PT1S\"", video(numbered(""))),
         kRefused + "SegmentTemplate has neither a SegmentTimeline nor a duration"},
        {"a template's duration without the Period's", mpd("", video(numbered("duration=\"1\""))),
         kRefused + "SegmentTemplate@duration without the Period's or MPD's duration"},
        {"a template's duration over a Period of no time",
         mpd("mediaPresentationDuration=\"PT0S\"", video(numbered("duration=\"1\""))),
         kRefused + "SegmentTemplate gives 0.000000 segments, more than 100000 or none"},
        {"a template's duration giving one segment past the cap",
         mpd("mediaPresentationDuration=\"PT100001S\"", video(numbered("duration=\"1\""))),
         kRefused + "SegmentTemplate gives 100001.000000 segments, more than 100000 or none"},
        {"a timescale of 0",
         mpd("mediaPresentationDuration=\"PT1S\"", video(numbered("timescale=\"0\""))),
         kRefused + "SegmentTemplate@timescale \"0\" is not a number from 1 to 4294967295"},
        {"a startNumber past 32 bits",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video(numbered("duration=\"1\" startNumber=\"4294967296\""))),
         kRefused +
             "SegmentTemplate@startNumber \"4294967296\" is not a number from 0 to 4294967295"},
        {"a presentationTimeOffset below 0",
         mpd("", video(timeline("presentationTimeOffset=\"-5\"", "<S d=\"1\"/>"))),
         kRefused + "SegmentTemplate@presentationTimeOffset \"-5\" is not a number from 0 to "
                    "18446744073709551615"},
        {"an unknown template variable",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video("<SegmentTemplate duration=\"1\" initialization=\"init.mp4\" "
                   "media=\"s_$Index$.m4s\"/>")),
         kRefused + "template \"s_$Index$.m4s\": unknown variable $Index$"},
        {"a media name with a query",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video("<SegmentTemplate duration=\"1\" initialization=\"init.mp4\" "
                   "media=\"s_$Number$.m4s?x=1\"/>")),
         kRefused +
             "SegmentTemplate@media \"s_1.m4s?x=1\" carries a query or fragment: only plain file "
             "names are played"},
        {"a timeline without S elements", mpd("", video(timeline("", ""))),
         kRefused + "SegmentTimeline without S elements"},
        {"an S without @d", mpd("", video(timeline("", "<S t=\"0\"/>"))),
         kRefused + "SegmentTimeline S@d \"\" is not a number from 1 to 18446744073709551615"},
        {"an S@d of 0", mpd("", video(timeline("", "<S d=\"0\"/>"))),
         kRefused + "SegmentTimeline S@d \"0\" is not a number from 1 to 18446744073709551615"},
        {"an S@r below -1", mpd("", video(timeline("", "<S d=\"1\" r=\"-2\"/>"))),
         kRefused + "SegmentTimeline S@r \"-2\" is not a number from 0 to 18446744073709551615"},
        {"S@r=\"-1\" before an S without @t",
         mpd("", video(timeline("", "<S t=\"0\" d=\"10\" r=\"-1\"/><S d=\"10\"/>"))),
         kRefused + s + " is followed by an S without @t"},
        {"S@r=\"-1\" last, with no end given",
         mpd("", video(timeline("", "<S t=\"0\" d=\"10\" r=\"-1\"/>"))),
         kRefused + s + " in the last S, without the Period's or the MPD's duration to end it"},
        {"S@r=\"-1\" up to an S@t where it starts",
         mpd("", video(timeline("", "<S t=\"50\" d=\"10\" r=\"-1\"/><S t=\"50\" d=\"10\"/>"))),
         kRefused + s + " at 50 ends at 50, before it starts"},
        {"S@r=\"-1\" up to a Period that ends past 64-bit time",
         mpd("mediaPresentationDuration=\"PT1S\"",
             video(timeline("presentationTimeOffset=\"18446744073709551615\"",
                            "<S t=\"0\" d=\"10\" r=\"-1\"/>"))),
         kRefused + s + ": the Period ends past 64-bit time"},
        {"a repeat past the cap", mpd("", video(timeline("", "<S d=\"1\" r=\"100000\"/>"))),
         kRefused + "SegmentTimeline gives more than 100000 segments"},
        {"a segment that ends past 64-bit time",
         mpd("", video(timeline("", "<S t=\"18446744073709551606\" d=\"10\"/>"))),
         kRefused +
             "SegmentTimeline S@t \"18446744073709551606\" S@d \"10\": the segment ends past "
             "64-bit time"},
        {"a SegmentList without SegmentURLs",
         mpd("", video("<SegmentList><Initialization sourceURL=\"i.mp4\"/></SegmentList>")),
         kRefused + "SegmentList without SegmentURL elements"},
        {"a mediaRange that ends before it starts",
         mpd("", video("<SegmentList><SegmentURL media=\"a.m4s\" mediaRange=\"200-100\"/>"
                       "</SegmentList>")),
         kRefused + "SegmentURL@mediaRange \"200-100\" is not FIRST-LAST within a file"},
        {"a mediaRange that wraps",
         mpd("", video("<SegmentList><SegmentURL media=\"a.m4s\" "
                       "mediaRange=\"0-18446744073709551615\"/></SegmentList>")),
         kRefused +
             "SegmentURL@mediaRange \"0-18446744073709551615\" is not FIRST-LAST within a file"},
        {"a SegmentList Initialization range without its end",
         mpd("", video("<SegmentList><Initialization sourceURL=\"i.mp4\" range=\"5-\"/>"
                       "<SegmentURL media=\"a.m4s\"/></SegmentList>")),
         kRefused + "Initialization@range \"5-\" is not FIRST-LAST within a file"},
        {"a SegmentURL with an absolute path",
         mpd("", video("<SegmentList><SegmentURL media=\"/etc/passwd\"/></SegmentList>")),
         kRefused + "SegmentURL@media \"/etc/passwd\" is an absolute path: only files beside the "
                    "manifest are played"},
        {"a SegmentBase@indexRange that is not a range",
         mpd("", video("<BaseURL>one.mp4</BaseURL><SegmentBase indexRange=\"a-b\"/>")),
         kRefused + "SegmentBase@indexRange \"a-b\" is not FIRST-LAST within a file"},
        {"a SegmentBase Initialization range with a space",
         mpd("", video("<BaseURL>one.mp4</BaseURL><SegmentBase><Initialization "
                       "range=\"0- 9\"/></SegmentBase>")),
         kRefused + "SegmentBase Initialization@range \"0- 9\" is not FIRST-LAST within a file"},
        {"a SegmentBase without a BaseURL", mpd("", video("<SegmentBase/>")),
         kRefused + "BaseURL names no file"},
        {"a BaseURL that is a URL", mpd("", video("<BaseURL>http://example.com/v.mp4</BaseURL>")),
         kRefused +
             "BaseURL \"http://example.com/v.mp4\" is a URL: only files beside the manifest are "
             "played"},
        {"an AdaptationSet BaseURL that climbs out",
         mpd("",
             "<Period><AdaptationSet contentType=\"video\"><BaseURL>../x/</BaseURL>"
             "<Representation id=\"v\"><BaseURL>v.mp4</BaseURL></Representation>"
             "</AdaptationSet></Period>"),
         kRefused + "AdaptationSet BaseURL \"../x/\" climbs out of the manifest's folder"},
    };
    for (const Refusal &c : cases) check(c);
}

// The cap holds for a whole manifest: each Representation takes its
// segments off what the ones before it left.
TEST_F(DashSegmentsTest, TheSegmentCapCountsEveryRepresentation) {
    struct CapCase {
        std::vector<uint64_t> repeats;  // S@r of each Representation's one S
        const char *refusal;            // null: read
    };
    const CapCase cases[] = {
        {{99999}, nullptr},  // 100000 segments: the cap itself
        {{49999, 49999}, nullptr},
        {{49999, 50000},
         "manifest.mpd: Representation \"r1\": the manifest names more than 100000 segments in "
         "all its representations"},
    };
    for (const CapCase &c : cases) {
        SCOPED_TRACE(c.repeats.back());
        std::string set;
        uint64_t segments = 0;
        for (size_t i = 0; i < c.repeats.size(); ++i) {
            const std::string r = std::to_string(c.repeats[i]);
            set += "<Representation id=\"r" + std::to_string(i) + "\">" +
                   timeline("", "<S d=\"1\" r=\"" + r + "\"/>") + "</Representation>";
            segments += c.repeats[i] + 1;
        }
        Pieces found;
        std::string error;
        const bool read = this->read(
            mpd("", "<Period><AdaptationSet>" + set + "</AdaptationSet></Period>"), &found, &error);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, c.refusal);
            continue;
        }
        ASSERT_TRUE(read) << error;
        uint64_t named = 0;
        for (const std::vector<std::string> &files : found) {
            named += files.size() - 1;  // after the init segment
        }
        EXPECT_EQ(named, segments);
    }
}

}  // namespace
}  // namespace prplay
