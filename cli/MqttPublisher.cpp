#include "MqttPublisher.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

#include "Clock.h"
#include "Wait.h"

namespace {

// Seconds of silence after which the client pings the broker (and the broker, after one and a
// half times that, gives up on a client that went away without a word and publishes its will).
constexpr int kKeepAliveSeconds = 10;
// An attempt that the broker has not accepted within this long counts as failed.
constexpr int kConnectDeadlineMs = 10000;
constexpr int kHousekeepingMs = 1000;

bool LibraryReady() {
    static const bool ready = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
    return ready;
}

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings) : settings_(settings) {
    housekeeping_.setInterval(kHousekeepingMs);
    QObject::connect(&housekeeping_, &QTimer::timeout, [this] {
        if (socket_ >= 0) AfterCall(mosquitto_loop_misc(mosq_));
    });
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, [this] { Attempt(); });
    connectDeadline_.setSingleShot(true);
    connectDeadline_.setInterval(kConnectDeadlineMs);
    QObject::connect(&connectDeadline_, &QTimer::timeout, [this] {
        Lost("no answer within " + std::to_string(kConnectDeadlineMs / 1000) + " s");
    });
}

MqttPublisher::~MqttPublisher() {
    // No signal of theirs is being handled now: they can go at once.
    readable_.reset();
    writable_.reset();
    retired_.clear();
    if (mosq_) mosquitto_destroy(mosq_);
}

bool MqttPublisher::Start(std::string& error) {
    if (!LibraryReady()) {
        error = "the MQTT library cannot be initialised";
        return false;
    }
    mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
    if (!mosq_) {
        error = "the MQTT client cannot be made (client id '" + settings_.clientId + "')";
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, &MqttPublisher::OnConnect);
    mosquitto_publish_callback_set(mosq_, &MqttPublisher::OnPublish);
    int rc = MOSQ_ERR_SUCCESS;
    if (!settings_.willTopic.empty()) {
        rc = mosquitto_will_set(mosq_, settings_.willTopic.c_str(),
                                static_cast<int>(settings_.willPayload.size()),
                                settings_.willPayload.data(), 1, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the last will cannot be set: " + ErrorText(rc);
            return false;
        }
    }
    if (!settings_.username.empty()) {
        rc = mosquitto_username_pw_set(mosq_, settings_.username.c_str(),
                                       settings_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the user name cannot be used: " + ErrorText(rc);
            return false;
        }
    }
    if (!settings_.caFile.empty()) {
        rc = mosquitto_tls_set(mosq_, settings_.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = settings_.caFile + ": cannot be used as the CA for TLS";
            return false;
        }
    }
    housekeeping_.start();
    Attempt();
    return true;
}

bool MqttPublisher::Publish(const std::string& topic, const std::string& payload, int qos,
                            bool retain) {
    // The bound is for the stream of values: the few retained state messages always go.
    if (!mosq_ || finishing_ || (!retain && Pending() >= kMaxPending)) return false;
    if (qos == 0 && !connected_) return false;
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), qos, retain);
    // At QoS 1 the client keeps a message it could not send yet and sends it after the next
    // connection.
    const bool accepted = rc == MOSQ_ERR_SUCCESS || (qos == 1 && rc == MOSQ_ERR_NO_CONN);
    if (accepted && qos == 1) unacknowledged_.insert(mid);
    if (accepted && qos == 0) ++pending0_;
    AfterCall(rc);
    return accepted;
}

