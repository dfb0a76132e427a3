// watch: the data frames of the GO loop without a window, one JSON object each, to standard
// output or to an MQTT broker, until stopped. A lost sensor link and a lost broker are both
// tried again by themselves, so one watcher per sensor can run unattended for months.

#include <mosquitto.h>
#include <sys/stat.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef KOLVEX_SERVICE_MANAGER
#include <systemd/sd-daemon.h>
#endif

#include "Acquisition.h"
#include "AcquisitionPolicies.h"
#include "AlarmTopics.h"
#include "CliCommon.h"
#include "Clock.h"
#include "ConnectionSequence.h"
#include "EventAcquisition.h"
#include "HistoryStore.h"
#include "Interrupts.h"
#include "Link.h"
#include "LinkExchange.h"
#include "LinkWords.h"
#include "LiveFile.h"
#include "MqttPublisher.h"
#include "ParameterTransfer.h"
#include "Request.h"
#include "SparkplugEdge.h"
#include "Wait.h"

const char* const kWatchHelp =
    "usage: kolvex-cli LINK watch [--interval S] [--count N] [--history]\n"
    "           [--stats (--params FILE | --stats-from ram:N|eeprom:N)]\n"
    "           [--mqtt HOST:PORT[,HOST:PORT...]\n"
    "            [--topic PREFIX] [--qos 0|1] | [--sparkplug GROUP/EDGE_NODE]\n"
    "            [--client-id ID]\n"
    "            [--username U --password-file F]\n"
    "            [--tls-ca FILE [--tls-cert FILE --tls-key FILE]]]\n"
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
    "  PREFIX/alarms/ROW  with --stats, retained, per evaluated teach row: its alarm\n"
    "                 state as kolvex-cli stats judges it over the frames so far, each\n"
    "                 frame classified with the parameter set FILE or the sensor's set\n"
    "                 read at the start: {\"row\",\"alarm\",\"capabilityAlarm\",\n"
    "                 \"runRuleAlarm\",\"capability\",\"frames\",\"subgroups\"}, published\n"
    "                 at the start and whenever the row's alarms change\n"
    "A damaged reply or an error reply loses that one measurement, counted as dropped.\n"
    "A silent sensor is asked again every second. A closed sensor link or a lost broker\n"
    "is tried again after 1 s, backing off to 10 s. Frames the broker cannot take are\n"
    "dropped and counted: at QoS 0 while it is away, at either QoS when 10000 messages\n"
    "wait (until half of them have gone). With --mqtt the sensor is first asked once\n"
    "the broker took the first connection, or every broker failed once (each has 10 s\n"
    "to answer). --count N stops after N frames. An empty\n"
    "--topic is the default prefix. --history also keeps every frame in the history\n"
    "(see kolvex-cli history --help). The password is the first line\n"
    "of F (not empty; a warning when others than its owner may read F). --tls-ca\n"
    "connects with TLS and checks the broker's certificate against FILE and the\n"
    "broker's name; --tls-cert and --tls-key show the broker a client certificate.\n"
    "MQTT 5 is spoken (3.1.1 with a broker that knows no 5), so the broker can say\n"
    "that it refuses a message. A broker that refuses the user, the password, a\n"
    "certificate or a message to these topics, and a port that is no TLS server, are\n"
    "faults of the configuration: reported, nothing more published, exit 3.\n"
    "Several brokers, separated by commas, are one service for availability: the\n"
    "first is tried first; on a lost connection the next is tried at once, and after\n"
    "a whole round without success the back-off applies.\n"
    "--sparkplug publishes Sparkplug B instead of the JSON topics: the watcher is the\n"
    "edge node GROUP/EDGE_NODE and the sensor a device named like the default prefix's\n"
    "last part (its address with ':' and '/' made '_'). Topics spBv1.0/GROUP/TYPE/\n"
    "EDGE_NODE[/DEVICE]: NBIRTH after every connection (bdSeq, Node Control/Rebirth,\n"
    "Properties/Program, Properties/Version), NDEATH as the last will of every\n"
    "connection (its bdSeq one above the one before) and on a clean stop; DBIRTH when\n"
    "the sensor answers (its values, Properties/Firmware and Parameters/CalcMode,\n"
    "EvalMode, Intlim, TriggerMode of parameter set 0, read at that moment), DDATA\n"
    "every frame, DDEATH when it is lost; seq counts the node's messages modulo 256.\n"
    "NCMD with Node Control/Rebirth true: NBIRTH and DBIRTH again.\n"
    "Several sensors (--tcp and --serial repeated, or --config FILE before the command,\n"
    "one a line: NAME = tcp HOST:PORT or NAME = serial DEVICE [BAUD 0..4]; '#' starts\n"
    "a comment) are served by one watcher, each with its own schedule, back-off and\n"
    "status; a lost one never slows the others. A --tcp or --serial sensor's NAME is\n"
    "its address with ':' and '/' made '_'. JSON: PREFIX/NAME/values,\n"
    "PREFIX/NAME/status and PREFIX/NAME/info (PREFIX default: kolvex); PREFIX/status is\n"
    "the watcher's own (online, offline, and its last will). Without --mqtt each line\n"
    "starts with \"sensor\":NAME. --sparkplug: each sensor is the device NAME.\n"
    "Messages on standard error are one line each, starting with the UTC time. Under\n"
    "systemd (Type=notify) the watcher is ready once the first frame is published\n"
    "and sends the watchdog its heartbeat while it runs. Ctrl+C or SIGTERM: status\n"
    "offline, disconnect, exit 0.\n"
    "Exit status: 0 stopped (Ctrl+C, SIGTERM, --count reached); 2 a wrong command\n"
    "line; 3 a file cannot be used (password, CA, client certificate or key; standard\n"
    "output that cannot be written) or the broker refused the configuration.\n";

