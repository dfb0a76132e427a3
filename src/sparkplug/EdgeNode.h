#pragma once
// A Sparkplug B edge node with its devices (one device a sensor, known by its name), as a pure
// state machine: the caller tells it what happened (a connection is about to be made, the broker
// accepted it, a device answered, gave values or was lost, a command came) and publishes the
// messages it returns, in their order. No I/O and no clock of its own: times are passed in.
//
// The node's rules:
//  - bdSeq: the will (NDEATH) of every connection carries a bdSeq one above the one before
//    (0 for the first, after 255 comes 0); the NBIRTH of that connection carries the same one.
//  - seq: NBIRTH has seq 0; every later NBIRTH, DBIRTH, DDATA and DDEATH the next one, modulo
//    256. NDEATH has none.
//  - A device is born (DBIRTH) with its first values after it answered, or after an NBIRTH;
//    values come as DDATA after that; DDEATH when it is lost. Nothing goes out while offline.
//  - NCMD with "Node Control/Rebirth" true: NBIRTH again (seq 0, the same bdSeq) and a DBIRTH
//    for every device that has values.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "SparkplugPayload.h"

namespace sparkplug {

inline constexpr const char* kNamespace = "spBv1.0";
inline constexpr const char* kBdSeqMetric = "bdSeq";
inline constexpr const char* kRebirthMetric = "Node Control/Rebirth";

struct Message {
    std::string topic;
    std::string payload;
    int qos = 0;
    bool retain = false;
};

// Why id cannot name a group, an edge node or a device (empty: it can): it must not be empty
// and must not hold '/', '+' or '#'.
std::string IdProblem(std::string_view id);

class EdgeNode {
  public:
    EdgeNode(std::string group, std::string node);

    // Metrics of the node itself, sent in every NBIRTH after bdSeq and the rebirth control.
    void SetNodeMetrics(std::vector<Metric> metrics) { nodeMetrics_ = std::move(metrics); }

    // The will to register with the next connection: NDEATH at QoS 1, not retained, carrying
    // the next bdSeq, which is then the one in force.
    Message WillForNextConnection();
    // The broker accepted the connection made with the latest will: NBIRTH, then a DBIRTH for
    // every device that answers and has values.
    std::vector<Message> Connected(std::uint64_t nowMs);
    // The connection is gone: nothing goes out until the next Connected.
    void ConnectionLost() { online_ = false; }
    bool Online() const { return online_; }

    // The topic the node's commands come on (subscribe before the NBIRTH goes out).
    std::string CommandTopic() const;

    // The device answers again: properties are the metrics of its DBIRTH besides its values
    // (firmware text, settings). Its DBIRTH goes out with its next values.
    void DeviceFound(const std::string& device, std::vector<Metric> properties);
    // Values of a device: its DBIRTH when it has not been born on this connection since it
    // answered, else DDATA. Nothing while offline.
    std::vector<Message> DeviceValues(const std::string& device, std::vector<Metric> values,
                                      std::uint64_t nowMs);
    // The device is lost: DDEATH when it had been born on this connection.
    std::vector<Message> DeviceLost(const std::string& device, std::uint64_t nowMs);

    // A message on a subscribed topic: a rebirth request gives NBIRTH and the DBIRTHs; anything
    // else (other topics, other metrics, bytes that are no payload) nothing.
    std::vector<Message> Command(std::string_view topic, std::string_view payload,
                                 std::uint64_t nowMs);

    // The clean end: NDEATH at QoS 1 with the bdSeq of the will in force, to publish before the
    // disconnect (which makes the broker drop the will).
    Message Death(std::uint64_t nowMs) const;

    std::uint8_t BdSeq() const { return bdSeq_; }

  private:
    struct Device {
        std::vector<Metric> properties;
        std::vector<Metric> values;  // the latest; empty until the first
        bool answering = false;
        bool born = false;  // DBIRTH published on this connection since it answered
    };

    std::string Topic(const char* type) const;
    std::string DeviceTopic(const char* type, const std::string& device) const;
    std::uint64_t NextSeq();
    void Births(std::uint64_t nowMs, std::vector<Message>& out);
    Message DeviceBirth(const std::string& name, Device& device, std::uint64_t nowMs);

    std::string group_;
    std::string node_;
    std::vector<Metric> nodeMetrics_;
    std::map<std::string, Device> devices_;
    std::uint8_t bdSeq_ = 0;
    bool willMade_ = false;
    bool online_ = false;
    std::uint8_t seq_ = 0;  // the next message's
};

}  // namespace sparkplug
