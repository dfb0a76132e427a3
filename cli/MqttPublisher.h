#pragma once
// A publishing MQTT client (libmosquitto) driven by the Qt event loop: its socket sits under
// socket notifiers and a timer keeps the connection alive, so no second thread runs and the
// link's waits serve it as they serve the sensor. It connects by itself and, after every loss,
// tries again 1 s later, backing off to 10 s. A broker that answers but will not have this client
// (credentials, certificates, a publish its access list forbids) is a fault of the configuration:
// it is reported once and not tried again. Given several brokers (for availability), a lost
// connection is followed by a try at the next one at once; after a whole round without success
// the back-off applies.

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CliCommon.h"

struct mosquitto;
struct mqtt5__property;
struct ssl_ctx_st;
struct ssl_st;
struct x509_store_ctx_st;

struct MqttBrokerAddress {
    std::string host;
    int port = 1883;
};

// The last will registered with a connection.
struct MqttWill {
    std::string topic;  // empty: no last will
    std::string payload;
    int qos = 1;
    bool retain = true;
};

struct MqttSettings {
    std::vector<MqttBrokerAddress> brokers;  // tried in this order, round and round; not empty
    std::string clientId;
    std::string username;  // empty: connect without one
    std::string password;
    std::string caFile;    // empty: plain TCP; otherwise TLS, the broker checked against this CA
    std::string certFile;  // with keyFile: the client certificate shown to the broker (TLS only)
    std::string keyFile;
    MqttWill will;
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

    // Sets the client up and starts the first connection; a broker that cannot be reached is
    // tried again later. false, with error set, when the
    // settings cannot be used (a CA file that holds no certificate, a client certificate
    // without its key, an id the library refuses).
    bool Start(std::string& error);

    // Checks the TLS files before anything is started: the CA file must hold a certificate,
    // the client certificate and key must load and belong together. An empty text when they
    // can be used, otherwise what is wrong ("FILE: ...").
    static std::string CheckTlsFiles(const MqttSettings& settings);

    // Set once the broker refused this client for a reason that another try cannot mend (the
    // reason, already reported); nothing is tried again after it.
    const std::string& Fault() const { return fault_; }

    // True while the broker has accepted the connection.
    bool Connected() const { return connected_; }
    // True once the first connection was accepted, or every broker failed once (or refused
    // the configuration): from then on, what is published while no broker is connected is
    // away, not on its way.
    bool FirstRoundOver() const { return firstRoundOver_; }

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
    // When set, gives the last will for each connection just before it is made (one that
    // changes from connection to connection); otherwise the settings' will is used.
    std::function<MqttWill()> nextWill;
    // Called for every message that comes on a subscribed topic, inside the event loop.
    std::function<void(const std::string& topic, const std::string& payload)> onMessage;

    // Subscribes to filter on the current connection (a new connection needs it again, from
    // onConnected). false when not connected or the client refused it.
    bool Subscribe(const std::string& filter, int qos);

    // The clean end: publishes a last message at QoS 1 (retained unless told), waits up to
    // timeout seconds until the broker has acknowledged it and everything before it, then
    // disconnects, so the broker drops the last will. Nothing is retried after it. false when
    // the broker did not get the message (not connected, or no acknowledgement in time).
    bool Finish(const std::string& topic, const std::string& payload, double timeout,
                bool retain = true);

    // "broker HOST:PORT" of the broker connected or tried now, for messages.
    std::string Name() const;

  private:
    static void OnConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property*);
    static void OnPublish(mosquitto*, void* self, int mid, int reason, const mqtt5__property*);
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* message,
                          const mqtt5__property*);
    static void OnLog(mosquitto*, void* self, int level, const char* text);
    static int OnVerify(int ok, x509_store_ctx_st* store);
    static void OnTlsMessage(int written, int version, int type, const void* data,
                             std::size_t length, ssl_st* ssl, void* self);

    // The TLS context: the CA, the client certificate, the broker's name checked, and what
    // the handshake saw recorded for the message when it fails.
    bool SetUpTls(std::string& error);
    // Why the last TLS handshake failed when another try cannot mend it; empty otherwise.
    std::string TlsFault() const;
    // Reports a fault of the configuration and stops trying.
    void Refused(const std::string& reason);

    const MqttBrokerAddress& Broker() const { return settings_.brokers[current_]; }
    // The broker's certificate is checked against the name (or address) of the broker tried.
    void CheckBrokerName();
    // Registers the will for the connection about to be made.
    bool SetWill(std::string& error);

    void Attempt();
    void WatchSocket();
    void DropSocket();
    // After every call into the library: a closed socket is a lost connection (unless the
    // end is under way), and the write notifier follows what the client has to send.
    void AfterCall(int rc);
    void Lost(const std::string& reason);

    MqttSettings settings_;
    mosquitto* mosq_ = nullptr;
    std::size_t current_ = 0;        // the broker connected or tried now
    std::size_t failedInRound_ = 0;  // brokers that failed since the last accepted connection
    std::size_t lastConnected_ = 0;  // the broker of the last accepted connection
    bool connected_ = false;
    bool firstRoundOver_ = false;
    bool finishing_ = false;
    bool lostBefore_ = false;  // a loss was reported: say when the broker is back
    std::string refusal_;      // the broker's answer when it refused the connection
    std::string fault_;        // set when the configuration cannot work (reported)
    bool mqtt5_ = true;        // MQTT 5 until a broker says it does not speak it
    bool downgrade_ = false;   // the broker refused MQTT 5: the next try at once with 3.1.1
    ssl_ctx_st* tls_ = nullptr;
    // What the TLS handshake of the current attempt saw.
    long verifyError_ = 0;           // the first certificate check that failed (X509_V_ERR_...)
    bool helloSent_ = false;         // the greeting went out
    bool tlsAnswer_ = false;         // the broker answered with a TLS handshake message
    int alert_ = -1;                 // a fatal alert the broker sent, its description
    bool certificateAsked_ = false;  // the broker asked for a client certificate
    bool notTls_ = false;            // the answer to the greeting was no TLS
    bool endedUnanswered_ = false;   // the connection ended before a TLS answer
    bool unansweredBefore_ = false;  // and so did the one of the attempt before
    bool Unanswered() const { return helloSent_ && !tlsAnswer_ && endedUnanswered_; }
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::vector<std::unique_ptr<QSocketNotifier>> retired_;  // disabled, deleted at a safe point
    QTimer housekeeping_;     // keep-alive pings and retries of unacknowledged messages
    QTimer retry_;            // the next connection attempt
    QTimer connectDeadline_;  // no acceptance in time: the attempt counts as failed
    RetryDelay retryDelay_;
    int pending0_ = 0;  // QoS 0 messages still queued for the socket
    std::unordered_map<int, std::string> unacknowledged_;  // QoS 1 message ids: their topics
    std::uint64_t discarded_ = 0;
};