namespace {

constexpr const char* kStatusOnline = "online";
constexpr const char* kStatusSensorLost = "sensor-lost";
constexpr const char* kStatusOffline = "offline";
// How long a clean stop waits for the broker to acknowledge what was published.
constexpr double kFinishSeconds = 3.0;
// While the sensor is lost on a link that is still open (it went silent, or restarts behind
// its port or converter), it is asked for its firmware text once a second, each question
// waiting this long for the reply: data flows again within about a second of its first answer.
// Its replies come within milliseconds; the link's usual 3 s allow for a busy line.
constexpr double kProbeWait = 1.0;
// A link that stays silent is opened again this often all the same: a connection can be dead
// without saying so (a converter that restarted, a firewall that forgot it).
constexpr double kSilentReopenSeconds = 10.0;

struct WatchOptions {
    double interval = 0.0;  // 0: as fast as the link allows
    long count = 0;         // 0: until stopped
    bool mqtt = false;
    MqttSettings broker;
    std::string sparkplugGroup;  // empty: the JSON topics
    std::string sparkplugNode;
    std::string topic;  // the prefix, without a '/' at the end
    int qos = 0;
    std::string passwordFile;
    bool history = false;  // keep every frame in the history too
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
        if (arg == "--history") {
            options.history = true;
            continue;
        }
        if (arg != "--interval" && arg != "--count" && arg != "--mqtt" && arg != "--topic" &&
            arg != "--qos" && arg != "--sparkplug" && arg != "--client-id" && arg != "--username" &&
            arg != "--password-file" && arg != "--tls-ca" && arg != "--tls-cert" &&
            arg != "--tls-key") {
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
            options.broker.brokers.clear();
            std::size_t from = 0;
            for (;;) {
                const std::size_t comma = value.find(',', from);
                const std::string one = value.substr(from, comma - from);
                MqttBrokerAddress address;
                if (!SplitHostPort(one, address.host, address.port)) {
                    CliError("--mqtt needs HOST:PORT, not '" + value + "'");
                    return false;
                }
                std::string& host = address.host;
                if (host.size() > 2 && host.front() == '[' && host.back() == ']')
                    host = host.substr(1, host.size() - 2);
                options.broker.brokers.push_back(address);
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
        } else if (arg == "--sparkplug") {
            const std::size_t slash = value.find('/');
            options.sparkplugGroup = value.substr(0, slash);
            options.sparkplugNode = slash == std::string::npos ? "" : value.substr(slash + 1);
            for (const std::string* id : {&options.sparkplugGroup, &options.sparkplugNode}) {
                if (const std::string problem = sparkplug::IdProblem(*id); !problem.empty()) {
                    CliError(
                        "--sparkplug needs GROUP/EDGE_NODE, neither empty nor holding "
                        "'/', '+' or '#', not '" +
                        value + "'");
                    return false;
                }
            }
            brokerOnly.push_back(arg);
        } else if (arg == "--qos") {
            long qos = 0;
            if (!ParseInt(value, 0, 1, qos)) {
                CliError("--qos takes 0 or 1, not '" + value + "'");
                return false;
            }
            options.qos = static_cast<int>(qos);
            brokerOnly.push_back(arg);
        } else if (arg == "--topic") {
            // Empty: the default prefix (a unit passes its optional setting as it is).
            options.topic = value;
            brokerOnly.push_back(arg);
        } else {
            if (value.empty()) {
                CliError(arg + " needs a value that is not empty");
                return false;
            }
            if (arg == "--client-id") options.broker.clientId = value;
            if (arg == "--username") options.broker.username = value;
            if (arg == "--password-file") options.passwordFile = value;
            if (arg == "--tls-ca") options.broker.caFile = value;
            if (arg == "--tls-cert") options.broker.certFile = value;
            if (arg == "--tls-key") options.broker.keyFile = value;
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
    if (options.broker.certFile.empty() != options.broker.keyFile.empty()) {
        CliError(options.broker.certFile.empty() ? "--tls-key needs --tls-cert"
                                                 : "--tls-cert needs --tls-key");
        return false;
    }
    if (!options.broker.certFile.empty() && options.broker.caFile.empty()) {
        CliError("--tls-cert needs --tls-ca");
        return false;
    }
    if (!options.mqtt) return true;
    if (options.broker.clientId.empty())
        options.broker.clientId = "kolvex-watch-" + SensorToken(line);
    if (!options.sparkplugGroup.empty()) {
        // Sparkplug fixes its topics and the QoS of its messages. An empty --topic is the
        // default (a unit passes its optional setting as it is).
        if (!options.topic.empty()) {
            CliError("--topic does not go with --sparkplug");
            return false;
        }
        if (std::find(args.begin(), args.end(), "--qos") != args.end()) {
            CliError("--qos does not go with --sparkplug");
            return false;
        }
        if (line.sensors.size() > 1) {
            for (const SensorAddress& sensor : line.sensors) {
                if (sparkplug::IdProblem(sensor.name) != "") {
                    CliError("the sensor name '" + sensor.name +
                             "' cannot name a Sparkplug device");
                    return false;
                }
            }
            return true;
        }
        if (sparkplug::IdProblem(SensorToken(line)) != "") {
            CliError("the sensor's address '" + SensorToken(line) +
                     "' cannot name a Sparkplug device");
            return false;
        }
        return true;
    }
    // Several sensors share the prefix, each under its name; the watcher's own status is the
    // prefix's.
    if (options.topic.empty())
        options.topic = line.sensors.size() > 1 ? "kolvex" : "kolvex/" + SensorToken(line);
    if (options.topic.size() > 1 && options.topic.back() == '/') options.topic.pop_back();
    if (mosquitto_pub_topic_check((options.topic + "/values").c_str()) != MOSQ_ERR_SUCCESS) {
        CliError("'" + options.topic +
                 "' cannot prefix a topic to publish to (no '+', '#' or empty text); name one "
                 "with --topic");
        return false;
    }
    options.broker.will.topic = options.topic + "/status";
    options.broker.will.payload = kStatusOffline;
    return true;
}

// A secret that others than its owner may read is said, as ssh says it of a key; it is used
// all the same (a group that must read it is a choice the plant may have made).
void WarnIfOthersMayRead(const std::string& path, const char* what) {
#ifdef Q_OS_WIN
    // Windows keeps who may read a file in its access lists, not in mode bits.
    (void)path;
    (void)what;
#else
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    CliError("warning: " + path + ": permissions " + mode + " let others than its owner read " +
             what + "; make it readable by its owner only (chmod 600)");
#endif
}

// The password is the first line of the file, without its line end; it is never empty.
int ReadPassword(const std::string& path, std::string& password) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        CliError(path + ": cannot be read");
        return kExitFile;
    }
    QByteArray first = file.readLine(65536);
    while (first.endsWith('\n') || first.endsWith('\r'))
        first.chop(1);
    if (first.isEmpty()) {
        CliError(path + ": holds no password (its first line is empty)");
        return kExitFile;
    }
    WarnIfOthersMayRead(path, "the password");
    password = first.toStdString();
    return kExitOk;
}

#ifndef KOLVEX_SERVICE_MANAGER
// Built without the service manager's library (Windows): there is none to tell anything.
int sd_notify(int, const char*) {
    return 0;
}
int sd_watchdog_enabled(int, std::uint64_t*) {
    return 0;
}
#endif

// The service manager's side (Type=notify): nothing happens without one.
class ServiceNotifier {
  public:
    ServiceNotifier() {
        std::uint64_t usec = 0;
        if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0)
            heartbeat_ = static_cast<double>(usec) / 2e6;  // twice in every period
    }
    // Once, after the first frame went out.
    void Ready() {
        if (ready_) return;
        ready_ = true;
        sd_notify(0, "READY=1");
        Beat();
    }
    void Status(const std::string& text) { sd_notify(0, ("STATUS=" + text).c_str()); }
    void Stopping() { sd_notify(0, "STOPPING=1"); }
    // The heartbeat, at most twice a watchdog period.
    void Beat() {
        if (heartbeat_ <= 0.0 || Timer() < nextBeat_) return;
        nextBeat_ = Timer() + heartbeat_;
        sd_notify(0, "WATCHDOG=1");
    }
    // When the next heartbeat is due; a long wait wakes for it.
    double NextBeat() const { return heartbeat_ > 0.0 ? nextBeat_ : 1e300; }

