/*
 * Implements the edge node as a state machine: each event method updates the online flag or the
 * per-device map and returns encoded messages for the caller to publish in order. Births serves
 * both Connected and a rebirth command. It resets seq to 0 and clears every device's born flag
 * before sending the DBIRTHs again. NextSeq is the only source of seq for NBIRTH, DBIRTH, DDATA
 * and DDEATH, so they share one 0..255 counter. bdSeq changes only in WillForNextConnection, so
 * Death and the next NBIRTH repeat the will's value.
 */
#include "EdgeNode.h"

#include <utility>

namespace sparkplug {

namespace {

// bdSeq is held as uint8 but travels as Int64, so after 255 the value on the wire returns to 0.
Metric BdSeqMetric(std::uint8_t bdSeq) {
    return Metric::Integer(kBdSeqMetric, DataType::kInt64, bdSeq);
}

// Every metric of a birth or data message carries the moment of its value.
void Stamp(std::vector<Metric>& metrics, std::uint64_t ms) {
    // Every metric gets the same ms, replacing any earlier timestamp; callers stamp copies in the
    // payload, so the stored device values stay unstamped.
    for (Metric& metric : metrics)
        metric.timestamp = ms;
}

}  // namespace

// '/' would add topic levels, and '+' and '#' are MQTT wildcards; an empty result means the id is
// usable, so callers test empty().
std::string IdProblem(std::string_view id) {
    if (id.empty()) return "is empty";
    if (id.find_first_of("/+#") != std::string_view::npos) return "holds '/', '+' or '#'";
    return {};
}

EdgeNode::EdgeNode(std::string group, std::string node)
    : group_(std::move(group)), node_(std::move(node)) {}

// For group G and node N, type "NBIRTH" gives "spBv1.0/G/NBIRTH/N".
std::string EdgeNode::Topic(const char* type) const {
    return std::string(kNamespace) + "/" + group_ + "/" + type + "/" + node_;
}

std::string EdgeNode::DeviceTopic(const char* type, const std::string& device) const {
    return Topic(type) + "/" + device;
}

std::string EdgeNode::CommandTopic() const {
    return Topic("NCMD");
}

// Returns the current value and then advances it; the uint8 wraps, so the call after the one
// returning 255 returns 0.
std::uint64_t EdgeNode::NextSeq() {
    const std::uint8_t seq = seq_;
    seq_ = static_cast<std::uint8_t>(seq_ + 1);  // 255 is followed by 0
    return seq;
}

// The first call keeps bdSeq 0 and each later call raises it first, so the value returned is the
// one the next NBIRTH repeats; it advances on every call, whether or not a connection followed.
Message EdgeNode::WillForNextConnection() {
    if (willMade_) bdSeq_ = static_cast<std::uint8_t>(bdSeq_ + 1);
    willMade_ = true;
    Payload payload;
    payload.metrics.push_back(BdSeqMetric(bdSeq_));
    return {Topic("NDEATH"), EncodePayload(payload), 1, false};
}

// Unlike the will, this reads bdSeq without advancing it and carries a timestamp but no seq.
Message EdgeNode::Death(std::uint64_t nowMs) const {
    Payload payload;
    payload.timestamp = nowMs;
    payload.metrics.push_back(BdSeqMetric(bdSeq_));
    return {Topic("NDEATH"), EncodePayload(payload), 1, false};
}

// online_ is set before the births, so DeviceValues calls made after this publish instead of
// returning nothing.
std::vector<Message> EdgeNode::Connected(std::uint64_t nowMs) {
    online_ = true;
    std::vector<Message> out;
    Births(nowMs, out);
    return out;
}

void EdgeNode::Births(std::uint64_t nowMs, std::vector<Message>& out) {
    // Reset first so NBIRTH takes seq 0 and the first DBIRTH seq 1.
    seq_ = 0;
    Payload payload;
    payload.timestamp = nowMs;
    payload.seq = NextSeq();
    payload.metrics.push_back(BdSeqMetric(bdSeq_));
    payload.metrics.push_back(Metric::Boolean(kRebirthMetric, false));
    payload.metrics.insert(payload.metrics.end(), nodeMetrics_.begin(), nodeMetrics_.end());
    Stamp(payload.metrics, nowMs);
    out.push_back({Topic("NBIRTH"), EncodePayload(payload), 0, false});
    // born is cleared on every device, including ones skipped here, so a lost device or one
    // without values starts with a DBIRTH when its next values come.
    for (auto& [name, device] : devices_) {
        device.born = false;
        if (device.answering && !device.values.empty())
            out.push_back(DeviceBirth(name, device, nowMs));
    }
}

// The DBIRTH carries the values followed by the properties; born is set here, so later values go
// out as DDATA.
Message EdgeNode::DeviceBirth(const std::string& name, Device& device, std::uint64_t nowMs) {
    Payload payload;
    payload.timestamp = nowMs;
    payload.seq = NextSeq();
    payload.metrics = device.values;
    payload.metrics.insert(payload.metrics.end(), device.properties.begin(),
                           device.properties.end());
    Stamp(payload.metrics, nowMs);
    device.born = true;
    return {DeviceTopic("DBIRTH", name), EncodePayload(payload), 0, false};
}

// Creates the entry if absent; clearing born makes the next values a DBIRTH even if the device was
// already born on this connection.
void EdgeNode::DeviceFound(const std::string& device, std::vector<Metric> properties) {
    Device& entry = devices_[device];
    entry.properties = std::move(properties);
    entry.answering = true;
    entry.born = false;
}

std::vector<Message> EdgeNode::DeviceValues(const std::string& device, std::vector<Metric> values,
                                            std::uint64_t nowMs) {
    // operator[] also creates a device never passed to DeviceFound; it is then born with empty
    // properties.
    Device& entry = devices_[device];
    entry.answering = true;
    entry.values = std::move(values);
    // The values are kept while offline, so the births of the next connection can include this
    // device.
    if (!online_) return {};
    if (!entry.born) return {DeviceBirth(device, entry, nowMs)};
    Payload payload;
    payload.timestamp = nowMs;
    payload.seq = NextSeq();
    payload.metrics = entry.values;
    Stamp(payload.metrics, nowMs);
    return {{DeviceTopic("DDATA", device), EncodePayload(payload), 0, false}};
}

// An unknown device gets no entry; announce is taken before the flags are cleared. The DDEATH
// carries only timestamp and seq, and the properties stay for a later DeviceFound.
std::vector<Message> EdgeNode::DeviceLost(const std::string& device, std::uint64_t nowMs) {
    const auto found = devices_.find(device);
    if (found == devices_.end()) return {};
    Device& entry = found->second;
    const bool announce = online_ && entry.born;
    entry.answering = false;
    entry.born = false;
    entry.values.clear();
    if (!announce) return {};
    Payload payload;
    payload.timestamp = nowMs;
    payload.seq = NextSeq();
    return {{DeviceTopic("DDEATH", device), EncodePayload(payload), 0, false}};
}

std::vector<Message> EdgeNode::Command(std::string_view topic, std::string_view bytes,
                                       std::uint64_t nowMs) {
    // The topic must equal this node's NCMD topic exactly; undecodable bytes give nothing.
    if (!online_ || topic != CommandTopic()) return {};
    Payload payload;
    if (!DecodePayload(bytes, payload)) return {};
    for (const Metric& metric : payload.metrics) {
        // A host that leaves the type out still means the boolean.
        const bool boolean = metric.type == DataType::kBoolean || metric.type == DataType::kUnknown;
        // A rebirth metric without a boolean value decodes as false and is ignored; only the first
        // true one counts, since the loop returns.
        if (metric.name == kRebirthMetric && boolean && metric.boolean) {
            std::vector<Message> out;
            Births(nowMs, out);
            return out;
        }
    }
    return {};
}

}  // namespace sparkplug
