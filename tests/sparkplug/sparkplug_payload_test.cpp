// The Sparkplug payload writer read back by protoc, and the reader on a host's command bytes
// and on bytes that are no payload.

#include <gtest/gtest.h>

#include <string>

#include "SparkplugPayload.h"
#include "sparkplug/ProtocDecode.h"

namespace {

using sparkplug::DataType;
using sparkplug::Metric;
using sparkplug::Payload;

// Builds a byte string from small integers, one char each, so zero bytes and values above 0x7F can
// be spelled as they go on the wire.
std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

// The expected bytes hold the timestamp first and seq second, so the order the writer puts these
// two fields in is checked along with the varint form.
TEST(SparkplugPayload, VarintsAreWrittenSevenBitsAByteLowFirst) {
    // 300 = 0b10'0101100: 0xAC (0x2C with the continuation bit), then 0x02.
    Payload payload;
    payload.timestamp = 300;
    payload.seq = 1;
    EXPECT_EQ(sparkplug::EncodePayload(payload), Bytes({0x08, 0xAC, 0x02, 0x18, 0x01}));
}

TEST(SparkplugPayload, EveryValueKindReadsBackInItsField) {
    Payload payload;
    payload.timestamp = 1765618201123;
    payload.seq = 255;
    // One metric for each value kind the writer has: protoc's text shows the datatype number each
    // metric got and which value field it landed in.
    payload.metrics = {Metric::Integer("temp", DataType::kUInt16, 65535),
                       Metric::Integer("deltaC", DataType::kInt32, -1),
                       Metric::Integer("bdSeq", DataType::kInt64, 7),
                       Metric::Boolean("Node Control/Rebirth", true),
                       Metric::String("Properties/Firmware", "FW 2.07 \"sim\"")};
    // Only the first metric carries a timestamp of its own; the others are expected with 0 there.
    payload.metrics[0].timestamp = 1765618201000;
    const QString expected =
        QStringLiteral("timestamp: 1765618201123\n") +
        MetricText("temp", 1765618201000, 6, "int_value: 65535") +
        // A negative Int32 travels as its two's complement in the unsigned 32-bit field.
        MetricText("deltaC", 0, 3, "int_value: 4294967295") +
        MetricText("bdSeq", 0, 4, "long_value: 7") +
        MetricText("Node Control/Rebirth", 0, 11, "boolean_value: true") +
        MetricText("Properties/Firmware", 0, 12, "string_value: \"FW 2.07 \\\"sim\\\"\"") +
        QStringLiteral("seq: 255\n");
    EXPECT_EQ(ProtocDecode(sparkplug::EncodePayload(payload)).toStdString(),
              expected.toStdString());
}

// The reader has to step over the alias, the double's eight bytes and the uuid and still take both
// metrics whole; protoc's reading of the same bytes is asserted first, so a failure below lies in
// the reader and not in the bytes.
TEST(SparkplugPayload, ReadsAHostsCommandPassingOverFieldsItDoesNotUse) {
    // timestamp 1000; a metric with a double (field 13, 8 bytes) and an alias; the rebirth
    // metric; a uuid.
    const std::string rebirth = "Node Control/Rebirth";  // 20 bytes
    std::string bytes = Bytes({0x08, 0xE8, 0x07});
    bytes += Bytes(
        {0x12, 0x10, 0x0A, 0x01, 'd', 0x10, 0x05, 0x20, 0x0A, 0x69, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
    // The 20-byte rebirth name is spliced in from the string above, so its length byte and the
    // metric's length must count it.
    bytes += Bytes({0x12, 0x1A, 0x0A, 0x14}) + rebirth + Bytes({0x20, 0x0B, 0x70, 0x01});
    bytes += Bytes({0x22, 0x01, 'x'});
    // The bytes are what a host sends: protoc agrees on their reading.
    ASSERT_EQ(ProtocDecode(bytes).toStdString(),
              (QStringLiteral("timestamp: 1000\nmetrics {\n  name: \"d\"\n  alias: 5\n"
                              "  datatype: 10\n  double_value: 1\n}\n") +
               MetricText("Node Control/Rebirth", 0, 11, "boolean_value: true") +
               QStringLiteral("uuid: \"x\"\n"))
                  .toStdString());
    Payload payload;
    ASSERT_TRUE(sparkplug::DecodePayload(bytes, payload));
    EXPECT_EQ(payload.timestamp, 1000u);
    // No seq field is in the bytes, so seq stays empty rather than becoming 0.
    EXPECT_FALSE(payload.seq.has_value());
    ASSERT_EQ(payload.metrics.size(), 2u);
    EXPECT_EQ(payload.metrics[0].name, "d");
    // The type follows the datatype number 10 in the bytes, which protoc shows as datatype: 10.
    EXPECT_EQ(payload.metrics[0].type, DataType::kDouble);
    EXPECT_EQ(payload.metrics[1].name, rebirth);
    EXPECT_EQ(payload.metrics[1].type, DataType::kBoolean);
    EXPECT_TRUE(payload.metrics[1].boolean);
}

// A round trip through writer and reader, showing which values keep their sign.
TEST(SparkplugPayload, WrittenValuesReadBackWithTheirSigns) {
    Payload written;
    written.metrics = {Metric::Integer("deltaC", DataType::kInt32, -1),
                       Metric::Integer("bdSeq", DataType::kInt64, 255),
                       Metric::String("Properties/Firmware", "FW")};
    Payload read;
    ASSERT_TRUE(sparkplug::DecodePayload(sparkplug::EncodePayload(written), read));
    ASSERT_EQ(read.metrics.size(), 3u);
    // int_value is unsigned on the wire: the reader keeps the 32 bits as they came.
    EXPECT_EQ(read.metrics[0].integer, 4294967295);
    EXPECT_EQ(read.metrics[1].integer, 255);
    EXPECT_EQ(read.metrics[2].text, "FW");
}

// One input the reader must refuse: a name for the report and the bytes themselves.
struct BadBytes {
    const char* name;
    std::string bytes;
};

// gtest uses this to print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const BadBytes& c, std::ostream* os) {
    *os << c.name;
}

class SparkplugPayloadBad : public ::testing::TestWithParam<BadBytes> {};

// Each case only has to make DecodePayload return false; what the payload holds afterwards is not
// checked.
TEST_P(SparkplugPayloadBad, AreRefused) {
    Payload payload;
    EXPECT_FALSE(sparkplug::DecodePayload(GetParam().bytes, payload));
}

// The name generator turns each case's name into its test name, so the names must stay unique and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SparkplugPayloadBad,
    ::testing::Values(
        BadBytes{"MetricLongerThanThePayload", Bytes({0x12, 0x05, 0x0A})},
        BadBytes{"NameLongerThanItsMetric", Bytes({0x12, 0x02, 0x0A, 0x05, 0x61, 0x61})},
        BadBytes{"VarintOfElevenBytes",
                 Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        BadBytes{"VarintCutShort", Bytes({0x08, 0x80})},
        BadBytes{"GroupWireType", Bytes({0x0B, 0x0C})},
        BadBytes{"FieldNumberZero", Bytes({0x00, 0x01})},
        BadBytes{"Fixed64CutShort", Bytes({0x12, 0x04, 0x69, 0x00, 0x00, 0x00})},
        BadBytes{"LengthBeyondAnySize",
                 Bytes({0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
