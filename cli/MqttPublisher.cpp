#include "MqttPublisher.h"

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
const std::string kUnanswered = "the connection ended with no TLS answer to the TLS greeting";

bool LibraryReady() {
    static const bool ready = mosquitto_lib_init() == MOSQ_ERR_SUCCESS;
    return ready;
}

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

// A refusal of the connection that the next try would get again: the broker does not take
// these credentials, this client id or what the will asks for. Server unavailable or busy, a
// quota or a rate, a malformed packet: tried again.
bool ConfigurationRefusal(bool mqtt5, int rc) {
    if (!mqtt5) {
        return rc == CONNACK_REFUSED_PROTOCOL_VERSION ||
               rc == CONNACK_REFUSED_IDENTIFIER_REJECTED ||
               rc == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || rc == CONNACK_REFUSED_NOT_AUTHORIZED;
    }
    switch (rc) {
        case MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION:
        case MQTT_RC_CLIENTID_NOT_VALID:
        case MQTT_RC_BAD_USERNAME_OR_PASSWORD:
        case MQTT_RC_NOT_AUTHORIZED:
        case MQTT_RC_BANNED:
        case MQTT_RC_BAD_AUTHENTICATION_METHOD:
        case MQTT_RC_TOPIC_NAME_INVALID:
        case MQTT_RC_PACKET_TOO_LARGE:
        case MQTT_RC_PAYLOAD_FORMAT_INVALID:
        case MQTT_RC_RETAIN_NOT_SUPPORTED:
        case MQTT_RC_QOS_NOT_SUPPORTED:
        case MQTT_RC_USE_ANOTHER_SERVER:
        case MQTT_RC_SERVER_MOVED:
            return true;
        default:
            return false;
    }
}

// The broker's answer in words: the MQTT 5 reason, or the 3.1.1 return code's text.
std::string RefusalText(bool mqtt5, int rc) {
    if (mqtt5)
        return std::string(mosquitto_reason_string(rc)) + " (reason code " + std::to_string(rc) +
               ")";
    return mosquitto_connack_string(rc);
}

// Every certificate in a PEM file; 0 when it holds none (or cannot be opened).
int CountCertificates(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return 0;
    int count = 0;
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        X509_free(cert);
        ++count;
    }
    std::fclose(file);
    ERR_clear_error();
    return count;
}

// A key protected by a passphrase cannot be opened unattended: no prompt, it fails to load.
int NoPassphrase(char*, int, int, void*) {
    return 0;
}

// Loads the client certificate and key into context; empty, or what is wrong.
std::string UseClientCertificate(SSL_CTX* context, const MqttSettings& settings) {
    if (SSL_CTX_use_certificate_chain_file(context, settings.certFile.c_str()) != 1) {
        ERR_clear_error();
        return settings.certFile + ": holds no certificate (PEM) to show the broker";
    }
    std::FILE* file = std::fopen(settings.keyFile.c_str(), "r");
    EVP_PKEY* key = file ? PEM_read_PrivateKey(file, nullptr, &NoPassphrase, nullptr) : nullptr;
    if (file) std::fclose(file);
    if (!key) {
        ERR_clear_error();
        return settings.keyFile +
               ": holds no private key (PEM) that can be read without a passphrase";
    }
    const bool used = SSL_CTX_use_PrivateKey(context, key) == 1;
    EVP_PKEY_free(key);
    if (!used || SSL_CTX_check_private_key(context) != 1) {
        ERR_clear_error();
        return settings.keyFile + ": is not the key of the certificate in " + settings.certFile;
    }
    return {};
}

}  // namespace

std::string MqttPublisher::CheckTlsFiles(const MqttSettings& settings) {
    if (settings.caFile.empty()) return {};
    if (CountCertificates(settings.caFile) == 0)
        return settings.caFile + ": holds no certificate (PEM) to check the broker against";
    if (settings.certFile.empty()) return {};
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) return "TLS cannot be set up";
    std::string error = UseClientCertificate(context, settings);
    SSL_CTX_free(context);
    return error;
}

MqttPublisher::MqttPublisher(const MqttSettings& settings) : settings_(settings) {
    // Never empty, so there is always a broker to name and try (the command line gives one).
    if (settings_.brokers.empty()) settings_.brokers.push_back({"localhost", 1883});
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
    if (tls_) SSL_CTX_free(tls_);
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
    // MQTT 5, so that the broker says why it refuses a publish (a QoS 1 one).
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_connect_v5_callback_set(mosq_, &MqttPublisher::OnConnect);
    mosquitto_publish_v5_callback_set(mosq_, &MqttPublisher::OnPublish);
    mosquitto_log_callback_set(mosq_, &MqttPublisher::OnLog);
    mosquitto_message_v5_callback_set(mosq_, &MqttPublisher::OnMessage);
    // A fixed will that cannot be set is found now, before anything is tried (one that changes
    // is made for each connection).
    if (!nextWill && !SetWill(error)) return false;
    int rc = MOSQ_ERR_SUCCESS;
    if (!settings_.username.empty()) {
        rc = mosquitto_username_pw_set(mosq_, settings_.username.c_str(),
                                       settings_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "the user name cannot be used: " + ErrorText(rc);
            return false;
        }
    }
    if (!settings_.caFile.empty() && !SetUpTls(error)) return false;
    housekeeping_.start();
    Attempt();
    return true;
}