  private:
    bool ready_ = false;
    double heartbeat_ = 0.0;  // seconds between heartbeats; 0: no watchdog
    double nextBeat_ = 0.0;
};

// Frames are read once the broker took the first connection or every broker failed once: a frame
// read while the first connection is on its way would be dropped at QoS 0 for nothing, and a
// watcher started beside its broker would count drops that no broker outage caused. The
// connection's own deadline bounds the wait; Ctrl+C and SIGTERM end it.
void AwaitFirstBrokerRound(const MqttPublisher& broker, ServiceNotifier& service) {
    while (!broker.FirstRoundOver() && !Interrupted()) {
        WaitForEventsUntil(service.NextBeat());
        service.Beat();
    }
}

class Watcher {
  public:
    Watcher(const CliCommandLine& line, const WatchOptions& options, AlarmTopics* alarms)
        : line_(line), options_(options), alarms_(alarms) {}

    int Run();

  private:
    // Closes the link and opens it again; true when the sensor named itself. While the sensor
    // is lost its reply is awaited kProbeWait only.
    bool OpenSensor();
    // One turn while the sensor is lost (every question before this turn was not answered):
    // true when it answers again on a link opened anew and frames can be requested.
    bool Recover();
    // Asks the open link for the firmware text without a report (the loss has been said);
    // true when a reply came.
    bool Probe();
    // Frames flow until the link fails (no reply, or lost), the count is reached or the watcher
    // is stopped: the watcher's configuration of the acquisition engine.
    AcquisitionResult Acquire();
    // A frame came: the status is online again and the frame is written or published. false
    // when standard output failed.
    bool TakeFrame(const AcquiredFrame& item);
    // A data request got no reply: the sensor is lost. A link still open is asked again at
    // once; a closed one is opened again after the back-off.
    void LinkLost();
    void SetStatus(const char* status);
    void PublishStatus();
    void PublishInfo();
    // Writes or publishes one frame read at msSinceEpoch. false when standard output failed.
    bool Emit(const DataFrame& frame, std::int64_t msSinceEpoch);
    // Sleeps in the event loop (the broker's socket is served meanwhile) until deadline, a
    // Timer() value, the heartbeat kept. false when Ctrl+C or SIGTERM came or the broker
    // refused the configuration.
    bool WaitUntil(double deadline);
    // The broker refused this configuration (reported): the watcher ends with exit 3.
    bool BrokerFault() const { return broker_ && !broker_->Fault().empty(); }
    // The pause before the link's next turn (announced), in seconds; the link and the status
    // stay.
    double PauseKeepingLink();
    std::string Topic(const char* leaf) const { return options_.topic + "/" + leaf; }
    std::uint64_t Dropped() const {
        return refused_ + lostMeasurements_ + (broker_ ? broker_->Discarded() : 0);
    }

