// kolvex-cli watch --sparkplug as a process against the simulator and real mosquitto brokers on
// loopback: every payload read back by protoc with the tests' copy of the schema and compared
// field by field (times made "T", the temperature "TEMP"): births, data, deaths, bdSeq across a
// broker restart and a failover, seq and its wrap, the rebirth command, the will.

#include <QFile>
#include <QRegularExpression>

#include "ParameterTransfer.h"
#include "cli/cli_fixture.h"
#include "sparkplug/ProtocDecode.h"
#include "support/LineProcess.h"
#include "support/MqttBroker.h"

namespace {

constexpr int kWaitMs = 15000;
const QString kScene = QStringLiteral("scene exact 1000,1200,900 noise=0");
const QString kFirmware = QStringLiteral("KOLVEX CS-3 colour sensor FW 2.07 (simulated)");
// The parameter words the tests give the sensor's set 0 besides the factory ones (calculation
// mode 0, evaluation mode BEST HIT 1, trigger CONT 0): INTLIM 77, far below the scene's INT.
constexpr int kIntlim = 77;

QRegularExpression Stamped(const QString& text) {
    return QRegularExpression(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z ") +
        QRegularExpression::escape(text) + QStringLiteral("$"));
}

// protoc's text of a payload with every time made "T" and the temperature's value "TEMP".
QString Normalised(const QString& text) {
    QString out = text;
    out.replace(QRegularExpression(QStringLiteral("timestamp: \\d+")),
                QStringLiteral("timestamp: T"));
    out.replace(QRegularExpression(QStringLiteral("(name: \"temp\"\\n  timestamp: T\\n  datatype: "
                                                  "6\\n  int_value: )(\\d+)")),
                QStringLiteral("\\1TEMP"));
    return out;
}

// One metric as protoc prints it, stamped.
QString M(const QString& name, int datatype, const QString& value) {
    return QStringLiteral("metrics {\n  name: \"%1\"\n  timestamp: T\n  datatype: %2\n  %3\n}\n")
        .arg(name)
        .arg(datatype)
        .arg(value);
}

QString NodeBirth(int bdSeq) {
    return QStringLiteral("timestamp: T\n") +
           M("bdSeq", 4, QStringLiteral("long_value: %1").arg(bdSeq)) +
           M("Node Control/Rebirth", 11, "boolean_value: false") +
           M("Properties/Program", 12, "string_value: \"kolvex-cli\"") +
           M("Properties/Version", 12,
             QStringLiteral("string_value: \"%1\"").arg(QStringLiteral(KOLVEX_VERSION))) +
           QStringLiteral("seq: 0\n");
}

// The scene's values: raw 1000, 1200, 900 with the factory factors in calculation mode 0:
// X = 4096 * 1000 / 3100 = 1321, Y = 4096 * 1200 / 3100 = 1585, INT = 3100 / 3 = 1033; no
// taught row near it: colour and group 255, delta C -1 (as Int32: 2^32 - 1); IN0 off.
QString Values() {
    return M("red", 6, "int_value: 1000") + M("green", 6, "int_value: 1200") +
           M("blue", 6, "int_value: 900") + M("x", 6, "int_value: 1321") +
           M("y", 6, "int_value: 1585") + M("int", 6, "int_value: 1033") +
           M("deltaC", 3, "int_value: 4294967295") + M("color", 6, "int_value: 255") +
           M("group", 6, "int_value: 255") + M("trigger", 6, "int_value: 0") +
           M("temp", 6, "int_value: TEMP");
}

QString DeviceBirth(int seq) {
    return QStringLiteral("timestamp: T\n") + Values() +
           M("Properties/Firmware", 12, QStringLiteral("string_value: \"%1\"").arg(kFirmware)) +
           M("Parameters/CalcMode", 6, "int_value: 0") +
           M("Parameters/EvalMode", 6, "int_value: 1") +
           M("Parameters/Intlim", 6, QStringLiteral("int_value: %1").arg(kIntlim)) +
           M("Parameters/TriggerMode", 6, "int_value: 0") + QStringLiteral("seq: %1\n").arg(seq);
}

QString DeviceData(int seq) {
    return QStringLiteral("timestamp: T\n") + Values() + QStringLiteral("seq: %1\n").arg(seq);
}

// The will as the broker publishes it, and the clean end's NDEATH (with its time).
QString WillDeath(int bdSeq) {
    return QStringLiteral("metrics {\n  name: \"bdSeq\"\n  datatype: 4\n  long_value: %1\n}\n")
        .arg(bdSeq);
}

QString CleanDeath(int bdSeq) {
    return QStringLiteral("timestamp: T\n") + WillDeath(bdSeq);
}

// A subscriber to spBv1.0/# that keeps the payloads as hex: "R TOPIC HEX".
class SparkplugSubscriber {
  public:
    bool start(quint16 port) {
        return sub_.start(port, QStringLiteral("spBv1.0/#"),
                          {QStringLiteral("-F"), QStringLiteral("MSG %r %t %x")});
    }
    void stop() { sub_.stop(); }
    // Index of the next message to topic from `from` on, -1 when none came.
    int wait(const QString& topic, int from = 0) {
        return sub_.waitFor(
            QRegularExpression(QStringLiteral("^0 ") + QRegularExpression::escape(topic) +
                               QStringLiteral(" [0-9a-f]*$")),
            kWaitMs, from);
    }
    QString topic(int index) { return sub_.messages().value(index).section(' ', 1, 1); }
    // The payload of message index as protoc reads it, normalised.
    QString text(int index) {
        const QString hex = sub_.messages().value(index).section(' ', 2, 2);
        return Normalised(ProtocDecode(QByteArray::fromHex(hex.toLatin1())));
    }

