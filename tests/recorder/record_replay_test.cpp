// What-if replay of a record file against a hand-written parameter set: the lines it changes,
// the lines it copies, the counts, and the files it refuses. Expected lines are worked out by
// hand in the comments.

#include <gtest/gtest.h>

#include <string>

#include "RecordReplay.h"

namespace {

// BEST HIT in X Y INT 2D, MAX VEC NO 2:
//   row 0 (1000, 1000) CTO 100, INT 2000 +- 100, group 1
//   row 1 (1150, 1000) CTO 100, INT 2000 +- 100, group 2
EvaluationTable TwoRows() {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwMaxVecNo] = 2;
    const std::uint16_t rows[2][6] = {{1000, 1000, 100, 2000, 100, 1},
                                      {1150, 1000, 100, 2000, 100, 2}};
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
        block.row(r, kRwGroup) = rows[r][5];
    }
    return PrepareEvaluation(block);
}

const std::string kHeader =
    "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: LINE 4\r\n\r\n"
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n";

// Lines 6 to 11 of the file (the header takes lines 1 to 5).
const std::string kLines =
    // 60-80-100 from row 0 (its edge), 120.4 from row 1: row 0 as recorded.
    "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n"
    // 100 from row 0, 50 from row 1: BEST HIT now takes row 1.
    "12-13-2026\t10:00:01\t100\t200\t300\t1100\t1000\t2050\t100\t0\t1\t1\t3101\r\n"
    // The intensity 101 above both bands: nothing, as recorded.
    "12-13-2026\t10:00:02\t100\t200\t300\t1100\t1000\t2101\t-1\t255\t255\t0\t3102\r\n"
    "12-13-2026\t10:00:03\t100\t200\r\n"
    "\r\n"
    // On row 0's centre, recorded without a colour; the last line has no line end.
    "12-13-2026\t10:00:04\t100\t200\t300\t1000\t1000\t2000\t0\t255\t255\t0\t3103";

const std::string kReplayedLines =
    "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n"
    "12-13-2026\t10:00:01\t100\t200\t300\t1100\t1000\t2050\t50\t1\t2\t1\t3101\r\n"
    "12-13-2026\t10:00:02\t100\t200\t300\t1100\t1000\t2101\t-1\t255\t255\t0\t3102\r\n"
    "12-13-2026\t10:00:03\t100\t200\r\n"
    "\r\n"
    "12-13-2026\t10:00:04\t100\t200\t300\t1000\t1000\t2000\t0\t0\t1\t0\t3103";

// Replays text fed in pieces of pieceSize bytes; the output and whether it was a record file.
std::pair<std::string, bool> Replay(const std::string& text, std::size_t pieceSize,
                                    RecordReplay& replay) {
    std::string out;
    bool ok = true;
    for (std::size_t i = 0; i < text.size() && ok; i += pieceSize)
        ok = FeedRecordReplay(replay, std::string_view(text).substr(i, pieceSize), out);
    if (ok) ok = FinishRecordReplay(replay, out);
    return {out, ok};
}

TEST(RecordReplay, ReplacesTheResultsAndCopiesEverythingElse) {
    // Whole, and in pieces that split lines, CR LF pairs and numbers anywhere.
    for (std::size_t pieceSize :
         {std::size_t{1 << 20}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}}) {
        SCOPED_TRACE(pieceSize);
        RecordReplay replay = StartRecordReplay(TwoRows());
        std::vector<ClassifiedPoint> points;
        replay.points = &points;
        const auto [out, ok] = Replay(kHeader + kLines, pieceSize, replay);
        ASSERT_TRUE(ok);
        EXPECT_EQ(out, kHeader + kReplayedLines);
        const ReplayTally& t = replay.tally;
        EXPECT_EQ(ReplaySummaryText(t), "4 lines, 2 changed");
        EXPECT_EQ(t.malformed, 1u);
        EXPECT_EQ(t.malformedLines, std::vector<std::uint64_t>{9});
        const std::vector<ReplayRowCount> rows = ReplayRowCounts(t);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ((std::array{rows[0].color, rows[1].color, rows[2].color}),
                  (std::array<std::uint16_t, 3>{0, 1, 255}));
        EXPECT_EQ((std::array{rows[0].before, rows[1].before, rows[2].before}),
                  (std::array<std::uint64_t, 3>{2, 0, 2}));
        EXPECT_EQ((std::array{rows[0].after, rows[1].after, rows[2].after}),
                  (std::array<std::uint64_t, 3>{2, 1, 1}));
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points[1].coords, (std::array<std::uint16_t, 3>{1100, 1000, 2050}));
        EXPECT_EQ(points[1].color, 1);
    }
}