    const CliCommandLine& line_;
    const WatchOptions& options_;
    Link link_;
    AlarmTopics* alarms_;  // set: the rows' alarm states are published too
    std::unique_ptr<MqttPublisher> broker_;
    std::unique_ptr<SparkplugEdge> edge_;  // set: Sparkplug B in place of the JSON topics
    std::string device_;                   // the sensor's name as a Sparkplug device
    const char* status_ = nullptr;         // nothing known yet
    std::string firmware_;
    bool identified_ = false;
    bool lostBefore_ = false;    // a failure was reported: say when frames come again
    std::uint64_t refused_ = 0;  // frames the broker client did not take
    bool backlogged_ = false;    // refused while connected: too many messages wait
    // Requests answered with a damaged frame or an error reply: counted as dropped frames.
    std::uint64_t lostMeasurements_ = 0;
    bool lostUnpublished_ = false;  // info does not count the latest lost measurements yet
    long frames_ = 0;
    RetryDelay retryDelay_;
    double nextOpen_ = 0.0;  // Timer() value: the lost sensor's link is opened again then
    ServiceNotifier service_;
    HistoryStore history_;
    std::string historySensor_;
};

int Watcher::Run() {
    if (options_.history) {
        const bool opened = history_.Open(DefaultHistoryFolder());
        if (const QString aside = history_.TakeSetAsideMessage(); !aside.isEmpty())
            CliError(aside.toStdString());
        if (!opened) CliError("no history kept: " + history_.error().toStdString());
    }
    if (options_.mqtt) {
        broker_ = std::make_unique<MqttPublisher>(options_.broker);
        if (!options_.sparkplugGroup.empty()) {
            edge_ = std::make_unique<SparkplugEdge>(*broker_, options_.sparkplugGroup,
                                                    options_.sparkplugNode);
            device_ = SensorToken(line_);
        } else {
            // A broker that restarted without its store has lost the retained topics. Before
            // the first try at the sensor there is nothing to say yet.
            if (alarms_) alarms_->Attach(*broker_, options_.topic);
            broker_->onConnected = [this] {
                if (alarms_) alarms_->PublishAll();
                if (!status_) return;
                PublishInfo();
                PublishStatus();
            };
        }
        std::string error;
        if (!broker_->Start(error)) {
            CliError(error);
            return kExitFile;
        }
        AwaitFirstBrokerRound(*broker_, service_);
    }
    bool linkUp = false;
    while (!Interrupted() && !BrokerFault() && (options_.count == 0 || frames_ < options_.count)) {
        // The loop turns: frames flow, or a lost sensor is tried again.
        service_.Beat();
        if (!linkUp) {
            linkUp = Recover();
            if (!linkUp) continue;
        }
        const AcquisitionResult run = Acquire();
        if (run.end == AcquisitionEnd::kSinkFailed) return kExitFile;
        if (run.end == AcquisitionEnd::kLinkFailed) {
            linkUp = false;
            LinkLost();
        }
    }
    // Nothing more is said to a broker that refused: the will tells that the watcher is gone.
    if (BrokerFault()) return kExitFile;
    service_.Stopping();
    if (edge_) {
        edge_->Finish(kFinishSeconds);
    } else if (broker_) {
        broker_->Finish(Topic("status"), kStatusOffline, kFinishSeconds);
    }
    return kExitOk;
}