  private:
    MqttSubscriber sub_;
};

class SparkplugWatch : public CliFixture {
  protected:
    MqttBroker broker;
    SparkplugSubscriber subscriber;
    LineProcess watcher;

    QString Node(const char* type) const {
        return QStringLiteral("spBv1.0/Line1/%1/Edge7").arg(QLatin1String(type));
    }
    QString Device(const char* type) const {
        return Node(type) + QStringLiteral("/127.0.0.1_%1").arg(sim.port());
    }

    // The simulator with the scene and INTLIM set (in its RAM and EEPROM).
    void StartSensor() {
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(sim.control(kScene));
        ASSERT_TRUE(sim.control(QStringLiteral("in0-period 0")));
        ConnectOwnLink();
        ParameterBlock set0;
        ASSERT_EQ(ReadParameterBlock(link, set0, 0, false), 1);
        set0.general[kPwIntlim] = kIntlim;
        ASSERT_EQ(WriteParameterBlock(link, set0, 0, true), 1);
        DisconnectTcpServer(link);
    }

    // The same sensor started again where it was: its port, its EEPROM (the watcher may connect
    // at any moment, so the test's own link stays away).
    void RestartSensor(quint16 port, const QString& eeprom) {
        SimProcess::Options options;
        options.eepromFile = eeprom;
        options.extraArgs = {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)};
        ASSERT_TRUE(sim.start(options));
        ASSERT_EQ(sim.port(), port);
        ASSERT_TRUE(sim.control(kScene));
        ASSERT_TRUE(sim.control(QStringLiteral("in0-period 0")));
    }

    void StartWatcher(const QString& brokers, const QStringList& extra = {}) {
        ASSERT_TRUE(watcher.start(
            QStringLiteral(KOLVEX_CLI_PATH),
            LinkArgs() +
                QStringList{QStringLiteral("watch"), QStringLiteral("--mqtt"), brokers,
                            QStringLiteral("--sparkplug"), QStringLiteral("Line1/Edge7")} +
                extra));
    }

