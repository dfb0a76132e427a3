/*
 * Binds a sparkplug EdgeNode to an MQTT client. The constructor installs the client's will,
 * connection and message hooks, and each hook passes events to the node and publishes the messages
 * it returns. Sensor events (found, frame, lost) also go to the node. Frame and SensorLost first
 * check whether the client dropped the connection without the node knowing. Finish passes the
 * node's death message to the client's clean end.
 */
#include "SparkplugEdge.h"

#include <QDateTime>

// Timestamps messages that are not tied to a frame's own read time; the signed Qt value is cast to
// the unsigned type the node takes.
std::uint64_t NowMs() {
    return static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

SparkplugEdge::SparkplugEdge(MqttPublisher& broker, const std::string& group,
                             const std::string& node)
    : broker_(broker), node_(group, node) {
    node_.SetNodeMetrics({sparkplug::Metric::String("Properties/Program", "kolvex-cli"),
                          sparkplug::Metric::String("Properties/Version", KOLVEX_VERSION)});
    // Runs before each connection attempt: the node is told the previous connection is lost first,
    // so the will it hands out belongs to the new connection.
    broker_.nextWill = [this] {
        // A connection is about to be made: the one before is gone.
        node_.ConnectionLost();
        const sparkplug::Message death = node_.WillForNextConnection();
        return MqttWill{death.topic, death.payload, death.qos, death.retain};
    };
    broker_.onConnected = [this] {
        // Commands can come from the moment the node is born.
        broker_.Subscribe(node_.CommandTopic(), 1);
        for (const sparkplug::Message& message : node_.Connected(NowMs()))
            Send(message);
    };
    broker_.onMessage = [this](const std::string& topic, const std::string& payload) {
        for (const sparkplug::Message& message : node_.Command(topic, payload, NowMs()))
            Send(message);
    };
}

void SparkplugEdge::FollowConnection() {
    // The node is only told while it counts itself online.
    if (node_.Online() && !broker_.Connected()) node_.ConnectionLost();
}

bool SparkplugEdge::Send(const sparkplug::Message& message) {
    return broker_.Publish(message.topic, message.payload, message.qos, message.retain);
}

void SparkplugEdge::SensorFound(const std::string& device, const sparkplug::SensorFacts& facts) {
    node_.DeviceFound(device, sparkplug::SensorProperties(facts));
}

bool SparkplugEdge::Frame(const std::string& device, const DataFrame& frame,
                          std::int64_t msSinceEpoch) {
    FollowConnection();
    bool handed = true;
    const std::vector<sparkplug::Message> messages = node_.DeviceValues(
        device, sparkplug::SensorValues(frame), static_cast<std::uint64_t>(msSinceEpoch));
    // Send is evaluated before the &&, so every message is still tried after one fails.
    for (const sparkplug::Message& message : messages)
        handed = Send(message) && handed;
    // An empty message list also gives false.
    return !messages.empty() && handed;
}

void SparkplugEdge::SensorLost(const std::string& device) {
    FollowConnection();
    for (const sparkplug::Message& message : node_.DeviceLost(device, NowMs()))
        Send(message);
}

bool SparkplugEdge::Finish(double timeout) {
    const sparkplug::Message death = node_.Death(NowMs());
    // The death goes through Finish, not Send, so the client can wait up to timeout for its
    // acknowledgement before disconnecting.
    return broker_.Finish(death.topic, death.payload, timeout, death.retain);
}
