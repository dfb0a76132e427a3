// watch: the data frames of the GO loop without a window, one JSON object each, to standard
// output or to an MQTT broker, until stopped. A lost sensor link and a lost broker are both
// tried again by themselves, so one watcher per sensor can run unattended for months.

#include <mosquitto.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "Clock.h"
#include "ConnectionSequence.h"
#include "Interrupts.h"
#include "Link.h"
#include "LinkWords.h"
#include "LiveFile.h"
#include "MqttPublisher.h"
#include "Request.h"
#include "Wait.h"

const char* const kWatchHelp =
    "usage: kolvex-cli LINK watch [--interval S] [--count N]\n"
    "           [--mqtt HOST:PORT [--topic PREFIX] [--qos 0|1] [--client-id ID]\n"
    "            [--username U --password-file F] [--tls-ca FILE]]\n"
    "Reads data frames (command 8) as fast as the link allows, or one every S seconds,\n"
    "and writes each as one JSON object with the keys time (UTC), red, green, blue, x,\n"
    "y, int, deltaC, color, group, trigger, temp. Without --mqtt: one object a line on\n"
    "standard output. With --mqtt they go to the broker, under PREFIX (default: kolvex/\n"
    "and the sensor's address with ':' and '/' made '_'):\n"
    "  PREFIX/values  every frame, at QoS 0 (default) or 1\n"
    "  PREFIX/status  retained: online while the sensor answers, sensor-lost while its\n"
    "                 link is down and tried again, offline when the watcher stopped\n"
    "                 (also its last will, published by the broker if it dies)\n"
    "  PREFIX/info    retained: the firmware text, the program version and the number\n"
    "                 of frames dropped so far\n"
    "A lost sensor link or broker is tried again after 1 s, backing off to 10 s. Frames\n"
    "the broker cannot take are dropped and counted: at QoS 0 while it is away, at either\n"
    "QoS when 10000 messages wait (until half of them have gone). --count N stops after\n"
    "N frames. The password is the first line of F. --tls-ca connects with TLS and\n"
    "checks the broker against FILE.\n"
    "Messages on standard error start with the UTC time. Ctrl+C or SIGTERM: status\n"
    "offline, disconnect, exit 0.\n";

namespace {

constexpr const char* kStatusOnline = "online";
constexpr const char* kStatusSensorLost = "sensor-lost";
constexpr const char* kStatusOffline = "offline";
// How long a clean stop waits for the broker to acknowledge what was published.
constexpr double kFinishSeconds = 3.0;

struct WatchOptions {
    double interval = 0.0;  // 0: as fast as the link allows
    long count = 0;         // 0: until stopped
    bool mqtt = false;
    MqttSettings broker;
    std::string topic;  // the prefix, without a '/' at the end
    int qos = 0;
    std::string passwordFile;
};

// The sensor's address as the command line gave it, with ':' and '/' made '_'.
std::string SensorToken(const CliCommandLine& line) {
    std::string address = line.tcp ? line.host + ":" + std::to_string(line.port) : line.device;
    std::replace(address.begin(), address.end(), ':', '_');
    std::replace(address.begin(), address.end(), '/', '_');
    return address;
}

bool ParseWatchOptions(const CliCommandLine& line, WatchOptions& options) {
    const std::vector<std::string>& args = line.args;
    std::vector<std::string> brokerOnly;  // options that mean nothing without --mqtt
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg != "--interval" && arg != "--count" && arg != "--mqtt" && arg != "--topic" &&
            arg != "--qos" && arg != "--client-id" && arg != "--username" &&
            arg != "--password-file" && arg != "--tls-ca") {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
        if (!TakeValue(args, i, value)) return false;
        if (arg == "--interval") {
            char* end = nullptr;
            options.interval = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(options.interval > 0.0) ||
                options.interval > 86400.0) {
                CliError("--interval takes seconds above 0, not '" + value + "'");
                return false;
            }
        } else if (arg == "--count") {
            if (!ParseInt(value, 1, 2000000000, options.count)) {
                CliError("--count takes a number from 1, not '" + value + "'");
                return false;
            }
        } else if (arg == "--mqtt") {
            options.mqtt = true;
            if (!SplitHostPort(value, options.broker.host, options.broker.port)) {
                CliError("--mqtt needs HOST:PORT, not '" + value + "'");
                return false;
            }
            std::string& host = options.broker.host;
            if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
        } else if (arg == "--qos") {
            long qos = 0;
            if (!ParseInt(value, 0, 1, qos)) {
                CliError("--qos takes 0 or 1, not '" + value + "'");
                return false;
            }
            options.qos = static_cast<int>(qos);
            brokerOnly.push_back(arg);
        } else {
            if (value.empty()) {
                CliError(arg + " needs a value that is not empty");
                return false;
            }
            if (arg == "--topic") options.topic = value;
            if (arg == "--client-id") options.broker.clientId = value;
            if (arg == "--username") options.broker.username = value;
            if (arg == "--password-file") options.passwordFile = value;
            if (arg == "--tls-ca") options.broker.caFile = value;
            brokerOnly.push_back(arg);
        }
    }
    if (!options.mqtt && !brokerOnly.empty()) {
        CliError(brokerOnly.front() + " needs --mqtt HOST:PORT");
        return false;
    }
    if (!options.passwordFile.empty() && options.broker.username.empty()) {
        CliError("--password-file needs --username");
        return false;
    }
    if (!options.mqtt) return true;
    if (options.topic.empty()) options.topic = "kolvex/" + SensorToken(line);
    if (options.topic.size() > 1 && options.topic.back() == '/') options.topic.pop_back();
    if (mosquitto_pub_topic_check((options.topic + "/values").c_str()) != MOSQ_ERR_SUCCESS) {
        CliError("'" + options.topic +
                 "' cannot prefix a topic to publish to (no '+', '#' or empty text); name one "
                 "with --topic");
        return false;
    }
    if (options.broker.clientId.empty())
        options.broker.clientId = "kolvex-watch-" + SensorToken(line);
    options.broker.willTopic = options.topic + "/status";
    options.broker.willPayload = kStatusOffline;
    return true;
}