bool MqttPublisher::Finish(const std::string& topic, const std::string& payload, double timeout) {
    retry_.stop();
    connectDeadline_.stop();
    if (!connected_) {
        finishing_ = true;
        return false;
    }
    const bool handed = Publish(topic, payload, 1, true);
    finishing_ = true;
    const double deadline = Timer() + timeout;
    while (handed && connected_ && Pending() > 0 && Timer() < deadline)
        WaitForEventsUntil(deadline);
    const bool delivered = handed && Pending() == 0;
    // DISCONNECT goes out at once; the broker then closes its side (bounded wait).
    if (mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS) {
        AfterCall(MOSQ_ERR_SUCCESS);
        const double closeDeadline = Timer() + 1.0;
        while (socket_ >= 0 && Timer() < closeDeadline)
            WaitForEventsUntil(closeDeadline);
    }
    DropSocket();
    return delivered;
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<MqttPublisher*>(self);
    if (rc != 0) {
        // The library closes the connection behind this answer; the loss reports it.
        p->refusal_ = std::string("refused: ") + mosquitto_connack_string(rc);
        return;
    }
    p->connected_ = true;
    p->connectDeadline_.stop();
    p->retry_.stop();
    p->retryDelay_.Reset();
    if (p->lostBefore_) {
        p->lostBefore_ = false;
        CliError(p->Name() + ": connected again");
    }
    if (p->onConnected) p->onConnected();
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    // QoS 1: the broker has acknowledged the message. (For QoS 0 it was written to the socket;
    // those are counted by what is still queued for it, see AfterCall.)
    static_cast<MqttPublisher*>(self)->unacknowledged_.erase(mid);
}

void MqttPublisher::Attempt() {
    retired_.clear();  // called by a timer: none of their signals is being handled
    if (finishing_) return;
    refusal_.clear();
    const int rc = started_ ? mosquitto_reconnect_async(mosq_)
                            : mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port,
                                                      kKeepAliveSeconds);
    started_ = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost("cannot connect: " + ErrorText(rc));
        return;
    }
    connectDeadline_.start();
    AfterCall(MOSQ_ERR_SUCCESS);
}

void MqttPublisher::WatchSocket() {
    DropSocket();
    socket_ = mosquitto_socket(mosq_);
    if (socket_ < 0) return;
    readable_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    QObject::connect(readable_.get(), &QSocketNotifier::activated,
                     [this] { AfterCall(mosquitto_loop_read(mosq_, 1)); });
    writable_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Write);
    QObject::connect(writable_.get(), &QSocketNotifier::activated,
                     [this] { AfterCall(mosquitto_loop_write(mosq_, 1)); });
}

void MqttPublisher::DropSocket() {
    // Off at once: the library may have closed the socket already, and the next socket the
    // process opens (the sensor's, or the broker's next one) may get its number. They are
    // deleted at the next attempt, outside their own signal, which may be running now.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&readable_, &writable_}) {
        if (!*notifier) continue;
        (*notifier)->setEnabled(false);
        retired_.push_back(std::move(*notifier));
    }
    socket_ = -1;
}

void MqttPublisher::AfterCall(int rc) {
    const int socket = mosquitto_socket(mosq_);
    if (socket < 0) {
        const bool wasOpen = socket_ >= 0;
        DropSocket();
        if (wasOpen && !finishing_) {
            Lost(!refusal_.empty()                                    ? refusal_
                 : rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_CONN_LOST ? "the connection was lost"
                                                                      : ErrorText(rc));
        }
        return;
    }
    if (socket != socket_) WatchSocket();
    const bool wantWrite = mosquitto_want_write(mosq_);
    // Nothing left to write: every QoS 0 message handed over is on its way.
    if (!wantWrite) pending0_ = 0;
    writable_->setEnabled(wantWrite);
}

void MqttPublisher::Lost(const std::string& reason) {
    connected_ = false;
    connectDeadline_.stop();
    DropSocket();
    discarded_ += static_cast<std::uint64_t>(pending0_);
    pending0_ = 0;
    if (finishing_) return;
    lostBefore_ = true;
    const int delay = retryDelay_.Take();
    CliError(Name() + ": " + reason + "; next try in " + std::to_string(delay) + " s");
    retry_.start(delay * 1000);
}

std::string MqttPublisher::Name() const {
    return "broker " + settings_.host + ":" + std::to_string(settings_.port);
}
