// kolvex-cli watch as a process against the simulator, to standard output and to a real
// mosquitto broker on loopback, read back by mosquitto_sub: the values, the retained status
// and info, the last will, a lost sensor and a lost broker.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "IniText.h"
#include "ParameterFile.h"
#include "cli/cli_fixture.h"
#include "support/LineProcess.h"
#include "support/MqttBroker.h"

namespace {

// The scene every test measures: raw 1000, 1200, 900 with the factory factors (1024, so the
// calibrated values are the raw ones) in calculation mode 0: X = 4096 * 1000 / 3100 = 1321,
// Y = 4096 * 1200 / 3100 = 1585, INT = 3100 / 3 = 1033. The factory teach table has no row
// near it and the evaluation mode is BEST HIT: no colour (255, group 255), delta C -1. IN0 is
// switched off, so trigger 0. The temperature swings in 3100 - 53 .. 3100 + 53.
const QString kScene = QStringLiteral("scene exact 1000,1200,900 noise=0");
const QRegularExpression kValues(QStringLiteral(
    "^\\{\"time\":\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z)\",\"red\":1000,"
    "\"green\":1200,\"blue\":900,\"x\":1321,\"y\":1585,\"int\":1033,\"deltaC\":-1,\"color\":255,"
    "\"group\":255,\"trigger\":0,\"temp\":(\\d+)\\}$"));
// The time stamp at the start of every message on standard error.
const QString kStamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ");
constexpr int kWaitMs = 15000;

QRegularExpression Stamped(const QString& text) {
    return QRegularExpression(kStamp + QRegularExpression::escape(text) + QStringLiteral("$"));
}

// Checks one values payload against the scene; returns its time in ms since 1970 (0 when it
// does not match).
qint64 CheckValues(const QString& json) {
    const QRegularExpressionMatch m = kValues.match(json);
    EXPECT_TRUE(m.hasMatch()) << json.toStdString();
    if (!m.hasMatch()) return 0;
    const int temp = m.captured(2).toInt();
    EXPECT_GE(temp, 3047);
    EXPECT_LE(temp, 3153);
    const QDateTime time = QDateTime::fromString(m.captured(1), Qt::ISODateWithMs);
    EXPECT_TRUE(time.isValid());
    EXPECT_EQ(time.timeSpec(), Qt::UTC);
    EXPECT_LE(qAbs(time.msecsTo(QDateTime::currentDateTimeUtc())), 60000) << json.toStdString();
    return time.toMSecsSinceEpoch();
}

class Watch : public CliFixture {
  protected:
    MqttBroker broker;
    MqttSubscriber subscriber;
    LineProcess watcher;

    // Without its trace unless asked for: nobody reads that while a watcher runs at full
    // speed, and a simulator blocked on a full pipe would stop answering.
    void StartSensor(const QStringList& faults = {}, bool trace = false) {
        SimProcess::Options options;
        options.trace = trace;
        options.faults = faults;
        ASSERT_TRUE(sim.start(options));
        ASSERT_TRUE(sim.control(kScene));
        ASSERT_TRUE(sim.control(QStringLiteral("in0-period 0")));
    }

    // The default topic prefix, worked out by hand from the sensor's address.
    QString Prefix() const { return QStringLiteral("kolvex/127.0.0.1_%1").arg(sim.port()); }

    void StartWatcher(const QStringList& args) {
        ASSERT_TRUE(watcher.start(QStringLiteral(KOLVEX_CLI_PATH),
                                  LinkArgs() + QStringList{QStringLiteral("watch")} + args));
    }

    QStringList MqttArgs() const { return {QStringLiteral("--mqtt"), broker.address()}; }

    // Simulator, broker, a subscriber to kolvex/# and the watcher with its MQTT arguments and
    // extra; returns the index of the first status online (-1 when it did not come).
    int StartWatching(const QStringList& extra = {}) {
        StartSensor();
        if (HasFatalFailure() || !broker.start() ||
            !subscriber.start(broker.port(), QStringLiteral("kolvex/#")))
            return -1;
        StartWatcher(MqttArgs() + extra);
        return WaitStatus(QStringLiteral("online"));
    }

    // Index of the next message from `from` on: status `status` (published while subscribed).
    int WaitStatus(const QString& status, int from = 0) {
        return subscriber.waitFor(
            QRegularExpression(QStringLiteral("^0 %1/status %2$").arg(Prefix(), status)), kWaitMs,
            from);
    }

    // Index of the next values message from `from` on; its payload in *json.
    int WaitValues(int from = 0, QString* json = nullptr) {
        const QString head = QStringLiteral("0 %1/values ").arg(Prefix());
        const int at = subscriber.waitFor(
            QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(head)), kWaitMs,
            from);
        if (at >= 0 && json) *json = subscriber.messages()[at].mid(head.size());
        return at;
    }

    QString Retained(const QString& leaf, const QStringList& subscriberArgs = {}) {
        return RetainedMessage(broker.port(), Prefix() + "/" + leaf, subscriberArgs);
    }

    QString Info(int dropped) const {
        return QStringLiteral(
                   "1 %1/info {\"firmware\":\"KOLVEX CS-3 colour sensor FW 2.07 (simulated)\","
                   "\"program\":\"kolvex-cli\",\"version\":\"%2\",\"dropped\":%3}")
            .arg(Prefix(), QStringLiteral(KOLVEX_VERSION))
            .arg(dropped);
    }
};

TEST_F(Watch, JsonLinesOnStandardOutputWithTheSimulatorsValues) {
    StartSensor();
    StartWatcher({QStringLiteral("--count"), QStringLiteral("3")});
    ASSERT_EQ(watcher.waitForExit(kWaitMs), 0);
    const QStringList lines = watcher.outLines();
    ASSERT_EQ(lines.size(), 3);
    qint64 previous = 0;
    for (const QString& line : lines) {
        const qint64 time = CheckValues(line);
        EXPECT_GE(time, previous);
        previous = time;
    }
    EXPECT_EQ(watcher.errLines(), QStringList());
}