AcquisitionResult Watcher::Acquire() {
    // With no interval the grid's interval is 0: as fast as the link allows.
    const AcquisitionConfig config{kWatcherAcquisition, options_.interval,
                                   [this] { return PauseKeepingLink(); }, &link_};
    StopToken stop;
    stop.asked = [this] { return Interrupted() || BrokerFault(); };
    if (options_.count > 0) stop.frameLimit = static_cast<std::uint64_t>(options_.count - frames_);
    AcquisitionSinks sinks;
    sinks.beforeRequest = [this](std::uint64_t) {
        service_.Beat();
        return true;
    };
    sinks.frames.push_back([this](const AcquiredFrame& item) { return TakeFrame(item); });
    sinks.pass = [this](const AcquisitionPass& pass) {
        if (pass.outcome != ReadOutcome::kErrorReply && pass.outcome != ReadOutcome::kDamagedReply)
            return;
        // The sensor answered (the link reported what came): one measurement is lost, the
        // link and the status stay, and the next request keeps the schedule.
        ++lostMeasurements_;
        lostUnpublished_ = true;
        lostBefore_ = true;
    };
    // The engine's waits serve the broker's socket and keep the heartbeat.
    AcquisitionClock clock;
    clock.waitUntil = [this](double deadline) {
        WaitForEventsUntil(std::min(deadline, service_.NextBeat()));
        service_.Beat();
    };
    DataFrame frame;
    return RunAcquisition(config, stop, sinks, frame, clock);
}

bool Watcher::TakeFrame(const AcquiredFrame& item) {
    retryDelay_.Reset();
    if (lostBefore_) {
        lostBefore_ = false;
        CliError(LinkTargetText(link_.settings) + ": data frames again");
    }
    SetStatus(kStatusOnline);
    if (lostUnpublished_) {
        lostUnpublished_ = false;
        PublishInfo();
    }
    if (history_.isOpen()) {
        if (historySensor_.empty()) historySensor_ = HistorySensorName(link_.settings);
        history_.Append(historySensor_, item.wallMs, item.monotonic, item.frame);
    }
    if (alarms_) alarms_->Frame(item.frame);
    return Emit(item.frame, item.wallMs);
}

bool Watcher::OpenSensor() {
    CloseComPort(link_);
    DisconnectTcpServer(link_);
    if (ConnectSensor(link_, line_) != kExitOk) return false;
    const double usualWait = link_.settings.replyHeaderWait;
    if (status_ == kStatusSensorLost)
        link_.settings.replyHeaderWait = std::min(usualWait, kProbeWait);
    const bool named = IdentifySensor(link_) == 1;
    link_.settings.replyHeaderWait = usualWait;
    if (!named) return false;
    if (edge_) {
        // The birth tells how to read the values: the words that decide it, as they are now.
        ParameterBlock block;
        if (ReadParameterBlock(link_, block, 0, false) != 1) return false;
        sparkplug::SensorFacts facts;
        facts.firmware = link_.state.firmwareVersion;
        facts.calcMode = block.general[kPwCalcMode];
        facts.evalMode = block.general[kPwEvalMode];
        facts.intlim = block.general[kPwIntlim];
        facts.triggerMode = block.general[kPwTrigger];
        edge_->SensorFound(device_, facts);
    }
    const bool changed = identified_ && firmware_ != link_.state.firmwareVersion;
    identified_ = true;
    firmware_ = link_.state.firmwareVersion;
    SetStatus(kStatusOnline);
    if (changed) PublishInfo();
    return true;
}

bool Watcher::Recover() {
    const double now = Timer();
    if (now < nextOpen_) {
        if (!LinkUsable(link_)) {
            // Nothing to ask: a closed link waits for its opening.
            WaitUntil(nextOpen_);
            return false;
        }
        // The time-out paces the questions; a reply that came at once and was not usable
        // (damaged) is not repeated faster than they are.
        if (Probe()) {
            nextOpen_ = 0.0;  // it answers: open the link anew, with reports, at once
        } else if (!LinkUsable(link_)) {
            // Closed meanwhile: opened again after the back-off.
            CloseComPort(link_);
            DisconnectTcpServer(link_);
            const int delay = retryDelay_.Take();
            nextOpen_ = now + delay;
            CliError(LinkTargetText(link_.settings) + ": closed; next try in " +
                     std::to_string(delay) + " s");
        } else {
            WaitUntil(now + kProbeWait);
        }
        return false;
    }
    const double started = now;
    if (OpenSensor()) return true;
    SetStatus(kStatusSensorLost);
    lostBefore_ = true;
    const std::string target = LinkTargetText(link_.settings);
    if (LinkUsable(link_)) {
        // Opened, but no answer: asked again once a second, opened again now and then.
        nextOpen_ = started + kSilentReopenSeconds;
        CliError(target + ": no answer; asked again every 1 s");
        return false;
    }
    CloseComPort(link_);
    DisconnectTcpServer(link_);
    // Counted from the start of this try: a connection that timed out is not waited for twice.
    const int delay = retryDelay_.Take();
    nextOpen_ = started + delay;
    CliError(target + ": next try in " + std::to_string(delay) + " s");
    return false;
}

bool Watcher::Probe() {
    // The printing sink comes back with the next opening of the link.
    SetLinkReportSink(link_, nullptr);
    const double usualWait = link_.settings.replyHeaderWait;
    link_.settings.replyHeaderWait = std::min(usualWait, kProbeWait);
    std::string firmware;
    const bool answered = ReadFirmwareText(link_, firmware) == 1;
    link_.settings.replyHeaderWait = usualWait;
    return answered;
}