// A replay for its counts and points alone (statistics) gives no text, and the same counts and
// points as the replay above.
TEST(RecordReplay, WithoutTextCountsAndClassifiesAlike) {
    for (std::size_t pieceSize : {std::size_t{1 << 20}, std::size_t{7}}) {
        SCOPED_TRACE(pieceSize);
        RecordReplay replay = StartRecordReplay(TwoRows());
        replay.textWanted = false;
        std::vector<ClassifiedPoint> points;
        replay.points = &points;
        const auto [out, ok] = Replay(kHeader + kLines, pieceSize, replay);
        ASSERT_TRUE(ok);
        EXPECT_EQ(out, "");
        EXPECT_EQ(ReplaySummaryText(replay.tally), "4 lines, 2 changed");
        EXPECT_EQ(replay.tally.malformedLines, std::vector<std::uint64_t>{9});
        ASSERT_EQ(points.size(), 4u);
        EXPECT_EQ(points[1].coords, (std::array<std::uint16_t, 3>{1100, 1000, 2050}));
        EXPECT_EQ(points[1].color, 1);
        EXPECT_EQ(points[3].color, 0);
    }
}

// A COLOR the sensor never gives (300) is counted like any other.
TEST(RecordReplay, CountsEveryColourValue) {
    RecordReplay replay = StartRecordReplay(TwoRows());
    const auto [out, ok] =
        Replay(kHeader + "12-13-2026\t10:00:00\t100\t200\t300\t1\t1\t2000\t5\t300\t0\t0\t3100\r\n",
               1 << 20, replay);
    ASSERT_TRUE(ok);
    const std::vector<ReplayRowCount> rows = ReplayRowCounts(replay.tally);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].color, 255);
    EXPECT_EQ(rows[0].before, 0u);
    EXPECT_EQ(rows[0].after, 1u);
    EXPECT_EQ(rows[1].color, 300);
    EXPECT_EQ(rows[1].before, 1u);
    EXPECT_EQ(rows[1].after, 0u);
}

TEST(RecordReplay, LinesThatAreNotDataLinesAreCountedAndCopied) {
    const std::string bad[] = {
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\r\n",  // 12 fields
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t1\t2\r\n",  // 14
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\tx\t0\t1\t0\t3100\r\n",
        "12-13-2026\t10:00:00\t65536\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n",
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t-32769\t0\t1\t0\t3100\r\n",
        "12-13-2026\t10:00:00\t100\t200\t300\t-1\t1080\t2000\t100\t0\t1\t0\t3100\r\n",
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t\r\n",
    };
    for (const std::string& line : bad) {
        SCOPED_TRACE(line);
        RecordReplay replay = StartRecordReplay(TwoRows());
        const auto [out, ok] = Replay(kHeader + line, 1 << 20, replay);
        ASSERT_TRUE(ok);
        EXPECT_EQ(out, kHeader + line);
        EXPECT_EQ(replay.tally.lines, 0u);
        EXPECT_EQ(replay.tally.malformedLines, std::vector<std::uint64_t>{6});
    }
    // A second header (two recordings put together) is copied, not counted.
    RecordReplay replay = StartRecordReplay(TwoRows());
    const auto [out, ok] = Replay(kHeader + kHeader, 5, replay);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, kHeader + kHeader);
    EXPECT_EQ(replay.tally.malformed, 0u);
}

TEST(RecordReplay, RefusesWhatIsNotARecordFile) {
    const std::string notRecordFiles[] = {
        "",
        "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n",
        // The header without its column titles.
        "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n",
        // A data line before the titles.
        "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n" + kHeader,
        // Titles only after more than eight header lines.
        std::string(8, '\n') + kHeader,
    };
    for (const std::string& text : notRecordFiles) {
        SCOPED_TRACE(text);
        for (std::size_t pieceSize : {std::size_t{1 << 20}, std::size_t{3}}) {
            RecordReplay replay = StartRecordReplay(TwoRows());
            const auto [out, ok] = Replay(text, pieceSize, replay);
            EXPECT_FALSE(ok);
            EXPECT_EQ(out, "");
            EXPECT_EQ(replay.state, ReplayState::kNotRecordFile);
        }
    }
    // The titles alone make a record file without lines.
    RecordReplay replay = StartRecordReplay(TwoRows());
    const std::string titles = kHeader.substr(kHeader.rfind("DATE"));
    const auto [out, ok] = Replay(titles, 4, replay);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, titles);
    EXPECT_EQ(ReplaySummaryText(replay.tally), "0 lines, 0 changed");
}

}  // namespace
