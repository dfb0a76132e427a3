#pragma once
// Sparkplug B payloads: the protobuf message Payload with its timestamp, sequence number and
// metrics, written and read by hand (varints and length-delimited fields), for the scalar metric
// types an edge node of colour sensors sends and the commands it is sent. Fields this reader does
// not know are skipped, as protobuf readers do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sparkplug {

// Metric data types (the numbers travel in Metric.datatype).
enum class DataType : std::uint32_t {
    kUnknown = 0,
    kInt8 = 1,
    kInt16 = 2,
    kInt32 = 3,
    kInt64 = 4,
    kUInt8 = 5,
    kUInt16 = 6,
    kUInt32 = 7,
    kUInt64 = 8,
    kFloat = 9,
    kDouble = 10,
    kBoolean = 11,
    kString = 12,
    kDateTime = 13,
    kText = 14,
};

// One metric. Which value field travels follows the type: 8..32-bit integers in int_value
// (signed ones as their 32-bit two's complement), 64-bit ones and DateTime in long_value,
// Boolean in boolean_value, String and Text in string_value. Other types carry no value here.
struct Metric {
    std::string name;
    DataType type = DataType::kUnknown;
    std::int64_t integer = 0;  // the integer types and DateTime
    bool boolean = false;
    std::string text;
    std::optional<std::uint64_t> timestamp;  // ms since 1970 UTC

    static Metric Integer(std::string name, DataType type, std::int64_t value);
    static Metric Boolean(std::string name, bool value);
    static Metric String(std::string name, std::string value);
};

struct Payload {
    std::optional<std::uint64_t> timestamp;  // ms since 1970 UTC
    std::vector<Metric> metrics;
    std::optional<std::uint64_t> seq;
};

// The protobuf bytes of payload.
std::string EncodePayload(const Payload& payload);

// Reads a payload. Metrics keep their name, type, timestamp and the value field that came
// (integer for int_value and long_value, boolean, text). false on bytes that are no protobuf
// message (a length past the end, a varint longer than 10 bytes, an unknown wire type); payload
// then holds what was read before.
bool DecodePayload(std::string_view bytes, Payload& payload);

}  // namespace sparkplug