TEST_F(Watch, AnErrorReplyKeepsTheLinkAndTheFramesComeAgain) {
    StartSensor({QStringLiteral("error1@cmd=8@count=1")}, true);
    StartWatcher({QStringLiteral("--count"), QStringLiteral("2")});
    ASSERT_EQ(watcher.waitForExit(kWaitMs), 0);
    ASSERT_EQ(watcher.outLines().size(), 2);
    CheckValues(watcher.outLines()[0]);
    const QString target = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    // One line an event, every one stamped: the report's two lines are joined.
    const QStringList err = watcher.errLines();
    ASSERT_EQ(err.size(), 3) << err.join('\n').toStdString();
    EXPECT_TRUE(Stamped(QStringLiteral("INVALIDE ORDER NUMBER! VERIFY PC AND SENSOR SOFTWARE!"))
                    .match(err[0])
                    .hasMatch())
        << err[0].toStdString();
    EXPECT_TRUE(Stamped("kolvex-cli: " + target +
                        ": the sensor did not know the command (error reply 1) (command 8)")
                    .match(err[1])
                    .hasMatch());
    // One lost measurement: no pause, the next request follows at once.
    EXPECT_TRUE(Stamped("kolvex-cli: " + target + ": data frames again").match(err[2]).hasMatch());
    // One connection, identified once: the link was not opened again.
    EXPECT_EQ(SimRequests().count(QStringLiteral("cmd=7 par=0 len=0")), 1);
}

struct UsageCase {
    const char* name;
    QStringList args;  // after "watch"
    int exitCode;
    const char* message;  // on standard error
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchUsage : public Watch, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(WatchUsage, RefusedBeforeTheSensorIsReached) {
    const UsageCase& c = GetParam();
    const CliResult result = RunCli(QStringList{QStringLiteral("--tcp"),
                                                QStringLiteral("127.0.0.1:%1").arg(RefusedPort()),
                                                QStringLiteral("watch")} +
                                    c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchUsage,
    ::testing::Values(
        UsageCase{"TopicWithoutBroker", {"--topic", "a/b"}, 2, "--topic needs --mqtt HOST:PORT"},
        UsageCase{"QosTwo", {"--mqtt", "127.0.0.1:1883", "--qos", "2"}, 2, "--qos takes 0 or 1"},
        UsageCase{"BrokerWithoutPort", {"--mqtt", "broker"}, 2, "--mqtt needs HOST:PORT"},
        UsageCase{"WildcardTopic",
                  {"--mqtt", "127.0.0.1:1883", "--topic", "plant/+/s7"},
                  2,
                  "'plant/+/s7' cannot prefix a topic"},
        UsageCase{"PasswordWithoutUser",
                  {"--mqtt", "127.0.0.1:1883", "--password-file", "/dev/null"},
                  2,
                  "--password-file needs --username"},
        UsageCase{"ZeroInterval", {"--interval", "0"}, 2, "--interval takes seconds above 0"},
        UsageCase{"MissingPasswordFile",
                  {"--mqtt", "127.0.0.1:1883", "--username", "u", "--password-file",
                   "/nonexistent/kolvex.pw"},
                  3,
                  "/nonexistent/kolvex.pw: cannot be read"},
        UsageCase{"MissingCaFile",
                  {"--mqtt", "127.0.0.1:1883", "--tls-ca", "/nonexistent/ca.crt"},
                  3,
                  "/nonexistent/ca.crt: cannot be read"},
        UsageCase{"CaFileWithoutCertificate",
                  {"--mqtt", "127.0.0.1:1883", "--tls-ca", "/dev/null"},
                  3,
                  "/dev/null: holds no certificate (PEM) to check the broker against"},
        UsageCase{"EmptyPasswordFile",
                  {"--mqtt", "127.0.0.1:1883", "--username", "u", "--password-file", "/dev/null"},
                  3,
                  "/dev/null: holds no password (its first line is empty)"},
        UsageCase{"ClientCertificateWithoutKey",
                  {"--mqtt", "127.0.0.1:1883", "--tls-ca", "/dev/null", "--tls-cert", "c.crt"},
                  2,
                  "--tls-cert needs --tls-key"},
        UsageCase{"ClientKeyWithoutCertificate",
                  {"--mqtt", "127.0.0.1:1883", "--tls-ca", "/dev/null", "--tls-key", "c.key"},
                  2,
                  "--tls-key needs --tls-cert"},
        UsageCase{"ClientCertificateWithoutCa",
                  {"--mqtt", "127.0.0.1:1883", "--tls-cert", "c.crt", "--tls-key", "c.key"},
                  2,
                  "--tls-cert needs --tls-ca"},
        UsageCase{"StatsWithoutBroker",
                  {"--stats", "--params", "p.ini"},
                  2,
                  "--stats publishes alarm topics: it needs --mqtt without --sparkplug"},
        UsageCase{
            "StatsWithSparkplug",
            {"--mqtt", "127.0.0.1:1883", "--sparkplug", "g/n", "--stats", "--params", "p.ini"},
            2,
            "--stats publishes alarm topics: it needs --mqtt without --sparkplug"},
        UsageCase{"ParamsWithoutStats",
                  {"--mqtt", "127.0.0.1:1883", "--params", "p.ini"},
                  2,
                  "--params, --stats-from, --force and --accept-defaults go with --stats"},
        UsageCase{"StatsWithoutParameterSet",
                  {"--mqtt", "127.0.0.1:1883", "--stats"},
                  2,
                  "--stats needs the parameter set once"},
        UsageCase{"StatsFromAFile",
                  {"--mqtt", "127.0.0.1:1883", "--stats", "--stats-from", "p.ini"},
                  2,
                  "--stats-from takes ram:0, ram:1, eeprom:0 or eeprom:1, not 'p.ini'"},
        UsageCase{"MissingParameterFile",
                  {"--mqtt", "127.0.0.1:1883", "--stats", "--params", "/nonexistent/p.ini"},
                  3,
                  "/nonexistent/p.ini: cannot be read"},
        UsageCase{"MissingClientKey",
                  {"--mqtt", "127.0.0.1:1883", "--tls-ca", "/dev/null", "--tls-cert", "/dev/null",
                   "--tls-key", "/nonexistent/client.key"},
                  3,
                  "/nonexistent/client.key: cannot be read"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// With --stats, each evaluated row's alarm state is a retained topic: both rows at the start,
// and row 0's again when its capability alarm is raised. Row 0 is taught on the centre of the
// sensor's noisy cloud with its tolerance about the cloud's spread, so the frames it takes fill
// its circle: their margin to it is far less than three of their standard deviations.
TEST_F(Watch, StatsPublishTheRowsAlarmStatesRetained) {
    StartSensor();
    ASSERT_TRUE(sim.control(QStringLiteral("scene exact 1000,1200,900 noise=400")));
    // The cloud: 40 frames as the watcher writes them.
    constexpr int kSamples = 40;
    const CliResult sample = Cli({"watch", "--count", QString::number(kSamples)});
    ASSERT_EQ(sample.exitCode, 0) << sample.err.toStdString();
    const QList<QByteArray> lines = sample.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), kSamples);
    double sum[3] = {}, squares[3] = {};
    for (const QByteArray& line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const double v[3] = {o["x"].toDouble(), o["y"].toDouble(), o["int"].toDouble()};
        for (int a = 0; a < 3; ++a) {
            sum[a] += v[a];
            squares[a] += v[a] * v[a];
        }
    }
    double mean[3], sd[3];
    for (int a = 0; a < 3; ++a) {
        mean[a] = sum[a] / kSamples;
        sd[a] = std::sqrt(std::max(0.0, squares[a] / kSamples - mean[a] * mean[a]));
    }
    ASSERT_GE(std::min(sd[0], sd[1]), 2.0) << "the scene's noise gives too small a cloud";
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwCalcMode] = kCalcXy2d;
    block.general[kPwMaxVecNo] = 2;
    block.general[kPwIntlim] = 0;
    const auto word = [](double v) { return static_cast<std::uint16_t>(std::lround(v)); };
    const std::uint16_t rows[2][5] = {{word(mean[0]), word(mean[1]), word(std::hypot(sd[0], sd[1])),
                                       word(mean[2]), word(6 * sd[2] + 50)},
                                      {100, 100, 10, 100, 10}};
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
    }
    WriteParameterFileOf(Path("p.ini"), block);

    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("kolvex/#")));
    StartWatcher(MqttArgs() + QStringList{"--stats", "--params", Path("p.ini")});
    const QString row1 = QStringLiteral(
        "{\"row\":1,\"alarm\":false,\"capabilityAlarm\":false,\"runRuleAlarm\":false,"
        "\"capability\":null,\"frames\":0,\"subgroups\":0}");
    const auto said = [this](int row, const QString& payloadStart) {
        return QRegularExpression(QStringLiteral("^0 %1 ").arg(QRegularExpression::escape(
                                      Prefix() + "/alarms/" + QString::number(row))) +
                                  QRegularExpression::escape(payloadStart));
    };
    EXPECT_GE(subscriber.waitFor(said(1, row1), kWaitMs), 0)
        << subscriber.messages().join('\n').toStdString();
    const int quiet = subscriber.waitFor(
        said(0, QStringLiteral("{\"row\":0,\"alarm\":false,\"capabilityAlarm\":false,")), kWaitMs);
    EXPECT_GE(quiet, 0) << subscriber.messages().join('\n').toStdString();
    const QString raised = QStringLiteral("{\"row\":0,\"alarm\":true,\"capabilityAlarm\":true,");
    EXPECT_GT(subscriber.waitFor(said(0, raised), kWaitMs, quiet + 1), quiet)
        << subscriber.messages().join('\n').toStdString();
    // A subscriber that comes later is told every row's state at once.
    EXPECT_TRUE(
        Retained(QStringLiteral("alarms/0")).startsWith("1 " + Prefix() + "/alarms/0 " + raised));
    EXPECT_EQ(Retained(QStringLiteral("alarms/1")), "1 " + Prefix() + "/alarms/1 " + row1);
}

