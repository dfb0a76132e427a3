#pragma once
// A publishing MQTT client (libmosquitto) driven by the Qt event loop: its socket sits under
// socket notifiers and a timer keeps the connection alive, so no second thread runs and the
// link's waits serve it as they serve the sensor. It connects by itself and, after every loss,
// tries again 1 s later, backing off to 10 s.

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "CliCommon.h"

struct mosquitto;

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::string username;  // empty: connect without one
    std::string password;
    std::string caFile;     // empty: plain TCP; otherwise TLS, the broker checked against this CA
    std::string willTopic;  // empty: no last will
    std::string willPayload;
};

class MqttPublisher {
  public:
    // Messages handed over and not yet delivered at most; more are refused (dropped), so a
    // broker that is away or slow never makes the watcher grow without bound. Retained
    // messages (the few that say the state) are taken in any case.
    static constexpr int kMaxPending = 10000;

    explicit MqttPublisher(const MqttSettings& settings);
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sets the client up (last will retained at QoS 1) and starts the first connection; a
    // broker that cannot be reached is tried again later. false, with error set, when the
    // settings cannot be used (a CA file TLS cannot load, an id the library refuses).
    bool Start(std::string& error);

    // True while the broker has accepted the connection.
    bool Connected() const { return connected_; }

    // Hands one message to the client. QoS 0 goes out only while connected; QoS 1 is kept
    // while the broker is away and sent when it is back. false: dropped (QoS 0 with no
    // connection, or a message not retained while kMaxPending messages wait).
    bool Publish(const std::string& topic, const std::string& payload, int qos, bool retain);

    // Messages handed over and not delivered yet: QoS 0 until written to the socket, QoS 1
    // until the broker acknowledged them.
    int Pending() const { return pending0_ + static_cast<int>(unacknowledged_.size()); }

    // QoS 0 messages that had been handed over but went with a lost connection.
    std::uint64_t Discarded() const { return discarded_; }

    // Called after every connection the broker accepted, inside the event loop.
    std::function<void()> onConnected;

    // The clean end: publishes a last retained message at QoS 1, waits up to timeout seconds
    // until the broker has acknowledged it and everything before it, then disconnects, so the
    // broker drops the last will. Nothing is retried after it. false when the broker did not
    // get the message (not connected, or no acknowledgement in time).
    bool Finish(const std::string& topic, const std::string& payload, double timeout);

    // "broker HOST:PORT", for messages.
    std::string Name() const;

  private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);

    void Attempt();
    void WatchSocket();
    void DropSocket();
    // After every call into the library: a closed socket is a lost connection (unless the
    // end is under way), and the write notifier follows what the client has to send.
    void AfterCall(int rc);
    void Lost(const std::string& reason);

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    bool started_ = false;  // the first connect has been made (later ones reconnect)
    bool connected_ = false;
    bool finishing_ = false;
    bool lostBefore_ = false;  // a loss was reported: say when the broker is back
    std::string refusal_;      // the broker's answer when it refused the connection
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;  // disabled, deleted at a safe point
    QTimer housekeeping_;     // keep-alive pings and retries of unacknowledged messages
    QTimer retry_;            // the next connection attempt
    QTimer connectDeadline_;  // no acceptance in time: the attempt counts as failed
    RetryDelay retryDelay_;
    int pending0_ = 0;                        // QoS 0 messages still queued for the socket
    std::unordered_set<int> unacknowledged_;  // message ids of QoS 1 messages
    std::uint64_t discarded_ = 0;
};
