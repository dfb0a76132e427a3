/*
 * Writes and reads Sparkplug B payloads as raw protobuf. Small writers append tags, varints and
 * length-prefixed bytes to a string, and a bounds-checked Reader walks a string_view. Each metric
 * is encoded into its own string first, so its length can be written before it. The decoders take
 * the known fields that arrive with the expected wire type and pass over everything else with
 * Reader::Skip. They stop at the first read that fails, keeping what was filled.
 */
#include "SparkplugPayload.h"

#include <utility>

namespace sparkplug {

namespace {

// Protobuf wire types.
constexpr std::uint32_t kVarint = 0;
// Fixed64 and Fixed32 are never written here; Skip uses them to step over 8- and 4-byte values.
constexpr std::uint32_t kFixed64 = 1;
constexpr std::uint32_t kLengthDelimited = 2;
constexpr std::uint32_t kFixed32 = 5;

// Payload fields.
constexpr std::uint32_t kPayloadTimestamp = 1;
constexpr std::uint32_t kPayloadMetrics = 2;
constexpr std::uint32_t kPayloadSeq = 3;
// Metric fields.
constexpr std::uint32_t kMetricName = 1;
constexpr std::uint32_t kMetricTimestamp = 3;
constexpr std::uint32_t kMetricDatatype = 4;
// int_value and long_value are separate fields; which one is written follows IntValueType and
// LongValueType.
constexpr std::uint32_t kMetricIntValue = 10;
constexpr std::uint32_t kMetricLongValue = 11;
constexpr std::uint32_t kMetricBooleanValue = 14;
constexpr std::uint32_t kMetricStringValue = 15;

// Writes 7 bits at a time, lowest first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void PutVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// The key is field << 3 | wire type: the metrics field 2, length-delimited, gives 0x12.
void PutTag(std::string& out, std::uint32_t field, std::uint32_t wireType) {
    PutVarint(out, (std::uint64_t{field} << 3) | wireType);
}

void PutVarintField(std::string& out, std::uint32_t field, std::uint64_t value) {
    PutTag(out, field, kVarint);
    PutVarint(out, value);
}

// The length goes first as a varint, then the raw bytes; an empty string gives its tag and a
// single 0 byte.
void PutBytesField(std::string& out, std::uint32_t field, std::string_view bytes) {
    PutTag(out, field, kLengthDelimited);
    PutVarint(out, bytes.size());
    out.append(bytes);
}

bool IntValueType(DataType type) {
    switch (type) {
        case DataType::kInt8:
        case DataType::kInt16:
        case DataType::kInt32:
        case DataType::kUInt8:
        case DataType::kUInt16:
        case DataType::kUInt32:
            return true;
        default:
            return false;
    }
}

bool LongValueType(DataType type) {
    return type == DataType::kInt64 || type == DataType::kUInt64 || type == DataType::kDateTime;
}

// The name and datatype are always written, even when empty or unknown; Float, Double, Unknown and
// other types get no value field. An Int16 of -1 travels as 0xFFFFFFFF, a 5-byte varint.
std::string EncodeMetric(const Metric& metric) {
    std::string out;
    PutBytesField(out, kMetricName, metric.name);
    if (metric.timestamp) PutVarintField(out, kMetricTimestamp, *metric.timestamp);
    PutVarintField(out, kMetricDatatype, static_cast<std::uint32_t>(metric.type));
    if (IntValueType(metric.type)) {
        // A negative value of a signed type travels as its 32-bit two's complement.
        PutVarintField(out, kMetricIntValue, static_cast<std::uint32_t>(metric.integer));
    } else if (LongValueType(metric.type)) {
        // A negative 64-bit value becomes its unsigned pattern, which takes the full 10 varint
        // bytes.
        PutVarintField(out, kMetricLongValue, static_cast<std::uint64_t>(metric.integer));
    } else if (metric.type == DataType::kBoolean) {
        PutVarintField(out, kMetricBooleanValue, metric.boolean ? 1 : 0);
    } else if (metric.type == DataType::kString || metric.type == DataType::kText) {
        PutBytesField(out, kMetricStringValue, metric.text);
    }
    return out;
}

// A cursor over protobuf bytes; every read is checked against the end.
class Reader {
  public:
    // at_ is the index of the next unread byte and never passes the end.
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ == bytes_.size(); }

    // Reads at most 10 bytes (shifts 0..63). Running out of input, or a tenth byte that still has
    // its continuation bit, returns false with value partly filled.
    bool Varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            if (at_ >= bytes_.size()) return false;
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            value |= std::uint64_t{byte & 0x7Fu} << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

    // Field 0 and fields above 2^29-1 are refused. The wire type is the low 3 bits, so 6 or 7 can
    // pass here and are then refused by Skip.
    bool Tag(std::uint32_t& field, std::uint32_t& wireType) {
        std::uint64_t tag = 0;
        if (!Varint(tag) || (tag >> 3) == 0 || (tag >> 3) > 0x1FFFFFFF) return false;
        field = static_cast<std::uint32_t>(tag >> 3);
        wireType = static_cast<std::uint32_t>(tag & 7);
        return true;
    }