TEST_F(Watch, PublishesValuesAndRetainsStatusAndInfo) {
    ASSERT_GE(StartWatching(), 0);
    int at = -1;
    for (int i = 0; i < 3; ++i) {
        QString json;
        at = WaitValues(at + 1, &json);
        ASSERT_GE(at, 0) << subscriber.messages().join('\n').toStdString();
        CheckValues(json);
    }
    // A subscriber that comes later is told the state at once.
    EXPECT_EQ(Retained(QStringLiteral("status")), "1 " + Prefix() + "/status online");
    EXPECT_EQ(Retained(QStringLiteral("info")), Info(0));
    EXPECT_EQ(watcher.errLines(), QStringList());
}

struct StopCase {
    const char* name;
    bool kill;  // SIGKILL: the broker publishes the last will; SIGTERM: the watcher itself
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchStop : public Watch, public ::testing::WithParamInterface<StopCase> {};

TEST_P(WatchStop, StatusOfflineRetainedAfterTheWatcherEnds) {
    const int online = StartWatching();
    ASSERT_GE(online, 0);
    ASSERT_GE(WaitValues(online), 0);
    if (GetParam().kill) {
        EXPECT_EQ(watcher.kill(), -1);
    } else {
        EXPECT_EQ(watcher.terminate(), 0);
    }
    ASSERT_GE(WaitStatus(QStringLiteral("offline"), online), 0);
    EXPECT_EQ(Retained(QStringLiteral("status")), "1 " + Prefix() + "/status offline");
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchStop,
                         ::testing::Values(StopCase{"Sigterm", false}, StopCase{"Sigkill", true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// An empty prefix (a unit's optional setting left out) is the default one.
TEST_F(Watch, EmptyTopicIsTheDefaultPrefix) {
    EXPECT_GE(StartWatching({QStringLiteral("--topic"), QString()}), 0)
        << watcher.errLines().join('\n').toStdString();
}

// The service manager's end of NOTIFY_SOCKET: a datagram socket in the test's folder, and
// the environment the watcher is started with (set for the child, taken back after).
class NotifySocket {
  public:
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
        qunsetenv("NOTIFY_SOCKET");
        qunsetenv("WATCHDOG_USEC");
    }
    bool open(const QString& path, qint64 watchdogUsec) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (fd_ < 0 || name.size() >= static_cast<int>(sizeof address.sun_path)) return false;
        std::memcpy(address.sun_path, name.constData(), name.size());
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
        qputenv("NOTIFY_SOCKET", name);
        if (watchdogUsec > 0) qputenv("WATCHDOG_USEC", QByteArray::number(watchdogUsec));
        return true;
    }
    // Waits until a message (a datagram, one or more lines) equal to text has come; the number
    // of messages received until then, or -1.
    int waitFor(const QString& text, int timeoutMs = kWaitMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            for (int i = checked_; i < messages_.size(); ++i) {
                if (messages_[i] == text) {
                    checked_ = i + 1;
                    return i + 1;
                }
            }
            checked_ = static_cast<int>(messages_.size());
            if (deadline.hasExpired()) return -1;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
                continue;
            std::array<char, 4096> buffer{};
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n > 0) messages_ << QString::fromUtf8(buffer.data(), static_cast<int>(n));
        }
    }
    const QStringList& messages() const { return messages_; }