    // Sensor, broker, subscriber and watcher; the index of the NBIRTH (its text checked).
    int StartAll() {
        StartSensor();
        if (HasFatalFailure() || !broker.start() || !subscriber.start(broker.port())) return -1;
        StartWatcher(broker.address());
        const int birth = subscriber.wait(Node("NBIRTH"));
        EXPECT_EQ(subscriber.text(birth).toStdString(), NodeBirth(0).toStdString());
        return birth;
    }

    // Publishes a rebirth request to the node, as a host does: bytes written by hand
    // (timestamp 1000; "Node Control/Rebirth", Boolean, true).
    bool AskRebirth(quint16 port) {
        const QByteArray name = QByteArrayLiteral("Node Control/Rebirth");
        QByteArray bytes =
            QByteArray::fromHex("08e807121a0a14") + name + QByteArray::fromHex("200b7001");
        const QString path = Path(QStringLiteral("rebirth.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
        file.close();
        LineProcess pub;
        return pub.start(QStringLiteral("mosquitto_pub"),
                         {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(port), QStringLiteral("-t"), Node("NCMD"),
                          QStringLiteral("-f"), path}) &&
               pub.waitForExit(kWaitMs) == 0;
    }
};

TEST_F(SparkplugWatch, BirthsDataAndANodeDeathOnACleanStop) {
    const int birth = StartAll();
    ASSERT_GE(birth, 0);
    const int dbirth = subscriber.wait(Device("DBIRTH"), birth);
    ASSERT_GE(dbirth, 0);
    EXPECT_EQ(subscriber.text(dbirth).toStdString(), DeviceBirth(1).toStdString());
    int at = dbirth;
    for (int seq = 2; seq <= 3; ++seq) {
        at = subscriber.wait(Device("DDATA"), at + 1);
        ASSERT_GE(at, 0);
        EXPECT_EQ(subscriber.text(at).toStdString(), DeviceData(seq).toStdString());
    }
    EXPECT_EQ(watcher.terminate(kWaitMs), 0);
    const int death = subscriber.wait(Node("NDEATH"), at);
    ASSERT_GE(death, 0);
    EXPECT_EQ(subscriber.text(death).toStdString(), CleanDeath(0).toStdString());
}

TEST_F(SparkplugWatch, SeqFollows255WithZero) {
    const int birth = StartAll();
    ASSERT_GE(birth, 0);
    // Every message of the node comes to the subscriber in order: the k-th after the NBIRTH
    // has seq k modulo 256.
    ASSERT_GE(subscriber.wait(Device("DDATA"), birth + 257), 0);
    EXPECT_EQ(subscriber.text(birth + 1).toStdString(), DeviceBirth(1).toStdString());
    for (const int k : {255, 256, 257}) {
        EXPECT_EQ(subscriber.topic(birth + k), Device("DDATA"));
        EXPECT_EQ(subscriber.text(birth + k).toStdString(), DeviceData(k % 256).toStdString()) << k;
    }
}

TEST_F(SparkplugWatch, RebirthOnCommandAndTheWillWhenTheWatcherIsKilled) {
    const int birth = StartAll();
    ASSERT_GE(birth, 0);
    const int data = subscriber.wait(Device("DDATA"), birth);
    ASSERT_GE(data, 0);
    ASSERT_TRUE(AskRebirth(broker.port()));
    const int again = subscriber.wait(Node("NBIRTH"), data);
    ASSERT_GE(again, 0);
    // The same connection: the same bdSeq, seq from 0 again, the sensor born right after.
    EXPECT_EQ(subscriber.text(again).toStdString(), NodeBirth(0).toStdString());
    EXPECT_EQ(subscriber.topic(again + 1), Device("DBIRTH"));
    EXPECT_EQ(subscriber.text(again + 1).toStdString(), DeviceBirth(1).toStdString());

    // Killed: its connection closes without a DISCONNECT and the broker publishes the will.
    EXPECT_EQ(watcher.kill(kWaitMs), -1);
    const int will = subscriber.wait(Node("NDEATH"), again);
    ASSERT_GE(will, 0);
    EXPECT_EQ(subscriber.text(will).toStdString(), WillDeath(0).toStdString());
}

TEST_F(SparkplugWatch, ALostSensorDiesAndIsBornAgainWhenItIsBack) {
    const int birth = StartAll();
    ASSERT_GE(birth, 0);
    const int data = subscriber.wait(Device("DDATA"), birth);
    ASSERT_GE(data, 0);
    const quint16 port = sim.port();
    const QString eeprom = sim.eepromFile();
    // Named while the simulator runs (a stopped one has no port).
    const QString ddeath = Device("DDEATH");
    const QString dbirth = Device("DBIRTH");
    sim.stop();
    const int death = subscriber.wait(ddeath, data);
    ASSERT_GE(death, 0) << watcher.errLines().join('\n').toStdString();
    const QString deathText = subscriber.text(death);
    const QRegularExpressionMatch seq =
        QRegularExpression(QStringLiteral("^timestamp: T\\nseq: (\\d+)\\n$")).match(deathText);
    ASSERT_TRUE(seq.hasMatch()) << deathText.toStdString();
    // One above the message before it.
    const QRegularExpressionMatch before =
        QRegularExpression(QStringLiteral("seq: (\\d+)\\n$")).match(subscriber.text(death - 1));
    ASSERT_TRUE(before.hasMatch());
    EXPECT_EQ(seq.captured(1).toInt(), (before.captured(1).toInt() + 1) % 256);

    // Back on the same port: born again, the seq going on.
    RestartSensor(port, eeprom);
    const int reborn = subscriber.wait(dbirth, death);
    ASSERT_GE(reborn, 0);
    EXPECT_EQ(subscriber.text(reborn).toStdString(),
              DeviceBirth((seq.captured(1).toInt() + 1) % 256).toStdString());
    EXPECT_EQ(subscriber.topic(reborn - 1), ddeath);
}

TEST_F(SparkplugWatch, ARestartedBrokerGetsTheNextBdSeqAndTheBirths) {
    const int birth = StartAll();
    ASSERT_GE(birth, 0);
    ASSERT_GE(subscriber.wait(Device("DBIRTH"), birth), 0);
    subscriber.stop();
    broker.stop();
    const QString name = "kolvex-cli: broker " + broker.address() + ": ";
    // After the second failure the next try is 2 s away: time to subscribe before it.
    ASSERT_GE(watcher.waitForErr(Stamped(name + "cannot connect: Connection refused; next try "
                                                "in 2 s"),
                                 kWaitMs),
              0);
    ASSERT_TRUE(broker.restart());
    SparkplugSubscriber again;
    ASSERT_TRUE(again.start(broker.port()));
    const int rebirth = again.wait(Node("NBIRTH"));
    ASSERT_GE(rebirth, 0);
    // Every connection tried had a will of its own: the first accepted one bdSeq 0, and each
    // failure said (the loss, the refused tries) was followed by one more try.
    int failures = 0;
    for (const QString& line : watcher.errLines())
        failures += line.contains(name) && line.contains(QStringLiteral("; next try in ")) ? 1 : 0;
    EXPECT_GE(failures, 2);
    EXPECT_EQ(again.text(rebirth).toStdString(), NodeBirth(failures).toStdString());
    EXPECT_EQ(again.topic(rebirth + 1), Device("DBIRTH"));
    EXPECT_EQ(again.text(rebirth + 1).toStdString(), DeviceBirth(1).toStdString());
    EXPECT_EQ(watcher.terminate(kWaitMs), 0);
    const int death = again.wait(Node("NDEATH"), rebirth);
    ASSERT_GE(death, 0);
    EXPECT_EQ(again.text(death).toStdString(), CleanDeath(failures).toStdString());
}

TEST_F(SparkplugWatch, ALostBrokerIsFollowedByTheNextWithTheNextBdSeq) {
    MqttBroker second;
    SparkplugSubscriber onSecond;
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(onSecond.start(second.port()));
    StartSensor();
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port()));
    StartWatcher(broker.address() + "," + second.address());
    const int birth = subscriber.wait(Node("NBIRTH"));
    ASSERT_GE(birth, 0);
    EXPECT_EQ(subscriber.text(birth).toStdString(), NodeBirth(0).toStdString());
    ASSERT_GE(subscriber.wait(Device("DDATA"), birth), 0);

