// A range of the history as CSV, record file and JSON lines, and the moments the command line
// takes: texts written by hand.

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <string>

#include "HistoryExport.h"

namespace {

// 2023-11-14T22:13:20.000Z
constexpr std::int64_t kT0 = 1700000000000;

// Each word w holds w + 1, so the CSV columns read 1 to 20, except delta C, whose signed value is
// stored as its 16-bit pattern: -1 becomes 0xFFFF and must come back out as -1.
HistoryFrame Frame(std::int64_t ms, std::int16_t deltaC) {
    HistoryFrame f;
    f.ms = ms;
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        f.frame.words[w] = static_cast<std::uint16_t>(w + 1);
    f.frame.words[kDwDeltaC] = static_cast<std::uint16_t>(deltaC);
    return f;
}

class HistoryExport : public ::testing::Test {
  protected:
    // Local time is UTC here, so the record format's date and time are known.
    void SetUp() override {
        // Both the old value and whether TZ was set at all are kept, so TearDown can restore an
        // unset TZ as unset rather than as an empty string.
        const char* tz = std::getenv("TZ");
        savedTz_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ; without it, local-time conversions could keep the
        // zone read before the change.
        tzset();
    }
    void TearDown() override {
        if (hadTz_)
            setenv("TZ", savedTz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string savedTz_;
    bool hadTz_ = false;
};

std::string Export(HistoryFormat format, const std::string& sensor,
                   const std::vector<HistoryFrame>& frames) {
    // The title passed here is what the record format prints after "RECORD RESULTS OF:"; lines are
    // appended to the same string after the header.
    HistoryExportWriter writer(format, "KOLVEX-Dodid V1.1");
    std::string out = writer.Header();
    writer.Lines(sensor, frames.data(), frames.size(), out);
    return out;
}

TEST_F(HistoryExport, CsvHasEveryWordOfEveryFrame) {
    const std::vector<HistoryFrame> frames = {Frame(kT0 + 5, -1), Frame(kT0 + 1999, 12)};
    // Milliseconds carry into the seconds: kT0 + 1999 is 22:13:21.999Z.
    EXPECT_EQ(Export(HistoryFormat::kCsv, "127.0.0.1:10001", frames),
              "time,sensor,RED,GREEN,BLUE,X s,Y i,INT M,delta C,COLOR,GROUP,TRIGGER,TEMP,RAW RED,"
              "RAW GREEN,RAW BLUE,MIN RED,MIN GREEN,MIN BLUE,MAX RED,MAX GREEN,MAX BLUE\n"
              "2023-11-14T22:13:20.005Z,127.0.0.1:10001,1,2,3,4,5,6,-1,8,9,10,11,12,13,14,15,16,"
              "17,18,19,20\n"
              "2023-11-14T22:13:21.999Z,127.0.0.1:10001,1,2,3,4,5,6,12,8,9,10,11,12,13,14,15,16,"
              "17,18,19,20\n");
    // A name with a comma or a quote is one quoted field.
    const std::string quoted = Export(HistoryFormat::kCsv, "line \"7\", left", {Frame(kT0, 0)});
    // Inside the quoted field each quote is doubled.
    EXPECT_NE(quoted.find("2023-11-14T22:13:20.000Z,\"line \"\"7\"\", left\",1,2,"),
              std::string::npos)
        << quoted;
}

TEST_F(HistoryExport, RecordFormatIsTheRecordersHeaderAndLinesInLocalTime) {
    // The second frame is exactly a day later, so only the date rolls over, to 11-15-2023. Record
    // lines stop at TEMP (eleven words), written month-day-year with CRLF endings.
    const std::vector<HistoryFrame> frames = {Frame(kT0 + 5, -1), Frame(kT0 + 86400000, 3)};
    EXPECT_EQ(
        Export(HistoryFormat::kRecord, "s", frames),
        "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
        "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n"
        "11-14-2023\t22:13:20\t1\t2\t3\t4\t5\t6\t-1\t8\t9\t10\t11\r\n"
        "11-15-2023\t22:13:20\t1\t2\t3\t4\t5\t6\t3\t8\t9\t10\t11\r\n");
}

TEST_F(HistoryExport, JsonLinesAreTheWatchersValuesWithTheSensor) {
    // In JSON the sensor's quotes are escaped with a backslash rather than doubled.
    EXPECT_EQ(Export(HistoryFormat::kJsonl, "ttyS0 \"a\"", {Frame(kT0 + 42, -1)}),
              "{\"time\":\"2023-11-14T22:13:20.042Z\",\"sensor\":\"ttyS0 \\\"a\\\"\",\"red\":1,"
              "\"green\":2,\"blue\":3,\"x\":4,\"y\":5,\"int\":6,\"deltaC\":-1,\"color\":8,"
              "\"group\":9,\"trigger\":10,\"temp\":11}\n");
}

TEST_F(HistoryExport, MomentsOnTheCommandLine) {
    // now lies 123.456 s past kT0, so relative forms cannot be mistaken for absolute ones; a bare
    // date is its local midnight, 80 000 s before 22:13:20.
    const std::int64_t now = kT0 + 123456;
    struct Case {
        const char* text;
        bool ok;
        std::int64_t ms;
    } cases[] = {
        {"2023-11-14T22:13:20Z", true, kT0},
        {"2023-11-14T22:13:20.250Z", true, kT0 + 250},
        {"2023-11-14 22:13:20Z", true, kT0},
        {"2023-11-14T23:13:20+01:00", true, kT0},
        {"2023-11-14T20:43:20-01:30", true, kT0},
        {"2023-11-14T22:13", true, kT0 - 20000},  // local time = UTC here
        {"2023-11-14", true, kT0 - 80000000},     // its midnight
        {"now", true, now},
        {"-90s", true, now - 90000},
        {"-15m", true, now - 900000},
        {"-8h", true, now - 8 * 3600000LL},
        {"-2d", true, now - 2 * 86400000LL},
        {"2023-13-01", false, 0},
        {"2023-11-14T25:00Z", false, 0},
        {"2023-11-14T22:13:20+1", false, 0},
        {"yesterday", false, 0},
        {"-5x", false, 0},
        {"-h", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // The -7 seed is never an expected value, so a parser that reports success without writing
        // ms fails the check.
        std::int64_t ms = -7;
        EXPECT_EQ(ParseHistoryTime(c.text, now, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

}  // namespace