  private:
    int fd_ = -1;
    QStringList messages_;
    int checked_ = 0;
};

// Under systemd: ready once a frame went to the broker, not before; the watchdog's heartbeat
// (twice a period) only when it asks for one; stopping said on SIGTERM.
TEST_F(Watch, TellsTheServiceManagerReadyAliveAndStopping) {
    for (const bool watchdog : {true, false}) {
        SCOPED_TRACE(watchdog ? "watchdog" : "no watchdog");
        if (!sim.running()) StartSensor();
        if (!broker.running()) {
            ASSERT_TRUE(broker.start());
        }
        ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("kolvex/#")));
        // The sensor is away at first: the watcher runs, but is not ready.
        ASSERT_TRUE(sim.control(QStringLiteral("fault close")));
        // Set for the watcher only (the broker tells a service manager of its own start).
        NotifySocket manager;
        QFile::remove(Path(QStringLiteral("notify")));
        ASSERT_TRUE(manager.open(Path(QStringLiteral("notify")), watchdog ? 400000 : 0));
        StartWatcher(MqttArgs());
        ASSERT_GE(manager.waitFor(QStringLiteral("STATUS=sensor sensor-lost")), 0);
        if (watchdog) {
            // The heartbeat goes on while a lost sensor is tried again.
            ASSERT_GE(manager.waitFor(QStringLiteral("WATCHDOG=1")), 0);
            ASSERT_GE(manager.waitFor(QStringLiteral("WATCHDOG=1")), 0);
        }
        EXPECT_FALSE(manager.messages().contains(QStringLiteral("READY=1")))
            << manager.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(sim.control(QStringLiteral("clear")));
        const int ready = manager.waitFor(QStringLiteral("READY=1"));
        ASSERT_GE(ready, 0) << manager.messages().join('|').toStdString();
        EXPECT_GE(WaitValues(), 0);
        if (watchdog) {
            ASSERT_GE(manager.waitFor(QStringLiteral("WATCHDOG=1")), 0);
            ASSERT_GE(manager.waitFor(QStringLiteral("WATCHDOG=1")), 0);
        }
        EXPECT_EQ(watcher.terminate(), 0);
        EXPECT_GE(manager.waitFor(QStringLiteral("STOPPING=1")), 0);
        EXPECT_EQ(manager.messages().count(QStringLiteral("READY=1")), 1);
        if (!watchdog) {
            EXPECT_FALSE(manager.messages().contains(QStringLiteral("WATCHDOG=1")));
        }
        subscriber.stop();
    }
}

TEST_F(Watch, ClosedSensorConnectionIsSensorLostUntilItAnswersAgain) {
    const int online = StartWatching();
    ASSERT_GE(online, 0);
    ASSERT_TRUE(sim.control(QStringLiteral("fault close")));
    const int lost = WaitStatus(QStringLiteral("sensor-lost"), online);
    ASSERT_GE(lost, 0);
    EXPECT_GE(watcher.waitForErr(Stamped(QStringLiteral("SERVER HAS CLOSED CONNECTION!")), kWaitMs),
              0);
    ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    const int back = WaitStatus(QStringLiteral("online"), lost);
    ASSERT_GE(back, 0);
    QString json;
    ASSERT_GE(WaitValues(back, &json), 0);
    CheckValues(json);
    EXPECT_GE(
        watcher.waitForErr(
            Stamped(QStringLiteral("kolvex-cli: 127.0.0.1:%1: data frames again").arg(sim.port())),
            kWaitMs),
        0);
    EXPECT_EQ(Retained(QStringLiteral("status")), "1 " + Prefix() + "/status online");
}