    broker.stop();
    EXPECT_GE(watcher.waitForErr(Stamped("kolvex-cli: broker " + broker.address() +
                                         ": the connection was lost; next try: broker " +
                                         second.address() + " at once"),
                                 kWaitMs),
              0);
    const int failover = onSecond.wait(Node("NBIRTH"));
    ASSERT_GE(failover, 0);
    EXPECT_EQ(onSecond.text(failover).toStdString(), NodeBirth(1).toStdString());
    EXPECT_EQ(onSecond.topic(failover + 1), Device("DBIRTH"));
    EXPECT_EQ(onSecond.text(failover + 1).toStdString(), DeviceBirth(1).toStdString());
    EXPECT_GE(watcher.waitForErr(Stamped("kolvex-cli: broker " + second.address() + ": connected"),
                                 kWaitMs),
              0);

    // Killed: the second broker publishes the will of its connection.
    EXPECT_EQ(watcher.kill(kWaitMs), -1);
    const int will = onSecond.wait(Node("NDEATH"), failover);
    ASSERT_GE(will, 0);
    EXPECT_EQ(onSecond.text(will).toStdString(), WillDeath(1).toStdString());
}

struct SparkplugUsage {
    const char* name;
    QStringList args;  // after "watch"
    const char* message;
};

void PrintTo(const SparkplugUsage& c, std::ostream* os) {
    *os << c.name;
}

