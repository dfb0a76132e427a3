// A data frame as the watcher's JSON text, and the UTC time stamp it carries, against texts
// written out by hand.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "LiveFile.h"

namespace {

TEST(LiveValuesJson, WordsZeroToTenInWireOrderUnderTheirKeys) {
    DataFrame frame;
    // Every word different, so a key that reads the wrong word shows; 11..19 must not appear.
    for (std::size_t i = 0; i < kDataFrameWords; ++i)
        frame.words[i] = static_cast<std::uint16_t>(100 + i);
    EXPECT_EQ(LiveValuesJson(frame, "2026-12-13T09:30:01.123Z"),
              "{\"time\":\"2026-12-13T09:30:01.123Z\",\"red\":100,\"green\":101,\"blue\":102,"
              "\"x\":103,\"y\":104,\"int\":105,\"deltaC\":106,\"color\":107,\"group\":108,"
              "\"trigger\":109,\"temp\":110}");
}

TEST(LiveValuesJson, DeltaCIsSignedAndTheOthersAreNot) {
    DataFrame frame;
    for (std::uint16_t& w : frame.words)
        w = 0xFFFF;
    frame.words[kDwDeltaC] = 0x8000;
    EXPECT_EQ(LiveValuesJson(frame, "t"),
              "{\"time\":\"t\",\"red\":65535,\"green\":65535,\"blue\":65535,\"x\":65535,"
              "\"y\":65535,\"int\":65535,\"deltaC\":-32768,\"color\":65535,\"group\":65535,"
              "\"trigger\":65535,\"temp\":65535}");
    frame.words[kDwDeltaC] = 0xFFFF;  // no hit
    EXPECT_NE(LiveValuesJson(frame, "t").find("\"deltaC\":-1,"), std::string::npos);
    frame.words[kDwDeltaC] = 0x7FFF;
    EXPECT_NE(LiveValuesJson(frame, "t").find("\"deltaC\":32767,"), std::string::npos);
}

struct TimeCase {
    const char* name;
    std::int64_t ms;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class UtcTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(UtcTime, IsoWithMilliseconds) {
    EXPECT_EQ(UtcTimeText(GetParam().ms), GetParam().text);
}

// Milliseconds since 1970 worked out as days * 86400000 + the time of day.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtcTime,
    ::testing::Values(TimeCase{"Epoch", 0, "1970-01-01T00:00:00.000Z"},
                      TimeCase{"BeforeEpoch", -1, "1969-12-31T23:59:59.999Z"},
                      TimeCase{"LeapDayLastMillisecond", 951868799999, "2000-02-29T23:59:59.999Z"},
                      TimeCase{"Example", 1797154201123, "2026-12-13T09:30:01.123Z"},
                      TimeCase{"Past32BitSeconds", 2147483648000, "2038-01-19T03:14:08.000Z"}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(JsonString, EscapesWhatJsonForbidsAndKeepsTheRest) {
    struct Case {
        std::string text;
        const char* json;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"KOLVEX FW 2.07 (a/b)", "\"KOLVEX FW 2.07 (a/b)\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"two\nlines\r\t", "\"two\\nlines\\u000d\\u0009\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        // Bytes a sensor may send that are no UTF-8: Latin-1 e acute, DEL, 0xFF.
        {"caf\xE9\x7F\xFF", "\"caf\\u00e9\\u007f\\u00ff\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

}  // namespace