bool MqttPublisher::Publish(const std::string& topic, const std::string& payload, int qos,
                            bool retain) {
    // The bound is for the stream of values: the few retained state messages always go.
    if (!mosq_ || finishing_ || !fault_.empty() || (!retain && Pending() >= kMaxPending))
        return false;
    if (qos == 0 && !connected_) return false;
    int mid = 0;
    const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), qos, retain);
    // At QoS 1 the client keeps a message it could not send yet and sends it after the next
    // connection.
    const bool accepted = rc == MOSQ_ERR_SUCCESS || (qos == 1 && rc == MOSQ_ERR_NO_CONN);
    if (accepted && qos == 1) unacknowledged_.emplace(mid, topic);
    if (accepted && qos == 0) ++pending0_;
    AfterCall(rc);
    return accepted;
}

bool MqttPublisher::Subscribe(const std::string& filter, int qos) {
    if (!mosq_ || !connected_ || finishing_) return false;
    const int rc = mosquitto_subscribe(mosq_, nullptr, filter.c_str(), qos);
    AfterCall(rc);
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttPublisher::SetWill(std::string& error) {
    const MqttWill will = nextWill ? nextWill() : settings_.will;
    if (will.topic.empty()) {
        mosquitto_will_clear(mosq_);
        return true;
    }
    const int rc =
        mosquitto_will_set(mosq_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                           will.payload.data(), will.qos, will.retain);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = "the last will cannot be set: " + ErrorText(rc);
        return false;
    }
    return true;
}

bool MqttPublisher::Finish(const std::string& topic, const std::string& payload, double timeout,
                           bool retain) {
    retry_.stop();
    connectDeadline_.stop();
    if (!connected_) {
        finishing_ = true;
        return false;
    }
    const bool handed = Publish(topic, payload, 1, retain);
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

void MqttPublisher::OnConnect(mosquitto*, void* self, int rc, int, const mosquitto_property*) {
    auto* p = static_cast<MqttPublisher*>(self);
    if (rc != 0) {
        // The library closes the connection behind this answer; the loss reports it.
        if (p->mqtt5_ && rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION) {
            p->downgrade_ = true;
        } else if (ConfigurationRefusal(p->mqtt5_, rc)) {
            p->fault_ = "refused: " + RefusalText(p->mqtt5_, rc);
        } else {
            p->refusal_ = "refused: " + RefusalText(p->mqtt5_, rc);
        }
        return;
    }
    p->connected_ = true;
    p->firstRoundOver_ = true;
    p->connectDeadline_.stop();
    p->retry_.stop();
    p->retryDelay_.Reset();
    p->failedInRound_ = 0;
    if (p->lostBefore_) {
        p->lostBefore_ = false;
        CliError(p->Name() +
                 (p->current_ == p->lastConnected_ ? ": connected again" : ": connected"));
    }
    p->lastConnected_ = p->current_;
    if (p->onConnected) p->onConnected();
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid, int reason,
                              const mosquitto_property*) {
    // QoS 1: the broker has acknowledged the message. (For QoS 0 it was written to the socket;
    // those are counted by what is still queued for it, see AfterCall.) Under MQTT 5 the
    // acknowledgement carries a reason: 0x80 and above, the broker did not take the message
    // (its access list forbids the topic, a quota): nothing this client sends will change that.
    auto* p = static_cast<MqttPublisher*>(self);
    const auto message = p->unacknowledged_.find(mid);
    if (reason >= 0x80 && p->fault_.empty()) {
        const std::string topic = message != p->unacknowledged_.end() ? message->second : "?";
        p->fault_ = "refused the message to " + topic + ": " + RefusalText(true, reason);
    }
    if (message != p->unacknowledged_.end()) p->unacknowledged_.erase(message);
}

void MqttPublisher::OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                              const mosquitto_property*) {
    auto* p = static_cast<MqttPublisher*>(self);
    if (!p->onMessage || !message || !message->topic) return;
    const char* bytes = static_cast<const char*>(message->payload);
    p->onMessage(
        message->topic,
        bytes ? std::string(bytes, static_cast<std::size_t>(message->payloadlen)) : std::string());
}