class SparkplugWatchUsage : public SparkplugWatch,
                            public ::testing::WithParamInterface<SparkplugUsage> {};

TEST_P(SparkplugWatchUsage, RefusedBeforeTheSensorIsReached) {
    const SparkplugUsage& c = GetParam();
    const CliResult result = RunCli(QStringList{QStringLiteral("--tcp"),
                                                QStringLiteral("127.0.0.1:%1").arg(RefusedPort()),
                                                QStringLiteral("watch")} +
                                    c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SparkplugWatchUsage,
    ::testing::Values(
        SparkplugUsage{"WithoutBroker", {"--sparkplug", "L/E"}, "--sparkplug needs --mqtt"},
        SparkplugUsage{"NoEdgeNode",
                       {"--mqtt", "127.0.0.1:1883", "--sparkplug", "Line1"},
                       "--sparkplug needs GROUP/EDGE_NODE"},
        SparkplugUsage{"ThreeLevels",
                       {"--mqtt", "127.0.0.1:1883", "--sparkplug", "a/b/c"},
                       "--sparkplug needs GROUP/EDGE_NODE"},
        SparkplugUsage{"Wildcard",
                       {"--mqtt", "127.0.0.1:1883", "--sparkplug", "a/#"},
                       "--sparkplug needs GROUP/EDGE_NODE"},
        SparkplugUsage{"WithTopic",
                       {"--mqtt", "127.0.0.1:1883", "--sparkplug", "a/b", "--topic", "x"},
                       "--topic does not go with --sparkplug"},
        SparkplugUsage{"WithQos",
                       {"--mqtt", "127.0.0.1:1883", "--qos", "1", "--sparkplug", "a/b"},
                       "--qos does not go with --sparkplug"},
        SparkplugUsage{"EmptyBrokerInTheList",
                       {"--mqtt", "127.0.0.1:1883,,127.0.0.1:1884"},
                       "--mqtt needs HOST:PORT, not '127.0.0.1:1883,,127.0.0.1:1884'"},
        SparkplugUsage{"TrailingComma", {"--mqtt", "127.0.0.1:1883,"}, "--mqtt needs HOST:PORT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