void Watcher::LinkLost() {
    SetStatus(kStatusSensorLost);
    lostBefore_ = true;
    const std::string target = LinkTargetText(link_.settings);
    if (LinkUsable(link_)) {
        // A time-out: the port or connection is still there, the sensor is asked at once.
        nextOpen_ = Timer() + kSilentReopenSeconds;
        CliError(target + ": no answer; asked again every 1 s");
        return;
    }
    CloseComPort(link_);
    DisconnectTcpServer(link_);
    const int delay = retryDelay_.Take();
    nextOpen_ = Timer() + delay;
    CliError(target + ": next try in " + std::to_string(delay) + " s");
}

double Watcher::PauseKeepingLink() {
    const int delay = retryDelay_.Take();
    CliError(LinkTargetText(link_.settings) + ": next try in " + std::to_string(delay) + " s");
    return delay;
}

void Watcher::SetStatus(const char* status) {
    if (status_ == status) return;
    // The first status (after the first try at the sensor) comes with the first info.
    const bool first = !status_;
    if (edge_ && status == kStatusSensorLost) edge_->SensorLost(device_);
    status_ = status;
    service_.Status(std::string("sensor ") + status);
    if (first) PublishInfo();
    PublishStatus();
}

void Watcher::PublishStatus() {
    if (edge_) return;  // a device's state is its birth and death
    // While the broker is away the status is not queued: the connection publishes the one
    // that holds then.
    if (broker_ && broker_->Connected() && status_)
        broker_->Publish(Topic("status"), status_, 1, true);
}

void Watcher::PublishInfo() {
    if (!broker_ || !broker_->Connected() || edge_) return;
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
        const bool connected = broker_->Connected();
        const bool handed =
            !held && (edge_ ? edge_->Frame(device_, frame, msSinceEpoch)
                            : broker_->Publish(Topic("values"), json, options_.qos, false));
        if (!handed) {
            ++refused_;
            // Connected, yet refused: the broker takes less than the sensor gives.
            if (broker_->Connected() && !backlogged_) {
                backlogged_ = true;
                CliError(broker_->Name() + ": " + std::to_string(MqttPublisher::kMaxPending) +
                         " messages wait; frames are dropped and counted until it takes them");
            }
        } else {
            // Handed over while connected: on its way to the broker.
            if (connected) service_.Ready();
            if (backlogged_) {
                backlogged_ = false;
                CliError(broker_->Name() + ": frames are published again; " +
                         std::to_string(Dropped()) + " dropped so far");
                PublishInfo();
            }
        }
        return true;
    }
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() ||
        std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
        CliError("standard output cannot be written");
        return false;
    }
    service_.Ready();
    return true;
}

bool Watcher::WaitUntil(double deadline) {
    while (!Interrupted() && !BrokerFault() && Timer() < deadline) {
        WaitForEventsUntil(std::min(deadline, service_.NextBeat()));
        service_.Beat();
    }
    return !Interrupted() && !BrokerFault();
}

// ---- Many sensors in one watcher ------------------------------------------------------------
//
// Each sensor is one event-driven acquisition (its own link, schedule, back-off), all served by
// the one event loop, so a sensor that is silent or gone costs the others nothing. The watcher
// keeps each sensor's status and says what happens in its own words.

class Fleet;

class FleetSensor {
  public:
    FleetSensor(Fleet& fleet, const SensorAddress& address);

    void Start() { acquisition_->Start(); }
    const std::string& Name() const { return address_.name; }
    // The clean end: no exchange under way is awaited.
    void Stop() { acquisition_->Stop(); }
    const char* Status() const { return status_; }
    const std::string& Firmware() const { return firmware_; }
    bool Identified() const { return identified_; }
    std::uint64_t Lost() const { return lostMeasurements_; }

  private:
    void Named(const SensorIdentity& identity);
    bool Frame(const AcquiredFrame& item);
    void MeasurementLost();
    void Pausing(int delay);
    void LinkLost(SensorLoss why, int delay);
    void SetStatus(const char* status);

    Fleet& fleet_;
    SensorAddress address_;
    Link link_;
    std::unique_ptr<EventAcquisition> acquisition_;
    const char* status_ = nullptr;
    std::string firmware_;
    bool identified_ = false;
    bool lostBefore_ = false;
    std::uint64_t lostMeasurements_ = 0;
};

class Fleet {
  public:
    Fleet(const CliCommandLine& line, const WatchOptions& options)
        : line_(line), options_(options) {}
    int Run();

    // What a sensor tells the watcher. FrameCame: false once no more frames are wanted.
    bool FrameCame(FleetSensor& sensor, const DataFrame& frame, std::int64_t msSinceEpoch);
    void StatusChanged(FleetSensor& sensor);
    void SensorFound(FleetSensor& sensor, const sparkplug::SensorFacts& facts);
    void SensorLost(FleetSensor& sensor);
    void InfoChanged(FleetSensor& sensor);
    const WatchOptions& Options() const { return options_; }
    bool Sparkplug() const { return edge_ != nullptr; }