// The password is the first line of the file, without its line end.
int ReadPassword(const std::string& path, std::string& password) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        CliError(path + ": cannot be read");
        return kExitFile;
    }
    QByteArray first = file.readLine(65536);
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    password = first.toStdString();
    return kExitOk;
}

class Watcher {
  public:
    Watcher(const CliCommandLine& line, const WatchOptions& options)
        : line_(line), options_(options) {}

    int Run();

  private:
    bool OpenSensor();
    void SetStatus(const char* status);
    void PublishStatus();
    void PublishInfo();
    // Writes or publishes one frame read at msSinceEpoch. false when standard output failed.
    bool Emit(const DataFrame& frame, std::int64_t msSinceEpoch);
    // Sleeps in the event loop (the broker's socket is served meanwhile) until deadline, a
    // Timer() value. false when Ctrl+C or SIGTERM came.
    bool WaitUntil(double deadline);
    // After a failure: sensor-lost unless the link stays, the pause announced, then taken.
    void PauseBeforeRetry(bool linkLost);
    std::string Topic(const char* leaf) const { return options_.topic + "/" + leaf; }
    std::uint64_t Dropped() const { return refused_ + (broker_ ? broker_->Discarded() : 0); }

    const CliCommandLine& line_;
    const WatchOptions& options_;
    std::unique_ptr<MqttPublisher> broker_;
    const char* status_ = nullptr;  // nothing known yet
    std::string firmware_;
    bool identified_ = false;
    bool lostBefore_ = false;    // a failure was reported: say when frames come again
    std::uint64_t refused_ = 0;  // frames the broker client did not take
    bool backlogged_ = false;    // refused while connected: too many messages wait
    long frames_ = 0;
    RetryDelay retryDelay_;
};

int Watcher::Run() {
    if (options_.mqtt) {
        broker_ = std::make_unique<MqttPublisher>(options_.broker);
        // A broker that restarted without its store has lost the retained topics. Before the
        // first try at the sensor there is nothing to say yet.
        broker_->onConnected = [this] {
            if (!status_) return;
            PublishInfo();
            PublishStatus();
        };
        std::string error;
        if (!broker_->Start(error)) {
            CliError(error);
            return kExitFile;
        }
    }
    bool linkUp = false;
    double nextRequest = Timer();
    while (!Interrupted() && (options_.count == 0 || frames_ < options_.count)) {
        if (!linkUp) {
            linkUp = OpenSensor();
            if (!linkUp) {
                PauseBeforeRetry(true);
                continue;
            }
            nextRequest = Timer();
        }
        if (options_.interval > 0.0) {
            if (!WaitUntil(nextRequest)) break;
            // Never two requests closer than the interval; a late one does not bring a burst.
            nextRequest = std::max(nextRequest + options_.interval, Timer());
        }
        DataFrame frame;
        const FrameRead read = ReadDataFrame(frame);
        if (read == FrameRead::kFrame) {
            retryDelay_.Reset();
            if (lostBefore_) {
                lostBefore_ = false;
                CliError(LinkTargetText(g_linkSettings) + ": data frames again");
            }
            SetStatus(kStatusOnline);
            if (!Emit(frame, QDateTime::currentMSecsSinceEpoch())) return kExitFile;
            continue;
        }
        // An error reply (reported) leaves the link as it is: the sensor answers but measures
        // nothing. Any other failure (reported) ends this link; it is opened again.
        linkUp = read == FrameRead::kErrorReply;
        PauseBeforeRetry(!linkUp);
    }
    if (broker_) broker_->Finish(Topic("status"), kStatusOffline, kFinishSeconds);
    return kExitOk;
}

