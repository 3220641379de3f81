// The summary a user reads: statuses by name, never as byte counts, a
// protected track's clear samples in their own column, and samples that do
// not decode as failed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "play/PlaybackReport.h"

namespace prplay {
namespace {

std::string summaryOf(const PlaybackReport &report) {
    FILE *out = std::tmpfile();
    report.printSummary(out, 1.0);
    std::rewind(out);
    std::string text;
    for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
        text += static_cast<char>(c);
    }
    std::fclose(out);
    return text;
}

std::string lineStarting(const std::string &text, const std::string &start) {
    const std::string lines = "\n" + text;
    const size_t at = lines.find("\n" + start);
    return at == std::string::npos ? "" : lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
}

SampleOutcome outcome(SampleOutcome::Kind kind, int32_t status = 0, std::string reason = "") {
    SampleOutcome result;
    result.kind = kind;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

TEST(PlaybackReportTest, StatusesAreNamedNeverCounted) {
    PlaybackReport report({Track{0, "video/avc", true, "h264"}});
    report.record(0, true, 10297, outcome(SampleOutcome::kDecrypted, 10297));
    report.record(0, true, 10387, outcome(SampleOutcome::kFailed, android::ERROR_DRM_DECRYPT));
    report.record(0, true, 10387, outcome(SampleOutcome::kFailed, android::ERROR_DRM_DECRYPT));
    report.record(0, true, 9000, outcome(SampleOutcome::kFailed, 4000));
    report.record(0, true, 9000,
                  outcome(SampleOutcome::kUndecryptable, 0, "encryption scheme cbcs"));
    const std::string statuses = lineStarting(summaryOf(report), "statuses:");
    EXPECT_EQ(statuses,
              "statuses: ERROR_DRM_DECRYPT (-2005) x2, ok x1, undecryptable: encryption scheme "
              "cbcs x1, wrong byte count x1");
    EXPECT_EQ(statuses.find("10297"), std::string::npos);
    EXPECT_EQ(statuses.find("4000"), std::string::npos);
}

// A run of samples that failed for one reason is named by its first
// sample and where that lies; a new reason starts a new run.
TEST(PlaybackReportTest, ProblemsNameWhereTheirFirstSampleLies) {
    PlaybackReport report({Track{0, "video/avc", true, "h264"}});
    for (const char *where : {"seg_1.m4s: byte 100", "seg_1.m4s: byte 900", "seg_2.m4s: byte 8"}) {
        SampleOutcome failed = outcome(SampleOutcome::kUndecryptable, 0, "no licence");
        failed.where = where;
        report.record(0, true, 800, failed);
    }
    SampleOutcome other = outcome(SampleOutcome::kFailed, android::ERROR_DRM_DECRYPT);
    other.where = "seg_2.m4s: byte 808";
    report.record(0, true, 800, other);
    EXPECT_EQ(report.firstProblem(),
              "track 0, sample 0 (at seg_1.m4s: byte 100): 3 samples not decrypted: no licence");
    FILE *out = std::tmpfile();
    report.printProblems(out);
    std::rewind(out);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    EXPECT_STREQ(line,
                 "prplay: track 0, sample 3 (at seg_2.m4s: byte 808): 1 sample not decrypted: "
                 "decrypt answered -2005 (0xfffff82b)\n");
}

TEST(PlaybackReportTest, ProtectedTracksShowTheirClearLeadApart) {
    PlaybackReport report(
        {Track{0, "video/avc", true, "h264"}, Track{1, "audio/mp4a-latm", false, "aac"}});
    for (int i = 0; i < 3; ++i) {
        report.record(0, false, 100, outcome(SampleOutcome::kClear));
        report.record(1, false, 10, outcome(SampleOutcome::kClear));
    }
    report.record(0, false, 100, outcome(SampleOutcome::kDecrypted, 100));
    const std::string text = summaryOf(report);
    EXPECT_NE(lineStarting(text, "track").find("clear-lead"), std::string::npos);
    // columns: track type samples bytes clear clear-lead secure normal failed recovered
    char type[32];
    unsigned long long values[8];
    ASSERT_EQ(std::sscanf(lineStarting(text, "0 ").c_str(),
                          "%*d %31s %llu %llu %llu %llu %llu %llu %llu %llu", type, &values[0],
                          &values[1], &values[2], &values[3], &values[4], &values[5], &values[6],
                          &values[7]),
              9);
    EXPECT_EQ(values[2], 0u);  // clear
    EXPECT_EQ(values[3], 3u);  // clear lead
    EXPECT_EQ(values[5], 1u);  // normal
    ASSERT_EQ(std::sscanf(lineStarting(text, "1 ").c_str(), "%*d %31s %llu %llu %llu %llu", type,
                          &values[0], &values[1], &values[2], &values[3]),
              5);
    EXPECT_EQ(values[2], 3u);
    EXPECT_EQ(values[3], 0u);
}

// A track whose decrypted samples do not decode (a wrong key) is failed in
// the table and its statuses, not "ok".
TEST(PlaybackReportTest, SamplesThatDoNotDecodeShowAsFailed) {
    PlaybackReport report(
        {Track{0, "video/avc", true, "h264"}, Track{1, "audio/mp4a-latm", false, "aac"}});
    for (int i = 0; i < 4; ++i) {
        report.record(0, true, 100, outcome(SampleOutcome::kDecrypted, 100));
    }
    report.record(1, false, 10, outcome(SampleOutcome::kDecrypted, 10));
    report.rejectDecoded(0, true, "wrong key?");
    const std::string text = summaryOf(report);
    EXPECT_EQ(lineStarting(text, "statuses:"), "statuses: does not decode: wrong key? x4, ok x1");
    unsigned long long failed = 0;
    ASSERT_EQ(std::sscanf(lineStarting(text, "0 ").c_str(), "%*d %*s %*u %*u %*u %*u %*u %*u %llu",
                          &failed),
              1);
    EXPECT_EQ(failed, 4u);
}

}  // namespace
}  // namespace prplay