// What a data request can bring besides a measurement. The sensor that answers, even with a
// damaged frame or an error reply, is still there: each such reply is one lost measurement,
// counted with the dropped frames in info, the status stays online and the link is not opened
// again. Only a link that brings no reply (closed, silent) is sensor-lost.
struct OutcomeCase {
    const char* name;
    const char* fault;  // on data requests only
    bool linkLost;
    int lostMeasurements;  // in info at the end
    int pauses;            // back-offs announced while the link stays
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchOutcome : public Watch, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(WatchOutcome, OnlyALostLinkIsSensorLost) {
    const OutcomeCase& c = GetParam();
    StartSensor({QString::fromLatin1(c.fault)}, true);
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("kolvex/#")));
    StartWatcher(MqttArgs() + QStringList{QStringLiteral("--interval"), QStringLiteral("0.05"),
                                          QStringLiteral("--count"), QStringLiteral("4")});
    const int online = WaitStatus(QStringLiteral("online"));
    ASSERT_GE(online, 0);
    if (c.linkLost) {
        // A silent sensor stays silent until told otherwise; a closed connection is opened
        // again anyway.
        ASSERT_GE(WaitStatus(QStringLiteral("sensor-lost"), online), 0);
        ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    }
    ASSERT_EQ(watcher.waitForExit(3 * kWaitMs), 0) << watcher.errLines().join('\n').toStdString();
    ASSERT_GE(WaitStatus(QStringLiteral("offline"), online), 0);
    const QStringList messages = subscriber.messages();
    const QString lost = QStringLiteral("0 %1/status sensor-lost").arg(Prefix());
    const QStringList err = watcher.errLines();
    const QString target = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    EXPECT_EQ(
        messages
            .filter(QRegularExpression("^0 " + QRegularExpression::escape(Prefix()) + "/values "))
            .size(),
        4);
    EXPECT_EQ(
        err.filter(QRegularExpression(QRegularExpression::escape(target) + ": data frames again$"))
            .size(),
        1)
        << err.join('\n').toStdString();
    if (c.linkLost) {
        EXPECT_GE(messages.count(lost), 1);
        EXPECT_EQ(Retained(QStringLiteral("info")), Info(c.lostMeasurements));
        EXPECT_GE(SimRequests().count(QStringLiteral("cmd=7 par=0 len=0")), 2);
    } else {
        EXPECT_EQ(messages.count(lost), 0) << messages.join('\n').toStdString();
        // The lost measurements, none dropped by the broker.
        EXPECT_EQ(Retained(QStringLiteral("info")), Info(c.lostMeasurements));
        // The link opened and identified once; a pause only for a long run of them.
        EXPECT_EQ(err.filter(QStringLiteral("next try")).size(), c.pauses)
            << err.join('\n').toStdString();
        EXPECT_EQ(SimRequests().count(QStringLiteral("cmd=7 par=0 len=0")), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchOutcome,
    ::testing::Values(OutcomeCase{"BadHeaderCrc", "bad-header-crc@cmd=8@count=3", false, 3, 0},
                      OutcomeCase{"BadDataCrc", "bad-data-crc@cmd=8@count=3", false, 3, 0},
                      OutcomeCase{"ErrorReply1", "error1@cmd=8@count=3", false, 3, 0},
                      OutcomeCase{"ErrorReply2", "error2@cmd=8@count=3", false, 3, 0},
                      // The 10th and the 11th in a row wait 1 and 2 s before the next request.
                      OutcomeCase{"ElevenErrorRepliesInARow", "error1@cmd=8@count=11", false, 11,
                                  2},
                      OutcomeCase{"Closed", "close@cmd=8@count=1", true, 0, 0},
                      OutcomeCase{"Silent", "silent@cmd=8@count=1", true, 0, 0}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A silent sensor is asked again while it is lost, and a question that found it silent is not
// followed by a back-off: once it answers, the next question gets its reply and frames flow.
// The sensor is cleared while a question waits for it: what is said after that is the return
// of the frames, with no pause announced in between.
TEST_F(Watch, DataFlowsAgainRightAfterASilenceEnds) {
    StartSensor({}, true);
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("kolvex/#")));
    StartWatcher(MqttArgs() + QStringList{QStringLiteral("--interval"), QStringLiteral("0.1")});
    const int online = WaitStatus(QStringLiteral("online"));
    ASSERT_GE(online, 0);
    ASSERT_GE(WaitValues(online), 0);
    ASSERT_TRUE(sim.control(QStringLiteral("fault silent")));
    const int lost = WaitStatus(QStringLiteral("sensor-lost"), online);
    ASSERT_GE(lost, 0);
    // Wait for a question the silent sensor ignores after the loss was published.
    const auto ignored = [this] {
        return sim.traceLines().filter(QStringLiteral("IGNORED")).size();
    };
    const qsizetype before = ignored();
    QDeadlineTimer deadline(kWaitMs);
    while (ignored() <= before && !deadline.hasExpired()) {
    }
    ASSERT_GT(ignored(), before);
    const int errFrom = static_cast<int>(watcher.errLines().size());
    ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    const int back = WaitStatus(QStringLiteral("online"), lost);
    ASSERT_GE(back, 0);
    QString json;
    ASSERT_GE(WaitValues(back, &json), 0);
    CheckValues(json);
    const QString target = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    const int again = watcher.waitForErr(Stamped("kolvex-cli: " + target + ": data frames again"),
                                         kWaitMs, errFrom);
    ASSERT_GE(again, 0);
    const QStringList err = watcher.errLines().mid(errFrom, again - errFrom);
    EXPECT_TRUE(err.filter(QStringLiteral("next try")).isEmpty()) << err.join('\n').toStdString();
    // A silence loses no measurement: nothing was answered.
    EXPECT_EQ(Retained(QStringLiteral("info")), Info(0));
    EXPECT_EQ(Retained(QStringLiteral("status")), "1 " + Prefix() + "/status online");
}

// A broker that takes the connection and does not answer it: while that first connection is on
// its way the sensor is not asked for anything (a frame read then would only be dropped), and
// SIGTERM ends the wait as it ends the watcher.
TEST_F(Watch, SensorWaitsForTheFirstBrokerConnectionToSettle) {
    StartSensor({}, true);
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost, 0));
    StartWatcher({QStringLiteral("--mqtt"), QStringLiteral("127.0.0.1:%1").arg(mute.serverPort())});
    ASSERT_TRUE(mute.waitForNewConnection(kWaitMs));
    QThread::msleep(1500);
    EXPECT_TRUE(sim.traceLines().filter(QStringLiteral("REQ ")).isEmpty())
        << sim.traceLines().join('\n').toStdString();
    EXPECT_EQ(watcher.terminate(), 0);
}

TEST_F(Watch, UnreachableSensorIsSensorLostWithNoFirmwareKnown) {
    ASSERT_TRUE(broker.start());
    const quint16 nobody = RefusedPort();
    ASSERT_TRUE(watcher.start(QStringLiteral(KOLVEX_CLI_PATH),
                              {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(nobody),
                               QStringLiteral("watch"), QStringLiteral("--mqtt"), broker.address(),
                               QStringLiteral("--topic"), QStringLiteral("plant/line1/s7/")}));
    const QString target = QStringLiteral("127.0.0.1:%1").arg(nobody);
    ASSERT_GE(watcher.waitForErr(Stamped("kolvex-cli: cannot reach the sensor at " + target +
                                         ": connection refused"),
                                 kWaitMs),
              0);
    EXPECT_GE(watcher.waitForErr(Stamped("kolvex-cli: " + target + ": next try in 1 s"), kWaitMs),
              0);
    // The '/' at the end of --topic is not doubled.
    EXPECT_EQ(RetainedMessage(broker.port(), QStringLiteral("plant/line1/s7/status")),
              QStringLiteral("1 plant/line1/s7/status sensor-lost"));
    EXPECT_EQ(RetainedMessage(broker.port(), QStringLiteral("plant/line1/s7/info")),
              QStringLiteral("1 plant/line1/s7/info {\"firmware\":null,\"program\":\"kolvex-cli\","
                             "\"version\":\"%1\",\"dropped\":0}")
                  .arg(QStringLiteral(KOLVEX_VERSION)));
    EXPECT_TRUE(watcher.running());
}

struct RestartCase {
    const char* name;
    int qos;
};