bool Watcher::OpenSensor() {
    CloseComPort();
    DisconnectTcpServer();
    if (ConnectSensor(line_) != kExitOk || IdentifySensor() != 1) return false;
    const bool changed = identified_ && firmware_ != g_link.firmwareVersion;
    identified_ = true;
    firmware_ = g_link.firmwareVersion;
    SetStatus(kStatusOnline);
    if (changed) PublishInfo();
    return true;
}

void Watcher::PauseBeforeRetry(bool linkLost) {
    if (linkLost) {
        CloseComPort();
        DisconnectTcpServer();
        SetStatus(kStatusSensorLost);
    }
    lostBefore_ = true;
    const int delay = retryDelay_.Take();
    CliError(LinkTargetText(g_linkSettings) + ": next try in " + std::to_string(delay) + " s");
    WaitUntil(Timer() + delay);
}

void Watcher::SetStatus(const char* status) {
    if (status_ == status) return;
    // The first status (after the first try at the sensor) comes with the first info.
    const bool first = !status_;
    status_ = status;
    if (first) PublishInfo();
    PublishStatus();
}

void Watcher::PublishStatus() {
    // While the broker is away the status is not queued: the connection publishes the one
    // that holds then.
    if (broker_ && broker_->Connected() && status_)
        broker_->Publish(Topic("status"), status_, 1, true);
}

void Watcher::PublishInfo() {
    if (!broker_ || !broker_->Connected()) return;
    const std::uint64_t dropped = Dropped();
    const std::string info =
        "{\"firmware\":" + (identified_ ? JsonString(firmware_) : "null") +
        ",\"program\":\"kolvex-cli\",\"version\":" + JsonString(KOLVEX_VERSION) +
        ",\"dropped\":" + std::to_string(dropped) + "}";
    broker_->Publish(Topic("info"), info, 1, true);
}

bool Watcher::Emit(const DataFrame& frame, std::int64_t msSinceEpoch) {
    ++frames_;
    const std::string json = LiveValuesJson(frame, UtcTimeText(msSinceEpoch));
    if (broker_) {
        // Once full, frames are dropped until half of what waited has gone, so a broker that
        // only just keeps up does not make the watcher say full and free by turns.
        const bool held = backlogged_ && broker_->Connected() &&
                          broker_->Pending() > MqttPublisher::kMaxPending / 2;
        if (held || !broker_->Publish(Topic("values"), json, options_.qos, false)) {
            ++refused_;
            // Connected, yet refused: the broker takes less than the sensor gives.
            if (broker_->Connected() && !backlogged_) {
                backlogged_ = true;
                CliError(broker_->Name() + ": " + std::to_string(MqttPublisher::kMaxPending) +
                         " messages wait; frames are dropped and counted until it takes them");
            }
        } else if (backlogged_) {
            backlogged_ = false;
            CliError(broker_->Name() + ": frames are published again; " +
                     std::to_string(Dropped()) + " dropped so far");
            PublishInfo();
        }
        return true;
    }
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
        CliError("standard output cannot be written");
        return false;
    }
    return true;
}

bool Watcher::WaitUntil(double deadline) {
    while (!Interrupted() && Timer() < deadline)
        WaitForEventsUntil(deadline);
    return !Interrupted();
}

}  // namespace

int RunWatch(const CliCommandLine& line) {
    WatchOptions options;
    if (!ParseWatchOptions(line, options)) return kExitUsage;
    if (!options.passwordFile.empty()) {
        if (const int code = ReadPassword(options.passwordFile, options.broker.password);
            code != kExitOk)
            return code;
    }
    if (!options.broker.caFile.empty() &&
        !QFileInfo(QString::fromStdString(options.broker.caFile)).isReadable()) {
        CliError(options.broker.caFile + ": cannot be read");
        return kExitFile;
    }
    // A broker connection that breaks during a write must not end the program by a signal;
    // standard output keeps the usual behaviour (a reader that went away ends it).
    if (options.mqtt) std::signal(SIGPIPE, SIG_IGN);
    SetMessageTimeStamps(true);
    WatchInterrupts();
    Watcher watcher(line, options);
    return watcher.Run();
}