int MqttPublisher::OnVerify(int ok, x509_store_ctx_st* store) {
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* p =
        ssl ? static_cast<MqttPublisher*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
    if (!ok && p && p->verifyError_ == 0) p->verifyError_ = X509_STORE_CTX_get_error(store);
    return ok;
}

void MqttPublisher::OnTlsMessage(int written, int, int type, const void* data, std::size_t length,
                                 ssl_st*, void* self) {
    auto* p = static_cast<MqttPublisher*>(self);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (type == SSL3_RT_HANDSHAKE && length > 0) {
        if (written) {
            p->helloSent_ = true;
        } else {
            p->tlsAnswer_ = true;
            if (bytes[0] == SSL3_MT_CERTIFICATE_REQUEST) p->certificateAsked_ = true;
        }
    }
    if (!written && type == SSL3_RT_ALERT && length >= 2 && bytes[0] == SSL3_AL_FATAL &&
        p->alert_ < 0)
        p->alert_ = bytes[1];
}

void MqttPublisher::OnLog(mosquitto*, void* self, int, const char* text) {
    // The client reports the TLS library's errors only here, as "OpenSSL Error[N]:
    // error:0A000126:SSL routines::unexpected eof while reading". Bytes that are no TLS record
    // in answer to the greeting come from a server that does not speak TLS on this port; so does
    // an end of the connection, unless an overloaded broker closed it (told apart by the next
    // try).
    constexpr const char* kHead = "OpenSSL Error[";
    const char* code = std::strstr(text, "error:");
    if (std::strncmp(text, kHead, std::strlen(kHead)) != 0 || !code) return;
    const unsigned long error = std::strtoul(code + 6, nullptr, 16);
    if (ERR_GET_LIB(error) != ERR_LIB_SSL) return;
    auto* p = static_cast<MqttPublisher*>(self);
    switch (ERR_GET_REASON(error)) {
        case SSL_R_UNEXPECTED_EOF_WHILE_READING:
            p->endedUnanswered_ = true;
            break;
        case SSL_R_WRONG_VERSION_NUMBER:
        case SSL_R_PACKET_LENGTH_TOO_LONG:
        case SSL_R_HTTP_REQUEST:
            p->notTls_ = true;
            break;
        default:
            break;
    }
}