  private:
    std::string Topic(const FleetSensor& sensor, const char* leaf) const {
        return options_.topic + "/" + sensor.Name() + "/" + leaf;
    }
    void PublishStatus(FleetSensor& sensor);
    void PublishInfo(FleetSensor& sensor);
    bool Ended() const {
        return Interrupted() || failed_ || (broker_ && !broker_->Fault().empty()) ||
               (options_.count > 0 && frames_ >= options_.count);
    }

    const CliCommandLine& line_;
    const WatchOptions& options_;
    std::unique_ptr<MqttPublisher> broker_;
    std::unique_ptr<SparkplugEdge> edge_;
    std::vector<std::unique_ptr<FleetSensor>> sensors_;
    ServiceNotifier service_;
    long frames_ = 0;
    std::uint64_t refused_ = 0;
    bool failed_ = false;  // standard output could not be written
};

FleetSensor::FleetSensor(Fleet& fleet, const SensorAddress& address)
    : fleet_(fleet), address_(address) {
    link_.settings = LinkSettingsOf(address);
    // Every report is a line of the log, naming the sensor it came from.
    SetLinkReportSink(link_, [this](const char* message) {
        std::string words = ReportedFailureWords(message);
        if (words.empty()) {
            words = message;
            std::replace(words.begin(), words.end(), '\n', ' ');
        }
        CliError(address_.name + ": " + words + " (" + LinkTargetText(link_.settings) +
                 ", command " + std::to_string(link_.state.commandInProgress) + ")");
    });
    EventAcquisitionEvents events;
    events.identified = [this](const SensorIdentity& identity) { Named(identity); };
    events.frame = [this](const AcquiredFrame& item) { return Frame(item); };
    events.measurementLost = [this](ReadOutcome) { MeasurementLost(); };
    events.pausing = [this](int delay) { Pausing(delay); };
    events.lost = [this](SensorLoss why, int delay) { LinkLost(why, delay); };
    // The birth tells how to read the values: the words that decide it, read with it.
    acquisition_ = std::make_unique<EventAcquisition>(
        link_, kWatcherAcquisition, fleet.Options().interval, fleet.Sparkplug(), std::move(events));
}

void FleetSensor::Named(const SensorIdentity& identity) {
    firmware_ = identity.firmware;
    identified_ = true;
    if (identity.firmwareChanged) fleet_.InfoChanged(*this);
    if (fleet_.Sparkplug()) {
        sparkplug::SensorFacts facts;
        facts.firmware = firmware_;
        facts.calcMode = identity.generalWords[kPwCalcMode];
        facts.evalMode = identity.generalWords[kPwEvalMode];
        facts.intlim = identity.generalWords[kPwIntlim];
        facts.triggerMode = identity.generalWords[kPwTrigger];
        fleet_.SensorFound(*this, facts);
    }
    SetStatus(kStatusOnline);
}

bool FleetSensor::Frame(const AcquiredFrame& item) {
    if (lostBefore_) {
        lostBefore_ = false;
        CliError(address_.name + ": data frames again");
    }
    SetStatus(kStatusOnline);
    return fleet_.FrameCame(*this, item.frame, item.wallMs);
}

// The sensor answered: one measurement is lost, the link and the status stay.
void FleetSensor::MeasurementLost() {
    ++lostMeasurements_;
    lostBefore_ = true;
    fleet_.InfoChanged(*this);
}

void FleetSensor::Pausing(int delay) {
    CliError(address_.name + ": next try in " + std::to_string(delay) + " s");
}

void FleetSensor::LinkLost(SensorLoss why, int delay) {
    SetStatus(kStatusSensorLost);
    lostBefore_ = true;
    const std::string words =
        why == SensorLoss::kOpenFailed ? OpenFailureWords(link_) : "no answer";
    CliError(address_.name + ": " + words + "; next try in " + std::to_string(delay) + " s");
}

void FleetSensor::SetStatus(const char* status) {
    if (status_ == status) return;
    const bool first = !status_;
    if (fleet_.Sparkplug() && status == kStatusSensorLost && status_ == kStatusOnline)
        fleet_.SensorLost(*this);
    status_ = status;
    if (first) fleet_.InfoChanged(*this);
    fleet_.StatusChanged(*this);
}

int Fleet::Run() {
    if (options_.mqtt) {
        broker_ = std::make_unique<MqttPublisher>(options_.broker);
        if (!options_.sparkplugGroup.empty()) {
            edge_ = std::make_unique<SparkplugEdge>(*broker_, options_.sparkplugGroup,
                                                    options_.sparkplugNode);
        } else {
            broker_->onConnected = [this] {
                broker_->Publish(options_.topic + "/status", kStatusOnline, 1, true);
                for (const auto& sensor : sensors_) {
                    if (!sensor->Status()) continue;
                    PublishInfo(*sensor);
                    PublishStatus(*sensor);
                }
            };
        }
        std::string error;
        if (!broker_->Start(error)) {
            CliError(error);
            return kExitFile;
        }
        AwaitFirstBrokerRound(*broker_, service_);
    }
    for (const SensorAddress& address : line_.sensors)
        sensors_.push_back(std::make_unique<FleetSensor>(*this, address));
    for (const auto& sensor : sensors_)
        sensor->Start();
    while (!Ended()) {
        WaitForEventsUntil(std::min(Timer() + 1.0, service_.NextBeat()));
        service_.Beat();
    }
    for (const auto& sensor : sensors_)
        sensor->Stop();
    if (failed_ || (broker_ && !broker_->Fault().empty())) return kExitFile;
    service_.Stopping();
    if (edge_) {
        edge_->Finish(kFinishSeconds);
    } else if (broker_) {
        for (const auto& sensor : sensors_) {
            if (broker_->Connected())
                broker_->Publish(Topic(*sensor, "status"), kStatusOffline, 1, true);
        }
        broker_->Finish(options_.topic + "/status", kStatusOffline, kFinishSeconds);
    }
    return kExitOk;
}