    // The length is compared with the bytes left, never added to at_ first, so a huge length
    // cannot wrap. The view points into the buffer the Reader was given.
    bool Bytes(std::string_view& bytes) {
        std::uint64_t length = 0;
        if (!Varint(length) || length > bytes_.size() - at_) return false;
        bytes = bytes_.substr(at_, static_cast<std::size_t>(length));
        at_ += static_cast<std::size_t>(length);
        return true;
    }

    // Passes over the value of a field this reader does not use.
    bool Skip(std::uint32_t wireType) {
        std::uint64_t value = 0;
        std::string_view bytes;
        switch (wireType) {
            case kVarint:
                return Varint(value);
            case kFixed64:
                return Advance(8);
            case kLengthDelimited:
                return Bytes(bytes);
            case kFixed32:
                return Advance(4);
            default:
                return false;  // groups and unknown wire types
        }
    }

  private:
    // Same bound check as Bytes: fixed-width values may not run past the end.
    bool Advance(std::size_t count) {
        if (count > bytes_.size() - at_) return false;
        at_ += count;
        return true;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Fields are written into metric as they come, without reset, so a repeated field leaves its last
// value. A known field arriving with another wire type is skipped, not refused.
bool DecodeMetric(std::string_view bytes, Metric& metric) {
    Reader in(bytes);
    while (!in.AtEnd()) {
        std::uint32_t field = 0;
        std::uint32_t wireType = 0;
        if (!in.Tag(field, wireType)) return false;
        std::uint64_t value = 0;
        std::string_view text;
        if (wireType == kVarint &&
            (field == kMetricTimestamp || field == kMetricDatatype || field == kMetricIntValue ||
             field == kMetricLongValue || field == kMetricBooleanValue)) {
            if (!in.Varint(value)) return false;
            if (field == kMetricTimestamp) metric.timestamp = value;
            // Any number is cast, including ones outside the DataType enumerators.
            if (field == kMetricDatatype) metric.type = static_cast<DataType>(value);
            // int_value is widened as unsigned 32-bit, so a 0xFFFFFFFF read here becomes
            // 4294967295.
            if (field == kMetricIntValue) metric.integer = static_cast<std::uint32_t>(value);
            if (field == kMetricLongValue) metric.integer = static_cast<std::int64_t>(value);
            if (field == kMetricBooleanValue) metric.boolean = value != 0;
        } else if (wireType == kLengthDelimited &&
                   (field == kMetricName || field == kMetricStringValue)) {
            if (!in.Bytes(text)) return false;
            (field == kMetricName ? metric.name : metric.text) = std::string(text);
        } else if (!in.Skip(wireType)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Metric Metric::Integer(std::string name, DataType type, std::int64_t value) {
    Metric metric;
    metric.name = std::move(name);
    metric.type = type;
    metric.integer = value;
    return metric;
}

Metric Metric::Boolean(std::string name, bool value) {
    Metric metric;
    metric.name = std::move(name);
    metric.type = DataType::kBoolean;
    metric.boolean = value;
    return metric;
}

Metric Metric::String(std::string name, std::string value) {
    Metric metric;
    metric.name = std::move(name);
    metric.type = DataType::kString;
    metric.text = std::move(value);
    return metric;
}

// Fields go out in the order timestamp, metrics, seq.
std::string EncodePayload(const Payload& payload) {
    std::string out;
    if (payload.timestamp) PutVarintField(out, kPayloadTimestamp, *payload.timestamp);
    for (const Metric& metric : payload.metrics)
        PutBytesField(out, kPayloadMetrics, EncodeMetric(metric));
    // This tests whether the optional holds a value, so a seq of 0, as in every NBIRTH, is still
    // written.
    if (payload.seq) PutVarintField(out, kPayloadSeq, *payload.seq);
    return out;
}

// Metrics are appended to what payload already holds; a timestamp or seq that comes twice keeps
// the later one.
bool DecodePayload(std::string_view bytes, Payload& payload) {
    Reader in(bytes);
    while (!in.AtEnd()) {
        std::uint32_t field = 0;
        std::uint32_t wireType = 0;
        if (!in.Tag(field, wireType)) return false;
        std::uint64_t value = 0;
        std::string_view inner;
        if (wireType == kVarint && (field == kPayloadTimestamp || field == kPayloadSeq)) {
            if (!in.Varint(value)) return false;
            (field == kPayloadTimestamp ? payload.timestamp : payload.seq) = value;
        } else if (wireType == kLengthDelimited && field == kPayloadMetrics) {
            if (!in.Bytes(inner)) return false;
            // The entry is added before decoding, so on failure a partly filled metric stays at
            // the back.
            payload.metrics.emplace_back();
            if (!DecodeMetric(inner, payload.metrics.back())) return false;
        } else if (!in.Skip(wireType)) {
            return false;
        }
    }
    return true;
}

}  // namespace sparkplug