bool MqttPublisher::SetUpTls(std::string& error) {
    error = CheckTlsFiles(settings_);
    if (!error.empty()) return false;
    tls_ = SSL_CTX_new(TLS_client_method());
    if (!tls_) {
        error = "TLS cannot be set up";
        return false;
    }
    SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION);
    if (SSL_CTX_load_verify_locations(tls_, settings_.caFile.c_str(), nullptr) != 1) {
        ERR_clear_error();
        error = settings_.caFile + ": holds no certificate (PEM) to check the broker against";
        return false;
    }
    if (!settings_.certFile.empty()) {
        error = UseClientCertificate(tls_, settings_);
        if (!error.empty()) return false;
    }
    X509_VERIFY_PARAM_set_hostflags(SSL_CTX_get0_param(tls_), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_CTX_set_app_data(tls_, this);
    SSL_CTX_set_verify(tls_, SSL_VERIFY_PEER, &MqttPublisher::OnVerify);
    SSL_CTX_set_msg_callback(tls_, &MqttPublisher::OnTlsMessage);
    SSL_CTX_set_msg_callback_arg(tls_, this);
    // The client takes a reference of its own, and uses the context as it is.
    mosquitto_int_option(mosq_, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
    const int rc = mosquitto_void_option(mosq_, MOSQ_OPT_SSL_CTX, tls_);
    if (rc != MOSQ_ERR_SUCCESS) {
        error = "TLS cannot be used: " + ErrorText(rc);
        return false;
    }
    return true;
}

void MqttPublisher::CheckBrokerName() {
    // The broker's certificate must be made out to the name (or address) it was reached by. The
    // client makes each connection's TLS session from the context, so this holds for the next.
    X509_VERIFY_PARAM* check = SSL_CTX_get0_param(tls_);
    const std::string& host = Broker().host;
    unsigned char address[16];
    const bool literal = inet_pton(AF_INET, host.c_str(), address) == 1 ||
                         inet_pton(AF_INET6, host.c_str(), address) == 1;
    X509_VERIFY_PARAM_set1_host(check, nullptr, 0);
    X509_VERIFY_PARAM_set1_ip(check, nullptr, 0);
    if (literal) {
        X509_VERIFY_PARAM_set1_ip_asc(check, host.c_str());
    } else {
        X509_VERIFY_PARAM_set1_host(check, host.c_str(), 0);
    }
}

std::string MqttPublisher::TlsFault() const {
    if (!tls_) return {};
    if (verifyError_ == X509_V_ERR_HOSTNAME_MISMATCH ||
        verifyError_ == X509_V_ERR_IP_ADDRESS_MISMATCH)
        return "its certificate is not made out to " + Broker().host + " (name mismatch)";
    if (verifyError_ != 0)
        return "its certificate is not trusted by " + settings_.caFile + " (" +
               X509_verify_cert_error_string(verifyError_) + ")";
    // A broker that asked for a client certificate and got none ends the connection, its
    // alert saying why; the alert may be lost when the client's next write meets the closed
    // connection first.
    if (settings_.certFile.empty() &&
        (alert_ == TLS13_AD_CERTIFICATE_REQUIRED || certificateAsked_))
        return "it asks for a client certificate (--tls-cert, --tls-key)";
    if (alert_ >= 0) {
        const std::string why = SSL_alert_desc_string_long(alert_);
        return certificateAsked_
                   ? "it refused the client certificate in " + settings_.certFile + " (" + why + ")"
                   : "it refused the TLS connection (" + why + ")";
    }
    // The greeting went out and what came back was no TLS, or twice in a row the end of the
    // connection.
    if (helloSent_ && !tlsAnswer_ && (notTls_ || (endedUnanswered_ && unansweredBefore_)))
        return "not a TLS server (no TLS answer to the TLS greeting; is this its plain MQTT "
               "port?)";
    return {};
}

void MqttPublisher::Refused(const std::string& reason) {
    fault_ = reason;
    firstRoundOver_ = true;
    connected_ = false;
    retry_.stop();
    connectDeadline_.stop();
    housekeeping_.stop();
    DropSocket();
    CliError(Name() + ": " + reason + "; a fault of the configuration: not tried again");
}

void MqttPublisher::Attempt() {
    retired_.clear();  // called by a timer: none of their signals is being handled
    if (finishing_ || !fault_.empty()) return;
    refusal_.clear();
    unansweredBefore_ = Unanswered();
    verifyError_ = 0;
    notTls_ = false;
    endedUnanswered_ = false;
    helloSent_ = false;
    tlsAnswer_ = false;
    alert_ = -1;
    certificateAsked_ = false;
    if (downgrade_) {
        downgrade_ = false;
        mqtt5_ = false;
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    }
    // The will in force is set again for every connection: one that changes (Sparkplug's
    // bdSeq) must be the one this connection registers.
    if (std::string error; !SetWill(error)) {
        Refused(error);
        return;
    }
    if (tls_) CheckBrokerName();
    const int rc =
        mosquitto_connect_async(mosq_, Broker().host.c_str(), Broker().port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        // A broker on loopback may have answered (and refused) within the call.
        if (const std::string tls = TlsFault(); !tls.empty()) {
            Refused(tls);
        } else {
            Lost("cannot connect: " + (Unanswered() ? kUnanswered : ErrorText(rc)));
        }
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
    if (!fault_.empty() && socket_ >= 0 && !finishing_) {
        // Reported once, at a point outside the library's own callbacks.
        Refused(fault_);
        return;
    }
    const int socket = mosquitto_socket(mosq_);
    if (socket < 0) {
        const bool wasOpen = socket_ >= 0;
        DropSocket();
        if (!wasOpen || finishing_) return;
        if (!fault_.empty()) {
            Refused(fault_);
        } else if (const std::string tls = connected_ ? std::string() : TlsFault(); !tls.empty()) {
            Refused(tls);
        } else if (downgrade_) {
            // Not a failure: the same broker at once, in the protocol it speaks.
            connected_ = false;
            CliError(Name() + ": speaks no MQTT 5; MQTT 3.1.1 from now on");
            retry_.start(0);
        } else {
            Lost(!refusal_.empty()                                    ? refusal_
                 : Unanswered()                                       ? kUnanswered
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
    const std::size_t count = settings_.brokers.size();
    if (count < 2) {
        firstRoundOver_ = true;
        const int delay = retryDelay_.Take();
        CliError(Name() + ": " + reason + "; next try in " + std::to_string(delay) + " s");
        retry_.start(delay * 1000);
        return;
    }
    // The next broker at once, until each has failed once since the last accepted connection;
    // then the back-off before the next round.
    const std::string lost = Name();
    current_ = (current_ + 1) % count;
    int delay = 0;
    if (++failedInRound_ >= count) {
        failedInRound_ = 0;
        firstRoundOver_ = true;
        delay = retryDelay_.Take();
    }
    CliError(lost + ": " + reason + "; next try: " + Name() +
             (delay == 0 ? " at once" : " in " + std::to_string(delay) + " s"));
    retry_.start(delay * 1000);
}

std::string MqttPublisher::Name() const {
    return "broker " + Broker().host + ":" + std::to_string(Broker().port);
}
