// The record file text, the record-time split and the appending of lines, without panels or
// sensor.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <string>

#include "RecorderFile.h"
#include "RecorderMath.h"
#include "support/TextFiles.h"

namespace {

// Fills the frame's words from index 0 in the order given; a word not listed stays as a default
// DataFrame holds it, which the expected lines below read as 0 (Frame({7}) is written as 7
// followed by ten zeros).
DataFrame Frame(std::initializer_list<std::uint16_t> words) {
    DataFrame f;
    std::size_t i = 0;
    for (std::uint16_t w : words)
        f.words[i++] = w;
    return f;
}

// The header starts with a lone LF, and every line after it ends in CR LF. The PANEL ID line
// appears only for a non-empty panel id, and one empty CR LF line always comes before the titles.
TEST(RecordHeader, LoneLineFeedThenCrLfLinesWithAndWithoutPanelId) {
    const std::string titles =
        "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n";
    EXPECT_EQ(RecordHeaderText("KOLVEX-Dodid V1.1", ""),
              "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n" + titles);
    EXPECT_EQ(RecordHeaderText("KOLVEX-Dodid V1.1", "LINE 4 LEFT"),
              "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\nPANEL ID: LINE 4 LEFT\r\n\r\n" + titles);
}

// A line is the date, the time and words 0 to 10, which makes 13 fields. Word 6 (delta C) is read
// as a signed 16-bit value: 0xFFFF gives -1 and 0x8000 gives -32768. The other words are printed
// unsigned, so 65535 stays 65535.
TEST(RecordLine, WordsZeroToTenWithDeltaCSigned) {
    struct Case {
        const char* name;
        DataFrame frame;
        const char* expected;
    } cases[] = {
        {"no hit: delta C -1, COLOR and GROUP 255",
         Frame({1000, 1200, 900, 3301, 3502, 3100, 0xFFFF, 255, 255, 0, 35}),
         "03-07-2026\t09:05:01\t1000\t1200\t900\t3301\t3502\t3100\t-1\t255\t255\t0\t35\r\n"},
        {"hit in row 0 of group 1, trigger on", Frame({1, 2, 3, 4, 5, 6, 12, 0, 1, 1, 41}),
         "03-07-2026\t09:05:01\t1\t2\t3\t4\t5\t6\t12\t0\t1\t1\t41\r\n"},
        {"extremes: unsigned 65535, signed 32767 and -32768",
         Frame({65535, 0, 0, 0, 0, 65535, 0x8000, 65535, 0, 0, 65535}),
         "03-07-2026\t09:05:01\t65535\t0\t0\t0\t0\t65535\t-32768\t65535\t0\t0\t65535\r\n"},
        {"words past 10 are not written", Frame({0, 0, 0, 0, 0, 0, 32767, 0, 0, 0, 0, 7, 7, 7, 7}),
         "03-07-2026\t09:05:01\t0\t0\t0\t0\t0\t0\t32767\t0\t0\t0\t0\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordLineText(c.frame, "03-07-2026", "09:05:01"), c.expected) << c.name;
}

TEST(RecordTime, SplitIntoDaysHoursMinutesSeconds) {
    struct Case {
        double interval;
        std::uint16_t count;
        int days, hours, minutes;
        double seconds;
    } cases[] = {
        {0.25, 1000, 0, 0, 4, 10.0},   // 250 s
        {3600.0, 48, 2, 0, 0, 0.0},    // 172800 s
        {1.5, 65535, 1, 3, 18, 22.5},  // 98302.5 s = 86400 + 10800 + 1080 + 22.5
        {86400.0, 1, 1, 0, 0, 0.0},    // a whole day is a day, not 24 hours
        {59.75, 1, 0, 0, 0, 59.75},   {0.25, 0, 0, 0, 0, 0.0},
    };
    // The total is interval times count, split into whole days, hours and minutes, with the rest
    // kept in fractional seconds. A count of 0 gives all zeros, and 59.75 s stays in seconds.
    for (const auto& c : cases) {
        const RecordTime t = SplitRecordTime(c.interval, c.count);
        EXPECT_EQ(t.days, c.days) << c.interval << " x " << c.count;
        EXPECT_EQ(t.hours, c.hours) << c.interval << " x " << c.count;
        EXPECT_EQ(t.minutes, c.minutes) << c.interval << " x " << c.count;
        EXPECT_DOUBLE_EQ(t.seconds, c.seconds) << c.interval << " x " << c.count;
    }
}

// Every value below 0.25 s comes back as 0.25, including 0, negatives and NaN; 0.25 and above pass
// through unchanged. Exact equality holds because no arithmetic is done on the value.
TEST(RecordTime, IntervalBelowMinimumIsRaised) {
    EXPECT_EQ(ClampRecordInterval(0.1), 0.25);
    EXPECT_EQ(ClampRecordInterval(0.0), 0.25);
    EXPECT_EQ(ClampRecordInterval(-3.0), 0.25);
    EXPECT_EQ(ClampRecordInterval(std::numeric_limits<double>::quiet_NaN()), 0.25);
    EXPECT_EQ(ClampRecordInterval(0.25), 0.25);
    EXPECT_EQ(ClampRecordInterval(0.3), 0.3);
}

// Each test gets its own temporary folder, which QTemporaryDir removes with the fixture. Path only
// joins a name to that folder and creates nothing.
class RecordFileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(RecordFileTest, HeaderReplacesAChosenExistingFileOrAppendsToIt) {
    const QString path = Path("RecordFile.dat");
    const std::string header = RecordHeaderText("T", "");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old lines\r\n");
    }
    // The last argument chooses between the two: false appends the header after what the file
    // already holds, and true replaces the whole content with the header.
    ASSERT_TRUE(WriteRecordHeader(path, "T", "", false));
    EXPECT_EQ(ReadAll(path), "old lines\r\n" + header);
    ASSERT_TRUE(WriteRecordHeader(path, "T", "", true));
    EXPECT_EQ(ReadAll(path), header);
}

TEST_F(RecordFileTest, SessionAppendsBelowWhatIsThereAndCountsLines) {
    const QString path = Path("r.dat");
    // The file already holds one line before the session opens, so the session must append below
    // it rather than truncate it.
    ASSERT_TRUE(AppendToRecordFile(path, "A\r\n"));
    RecordSession session{path};
    EXPECT_TRUE(AppendRecordLine(session, Frame({7})));
    EXPECT_TRUE(AppendRecordLine(session, Frame({8})));
    EXPECT_EQ(session.linesWritten, 2u);
    EXPECT_EQ(session.linesFailed, 0u);
    const std::string text = ReadAll(path);
    // "A", then two lines of 13 fields; the date and time are the moment of writing.
    ASSERT_EQ(text.substr(0, 3), "A\r\n");
    // The first written line starts at offset 3. The second starts just past the first CR LF found
    // from there.
    const std::size_t second = text.find("\r\n", 3) + 2;
    // The 19 characters skipped are the date (10), a tab and the time (8), which depend on the
    // moment of writing. The comparison therefore starts at the tab before RED.
    EXPECT_EQ(text.substr(3 + 19, second - 3 - 19), "\t7\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n");
    EXPECT_EQ(text.substr(second + 19), "\t8\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n");
}

TEST_F(RecordFileTest, UnwritableTargetsAreCountedNotCreated) {
    // A folder that does not exist, and a "folder" that is a plain file.
    ASSERT_TRUE(AppendToRecordFile(Path("plain"), "x"));
    // There are four targets: a folder that does not exist, a path under a plain file, the
    // temporary folder itself, and an empty path. Each attempt on each of them fails and is
    // counted.
    for (const QString& path :
         {Path("missing/RecordFile.dat"), Path("plain/RecordFile.dat"), dir.path(), QString()}) {
        RecordSession session{path};
        EXPECT_FALSE(AppendRecordLine(session, Frame({1})));
        EXPECT_FALSE(AppendRecordLine(session, Frame({2})));
        EXPECT_EQ(session.linesWritten, 0u) << path.toStdString();
        EXPECT_EQ(session.linesFailed, 2u) << path.toStdString();
        EXPECT_FALSE(WriteRecordHeader(path, "T", "", false)) << path.toStdString();
    }
    // The failed writes left the plain file as it was and did not create the missing folder.
    EXPECT_EQ(ReadAll(Path("plain")), "x");
    EXPECT_FALSE(QDir(Path("missing")).exists());
}

}  // namespace
