#pragma once
// The watcher as a Sparkplug B edge node on an MQTT client: each sensor is a device, known by
// its name. The node's rules are the core's (EdgeNode); this binds them to the client: the will
// of every connection, the births after it, the rebirth command, the clean end.

#include <cstdint>
#include <string>

#include "DataFrame.h"
#include "EdgeNode.h"
#include "MqttPublisher.h"
#include "SensorMetrics.h"

class SparkplugEdge {
  public:
    // Takes the client's will, connection and message hooks; call before broker.Start.
    SparkplugEdge(MqttPublisher& broker, const std::string& group, const std::string& node);
    SparkplugEdge(const SparkplugEdge&) = delete;
    SparkplugEdge& operator=(const SparkplugEdge&) = delete;

    // The sensor answers (again): its DBIRTH goes out with its next frame.
    void SensorFound(const std::string& device, const sparkplug::SensorFacts& facts);
    // One frame read at msSinceEpoch: DBIRTH or DDATA. false when it could not be handed to the
    // client (no connection, or the client's bound reached).
    bool Frame(const std::string& device, const DataFrame& frame, std::int64_t msSinceEpoch);
    // The sensor's link is lost: DDEATH.
    void SensorLost(const std::string& device);
    // The clean end: NDEATH, acknowledged (bounded by timeout), then the disconnect.
    bool Finish(double timeout);

  private:
    bool Send(const sparkplug::Message& message);
    // The client lost the connection without the node being told: nothing goes out until the
    // next births.
    void FollowConnection();

    MqttPublisher& broker_;
    sparkplug::EdgeNode node_;
};

// The moment now, ms since 1970 UTC.
std::uint64_t NowMs();