bool Fleet::FrameCame(FleetSensor& sensor, const DataFrame& frame, std::int64_t msSinceEpoch) {
    if (Ended()) return false;
    ++frames_;
    const std::string time = UtcTimeText(msSinceEpoch);
    if (!broker_) {
        // One object a line, led by the sensor's name.
        std::string json = LiveValuesJson(frame, time);
        json.insert(1, "\"sensor\":" + JsonString(sensor.Name()) + ",");
        if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() ||
            std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0) {
            CliError("standard output cannot be written");
            failed_ = true;
            return false;
        }
        service_.Ready();
        return true;
    }
    const bool connected = broker_->Connected();
    const bool handed = edge_ ? edge_->Frame(sensor.Name(), frame, msSinceEpoch)
                              : broker_->Publish(Topic(sensor, "values"),
                                                 LiveValuesJson(frame, time), options_.qos, false);
    if (!handed) {
        ++refused_;
    } else if (connected) {
        service_.Ready();
    }
    return true;
}

void Fleet::StatusChanged(FleetSensor& sensor) {
    PublishStatus(sensor);
}

void Fleet::SensorFound(FleetSensor& sensor, const sparkplug::SensorFacts& facts) {
    if (edge_) edge_->SensorFound(sensor.Name(), facts);
}

void Fleet::SensorLost(FleetSensor& sensor) {
    if (edge_) edge_->SensorLost(sensor.Name());
}

void Fleet::InfoChanged(FleetSensor& sensor) {
    PublishInfo(sensor);
}

void Fleet::PublishStatus(FleetSensor& sensor) {
    if (!broker_ || edge_ || !broker_->Connected() || !sensor.Status()) return;
    broker_->Publish(Topic(sensor, "status"), sensor.Status(), 1, true);
}

void Fleet::PublishInfo(FleetSensor& sensor) {
    if (!broker_ || edge_ || !broker_->Connected()) return;
    const std::string info =
        "{\"firmware\":" + (sensor.Identified() ? JsonString(sensor.Firmware()) : "null") +
        ",\"program\":\"kolvex-cli\",\"version\":" + JsonString(KOLVEX_VERSION) +
        ",\"dropped\":" + std::to_string(sensor.Lost()) + "}";
    broker_->Publish(Topic(sensor, "info"), info, 1, true);
}

}  // namespace

int RunWatch(const CliCommandLine& commandLine) {
    CliCommandLine line = commandLine;
    AlarmTopicOptions alarmOptions;
    if (!TakeAlarmTopicOptions(line.args, alarmOptions)) return kExitUsage;
    WatchOptions options;
    if (!ParseWatchOptions(line, options)) return kExitUsage;
    if (alarmOptions.wanted && (!options.mqtt || !options.sparkplugGroup.empty())) {
        CliError("--stats publishes alarm topics: it needs --mqtt without --sparkplug");
        return kExitUsage;
    }
    // The rows' statistics are of one sensor's frames against one parameter set.
    if (alarmOptions.wanted && line.sensors.size() > 1) {
        CliError("--stats watches one sensor");
        return kExitUsage;
    }
    // Every message from here on is a line of the watcher's log.
    SetMessageTimeStamps(true);
    if (!options.passwordFile.empty()) {
        if (const int code = ReadPassword(options.passwordFile, options.broker.password);
            code != kExitOk)
            return code;
    }
    for (const std::string* path :
         {&options.broker.caFile, &options.broker.certFile, &options.broker.keyFile}) {
        if (!path->empty() && !QFileInfo(QString::fromStdString(*path)).isReadable()) {
            CliError(*path + ": cannot be read");
            return kExitFile;
        }
    }
    if (const std::string error = MqttPublisher::CheckTlsFiles(options.broker); !error.empty()) {
        CliError(error);
        return kExitFile;
    }
    if (!options.broker.keyFile.empty()) WarnIfOthersMayRead(options.broker.keyFile, "the key");
        // A broker connection that breaks during a write must not end the program by a signal;
        // standard output keeps the usual behaviour (a reader that went away ends it).
#ifdef SIGPIPE
    if (options.mqtt) std::signal(SIGPIPE, SIG_IGN);
#endif
    std::unique_ptr<AlarmTopics> alarms;
    if (alarmOptions.wanted) {
        int code = kExitOk;
        alarms = AlarmTopics::Start(line, alarmOptions, &code);
        if (!alarms) return code;
    }
    WatchInterrupts();
    if (line.sensors.size() > 1) {
        Fleet fleet(line, options);
        return fleet.Run();
    }
    Watcher watcher(line, options, alarms.get());
    return watcher.Run();
}