void PrintTo(const RestartCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchBrokerRestart : public Watch, public ::testing::WithParamInterface<RestartCase> {};

// The broker goes away and comes back without its store. QoS 0: the frames read meanwhile are
// dropped and counted in info; QoS 1: they are kept and published when it is back.
TEST_P(WatchBrokerRestart, PublishingResumesAndTheStateIsPublishedAgain) {
    const int qos = GetParam().qos;
    // 100 frames a second: a bounded number waits at QoS 1.
    ASSERT_GE(WaitValues(StartWatching({QStringLiteral("--qos"), QString::number(qos),
                                        QStringLiteral("--interval"), QStringLiteral("0.01")})),
              0);
    subscriber.stop();
    broker.stop();
    const QString name = "kolvex-cli: broker " + broker.address() + ": ";
    ASSERT_GE(
        watcher.waitForErr(Stamped(name + "the connection was lost; next try in 1 s"), kWaitMs), 0);
    // After the second failure the next try is 2 s away: time to subscribe before it.
    ASSERT_GE(watcher.waitForErr(Stamped(name + "cannot connect: Connection refused; next try "
                                                "in 2 s"),
                                 kWaitMs),
              0);
    const qint64 restartedAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(broker.restart());
    MqttSubscriber again;
    ASSERT_TRUE(again.start(broker.port(), QStringLiteral("kolvex/#")));
    const QString head = "0 " + Prefix() + "/values ";
    const int first = again.waitFor(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(head)), kWaitMs);
    ASSERT_GE(first, 0);
    const qint64 firstTime = CheckValues(again.messages()[first].mid(head.size()));
    if (qos == 1) {
        EXPECT_LT(firstTime, restartedAt) << "the frames read while the broker was away";
    } else {
        EXPECT_GT(firstTime, restartedAt) << "no frame from the time the broker was away";
    }
    EXPECT_GE(watcher.waitForErr(Stamped(name + "connected again"), kWaitMs), 0);
    EXPECT_EQ(Retained(QStringLiteral("status")), "1 " + Prefix() + "/status online");
    const QRegularExpressionMatch info =
        QRegularExpression(QStringLiteral("\"dropped\":(\\d+)\\}$"))
            .match(Retained(QStringLiteral("info")));
    ASSERT_TRUE(info.hasMatch());
    if (qos == 1) {
        EXPECT_EQ(info.captured(1).toInt(), 0);
    } else {
        EXPECT_GT(info.captured(1).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchBrokerRestart,
                         ::testing::Values(RestartCase{"Qos0", 0}, RestartCase{"Qos1", 1}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

class WatchBrokerBacklog : public Watch, public ::testing::WithParamInterface<RestartCase> {};

// The broker stops reading but keeps the connection: at most 10000 messages wait in the
// watcher, the rest are dropped and counted, and publishing goes on when it reads again.
TEST_P(WatchBrokerBacklog, FramesTheBrokerCannotTakeAreDroppedAndCounted) {
    ASSERT_GE(WaitValues(StartWatching({QStringLiteral("--qos"), QString::number(GetParam().qos)})),
              0);
    subscriber.stop();
    ASSERT_TRUE(broker.pause(true));
    const QString name = "kolvex-cli: broker " + broker.address() + ": ";
    const int full = watcher.waitForErr(
        Stamped(name + "10000 messages wait; frames are dropped and counted until it takes them"),
        kWaitMs);
    broker.pause(false);
    ASSERT_GE(full, 0) << watcher.errLines().join('\n').toStdString();
    const QRegularExpression again(
        kStamp + QRegularExpression::escape(name + "frames are published again; ") +
        "(\\d+) dropped so far$");
    const int at = watcher.waitForErr(again, kWaitMs, full);
    ASSERT_GE(at, 0) << watcher.errLines().join('\n').toStdString();
    const int dropped = again.match(watcher.errLines()[at]).captured(1).toInt();
    EXPECT_GT(dropped, 0);
    // The count reaches info (published behind what waited).
    const QRegularExpression counted(QStringLiteral("\"dropped\":(\\d+)\\}$"));
    int published = 0;
    for (int i = 0; i < 20 && published < dropped; ++i)
        published = counted.match(Retained(QStringLiteral("info"))).captured(1).toInt();
    EXPECT_GE(published, dropped);
    // The connection itself held all along.
    EXPECT_EQ(watcher.errLines().size(), 2) << watcher.errLines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchBrokerBacklog,
                         ::testing::Values(RestartCase{"Qos0", 0}, RestartCase{"Qos1", 1}),
                         [](const ::testing::TestParamInfo<RestartCase>& info) {
                             return std::string(info.param.name);
                         });

// Runs a program to its end (bounded); true when it exits 0.
bool RunToEnd(const QString& program, const QStringList& args) {
    LineProcess p;
    return p.start(program, args) && p.waitForExit(20000) == 0;
}

// The brokers of the plant, each on its own loopback port.
enum class Broker {
    kPassword,       // a password file, any topic
    kPasswordAcl,    // a password file and an access list that allows only other/#
    kTls,            // TLS with a certificate for 127.0.0.1 from the test CA
    kTlsOtherName,   // TLS with a certificate from the test CA for another name
    kTlsClientCert,  // TLS that requires a client certificate from the test CA
    kPlain,          // anonymous, no TLS
};

// What the watcher is given.
enum class Client {
    kRightPassword,
    kWrongPassword,
    kTestCa,       // --tls-ca with the CA that signed the broker's certificate
    kOtherCa,      // --tls-ca with another CA
    kClientCert,   // the test CA and a client certificate from it
    kOtherClient,  // the test CA and a client certificate from another CA
};

struct AccessCase {
    const char* name;
    Broker broker;
    Client client;
    // The message after "broker 127.0.0.1:PORT: " when refused, a regular expression in which
    // {dir} is the folder of the certificates and {prefix} the topic prefix; nullptr when the
    // watcher gets in.
    const char* refusal;
};

void PrintTo(const AccessCase& c, std::ostream* os) {
    *os << c.name;
}

class WatchBrokerAccess : public Watch, public ::testing::WithParamInterface<AccessCase> {
  protected:
    QString File(const char* name) const { return broker.filePath(QString::fromLatin1(name)); }

    // A CA, a second CA, certificates for the broker (one for 127.0.0.1, one for another name)
    // and client certificates from each CA, in the broker's folder.
    void MakeCertificates() {
        const QString ssl = QStringLiteral("openssl");
        for (const char* ext : {"ip", "name"}) {
            QFile file(File(ext) + ".cnf");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(std::string(ext) == "ip" ? "subjectAltName=IP:127.0.0.1\n"
                                                : "subjectAltName=DNS:broker.plant.example\n");
        }
        const QStringList ec = {
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        for (const char* ca : {"ca", "other-ca"}) {
            ASSERT_TRUE(RunToEnd(
                ssl, QStringList{"req", "-x509"} + ec +
                         QStringList{"-keyout", File(ca) + ".key", "-out", File(ca) + ".crt",
                                     "-days", "2", "-subj", "/CN=kolvex test CA"}));
        }
        // name, signing CA, subject, extension file (empty: none)
        const std::vector<std::array<const char*, 4>> leaves = {
            {"server", "ca", "/CN=127.0.0.1", "ip"},
            {"server-other-name", "ca", "/CN=broker.plant.example", "name"},
            {"client", "ca", "/CN=line1", ""},
            {"other-client", "other-ca", "/CN=line1", ""}};
        for (const auto& [name, ca, subject, ext] : leaves) {
            ASSERT_TRUE(RunToEnd(ssl, QStringList{"req"} + ec +
                                          QStringList{"-keyout", File(name) + ".key", "-out",
                                                      File(name) + ".csr", "-subj", subject}));
            QStringList sign = {"x509",
                                "-req",
                                "-in",
                                File(name) + ".csr",
                                "-CA",
                                File(ca) + ".crt",
                                "-CAkey",
                                File(ca) + ".key",
                                "-CAcreateserial",
                                "-out",
                                File(name) + ".crt",
                                "-days",
                                "2"};
            if (*ext) sign << "-extfile" << File(ext) + ".cnf";
            ASSERT_TRUE(RunToEnd(ssl, sign));
        }
    }

    void MakePasswordFile() {
        ASSERT_TRUE(RunToEnd(QStringLiteral("mosquitto_passwd"),
                             {"-c", "-b", File("passwords"), "line1", "s3cret pass"}));
    }

    // The broker's configuration lines, and the subscriber's arguments to read it back.
    void Configure(Broker kind, QStringList& config, QStringList& subscriberArgs) {
        switch (kind) {
            case Broker::kPassword:
            case Broker::kPasswordAcl:
                MakePasswordFile();
                config << "allow_anonymous false"
                       << "password_file " + File("passwords");
                if (kind == Broker::kPasswordAcl) {
                    QFile acl(File("acl"));
                    ASSERT_TRUE(acl.open(QIODevice::WriteOnly));
                    acl.write("user line1\ntopic readwrite other/#\n");
                    config << "acl_file " + File("acl");
                }
                subscriberArgs << "-u"
                               << "line1"
                               << "-P"
                               << "s3cret pass";
                return;
            case Broker::kTls:
            case Broker::kTlsOtherName:
            case Broker::kTlsClientCert: {
                MakeCertificates();
                const QString server =
                    File(kind == Broker::kTlsOtherName ? "server-other-name" : "server");
                config << "cafile " + File("ca.crt") << "certfile " + server + ".crt"
                       << "keyfile " + server + ".key";
                subscriberArgs << "--cafile" << File("ca.crt");
                if (kind == Broker::kTlsOtherName) subscriberArgs << "--insecure";
                if (kind == Broker::kTlsClientCert) {
                    config << "require_certificate true";
                    subscriberArgs << "--cert" << File("client.crt") << "--key"
                                   << File("client.key");
                }
                return;
            }
            case Broker::kPlain:
                MakeCertificates();  // the watcher is given the CA all the same
                return;
        }
    }

    QStringList ClientArgs(Client client) {
        QStringList args;
        switch (client) {
            case Client::kRightPassword:
            case Client::kWrongPassword: {
                const QString mine = Path(QStringLiteral("password"));
                // The first line is the password; what follows it is not.
                WriteAll(mine, client == Client::kRightPassword ? "s3cret pass\r\nnot this\n"
                                                                : "guess\n");
                QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner);
                return {"--username", "line1", "--password-file", mine};
            }
            case Client::kTestCa:
                return {"--tls-ca", File("ca.crt")};
            case Client::kOtherCa:
                return {"--tls-ca", File("other-ca.crt")};
            case Client::kClientCert:
            case Client::kOtherClient: {
                const char* name = client == Client::kClientCert ? "client" : "other-client";
                return {"--tls-ca",          File("ca.crt"), "--tls-cert",
                        File(name) + ".crt", "--tls-key",    File(name) + ".key"};
            }
        }
        return args;
    }
};

// A broker that will not have this client (or this client's messages) is a fault of the
// configuration: said once, in words that name it, nothing published, exit 3 (a service is
// not restarted for it). The broker that takes the client gets the state.
TEST_P(WatchBrokerAccess, RefusedConfigurationEndsTheWatcherOnce) {
    const AccessCase& c = GetParam();
    StartSensor();
    QStringList config;
    QStringList subscriberArgs;
    Configure(c.broker, config, subscriberArgs);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(broker.start(config));
    const QStringList watchArgs = ClientArgs(c.client);
    if (HasFatalFailure()) return;
    StartWatcher(MqttArgs() + watchArgs);
    if (!c.refusal) {
        // Retained online arrives once the watcher got in.
        QString status;
        for (int i = 0; i < 5 && status.isEmpty(); ++i)
            status = Retained(QStringLiteral("status"), subscriberArgs);
        EXPECT_EQ(status, "1 " + Prefix() + "/status online");
        EXPECT_EQ(watcher.errLines(), QStringList());
        return;
    }
    EXPECT_EQ(watcher.waitForExit(kWaitMs), 3) << watcher.errLines().join('\n').toStdString();
    const QString refusal =
        QString::fromLatin1(c.refusal)
            .replace(QStringLiteral("{dir}"), QRegularExpression::escape(File("x").chopped(1)))
            .replace(QStringLiteral("{prefix}"), QRegularExpression::escape(Prefix()));
    const QRegularExpression expected(
        kStamp + QRegularExpression::escape("kolvex-cli: broker " + broker.address() + ": ") +
        refusal + QRegularExpression::escape("; a fault of the configuration: not tried again") +
        "$");
    // Said once, as the last word. (A broker that ends the connection as it refuses may do so
    // before its reason arrives, and a connection that ends with no answer to the TLS greeting
    // may be an overloaded broker: that try counts as a lost connection, and the next one
    // hears the reason or ends the same way.)
    const QStringList err = watcher.errLines();
    ASSERT_FALSE(err.isEmpty());
    EXPECT_TRUE(expected.match(err.last()).hasMatch()) << err.join('\n').toStdString() << "\n"
                                                       << expected.pattern().toStdString();
    EXPECT_EQ(err.filter(QStringLiteral("fault of the configuration")).size(), 1);
    // The tries before it, if any, are lost connections with the usual back-off (a busy
    // machine may lose the broker's reason more than once).
    for (const QString& line : err.mid(0, err.size() - 1))
        EXPECT_TRUE(line.contains(QStringLiteral("; next try in "))) << line.toStdString();
    if (c.broker != Broker::kPlain) {
        EXPECT_EQ(Retained(QStringLiteral("status"), subscriberArgs), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WatchBrokerAccess,
    ::testing::Values(
        AccessCase{"RightPassword", Broker::kPassword, Client::kRightPassword, nullptr},
        AccessCase{"WrongPassword", Broker::kPassword, Client::kWrongPassword,
                   "refused: Not authorized \\(reason code 135\\)"},
        AccessCase{"AclForbidsTheTopics", Broker::kPasswordAcl, Client::kRightPassword,
                   "refused the message to {prefix}/info: Not authorized \\(reason code 135\\)"},
        AccessCase{"TlsRightCa", Broker::kTls, Client::kTestCa, nullptr},
        AccessCase{"TlsOtherCa", Broker::kTls, Client::kOtherCa,
                   "its certificate is not trusted by {dir}other-ca\\.crt \\(.+\\)"},
        AccessCase{"TlsNameMismatch", Broker::kTlsOtherName, Client::kTestCa,
                   "its certificate is not made out to 127\\.0\\.0\\.1 \\(name mismatch\\)"},
        AccessCase{"TlsOnAPlainPort", Broker::kPlain, Client::kTestCa,
                   "not a TLS server \\(no TLS answer to the TLS greeting; is this its plain "
                   "MQTT port\\?\\)"},
        AccessCase{"ClientCertificateMissing", Broker::kTlsClientCert, Client::kTestCa,
                   "it asks for a client certificate \\(--tls-cert, --tls-key\\)"},
        AccessCase{"ClientCertificate", Broker::kTlsClientCert, Client::kClientCert, nullptr},
        AccessCase{"ClientCertificateOfAnotherCa", Broker::kTlsClientCert, Client::kOtherClient,
                   "it refused the client certificate in {dir}other-client\\.crt \\(.+\\)"}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

// A broker that cannot be reached is no fault of the configuration: tried again and again.
TEST_F(Watch, UnreachableTlsBrokerIsTriedAgain) {
    StartSensor();
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(RefusedPort());
    WriteAll(Path(QStringLiteral("ca.crt")), QByteArray());
    ASSERT_TRUE(RunToEnd(QStringLiteral("openssl"),
                         {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", Path("ca.key"),
                          "-out", Path("ca.crt"), "-days", "2", "-subj", "/CN=kolvex test CA"}));
    StartWatcher({"--mqtt", nobody, "--tls-ca", Path("ca.crt")});
    const QString tries = kStamp +
                          QRegularExpression::escape("kolvex-cli: broker " + nobody + ": ") +
                          ".*; next try in %1 s$";
    ASSERT_GE(watcher.waitForErr(QRegularExpression(tries.arg(1)), kWaitMs), 0)
        << watcher.errLines().join('\n').toStdString();
    ASSERT_GE(watcher.waitForErr(QRegularExpression(tries.arg(2)), kWaitMs), 0)
        << watcher.errLines().join('\n').toStdString();
    EXPECT_TRUE(watcher.running());
}

// Brokers listed for availability: a broker that cannot be reached is followed by the next at
// once, and only a whole round without a connection waits the back-off (1 s, then 2 s).
TEST_F(Watch, ListedBrokersAreTriedInTurnAndBackOffAfterAWholeRound) {
    StartSensor();
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("kolvex/#")));
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(RefusedPort());
    StartWatcher({"--mqtt", nobody + "," + broker.address()});
    const QString refused = "cannot connect: Connection refused; next try: broker ";
    const QString head = "kolvex-cli: broker ";
    ASSERT_GE(watcher.waitForErr(
                  Stamped(head + nobody + ": " + refused + broker.address() + " at once"), kWaitMs),
              0)
        << watcher.errLines().join('\n').toStdString();
    // The second took the connection: it has the state.
    ASSERT_GE(WaitStatus(QStringLiteral("online")), 0);

    broker.stop();
    int at = watcher.waitForErr(
        Stamped(head + broker.address() + ": the connection was lost; next try: broker " + nobody +
                " at once"),
        kWaitMs);
    at = watcher.waitForErr(Stamped(head + nobody + ": " + refused + broker.address() + " in 1 s"),
                            kWaitMs, at);
    at = watcher.waitForErr(Stamped(head + broker.address() + ": " + refused + nobody + " at once"),
                            kWaitMs, at);
    at = watcher.waitForErr(Stamped(head + nobody + ": " + refused + broker.address() + " in 2 s"),
                            kWaitMs, at);
    EXPECT_GE(at, 0) << watcher.errLines().join('\n').toStdString();
    EXPECT_TRUE(watcher.running());
}

// A password others may read is used, with a warning as ssh gives one.
TEST_F(Watch, PasswordFileOthersMayReadIsWarnedOfAndUsed) {
    StartSensor();
    const QString passwords = broker.filePath(QStringLiteral("passwords"));
    ASSERT_TRUE(RunToEnd(QStringLiteral("mosquitto_passwd"),
                         {"-c", "-b", passwords, "line1", "s3cret pass"}));
    ASSERT_TRUE(broker.start({"allow_anonymous false", "password_file " + passwords}));
    const QString mine = Path(QStringLiteral("password"));
    WriteAll(mine, "s3cret pass\n");
    ASSERT_TRUE(QFile::setPermissions(
        mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    StartWatcher(MqttArgs() + QStringList{"--username", "line1", "--password-file", mine});
    QString status;
    for (int i = 0; i < 5 && status.isEmpty(); ++i)
        status = Retained(QStringLiteral("status"), {"-u", "line1", "-P", "s3cret pass"});
    EXPECT_EQ(status, "1 " + Prefix() + "/status online");
    const QStringList err = watcher.errLines();
    ASSERT_EQ(err.size(), 1) << err.join('\n').toStdString();
    EXPECT_TRUE(Stamped("kolvex-cli: warning: " + mine +
                        ": permissions 0644 let others than its owner read the password; make "
                        "it readable by its owner only (chmod 600)")
                    .match(err[0])
                    .hasMatch())
        << err[0].toStdString();
}

}  // namespace
