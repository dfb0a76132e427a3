// kolvex-cli watch with several sensors in one process, against simulators on loopback: a
// silent sensor and a killed one cost the others nothing, each lost sensor backs off on its
// own, and with --sparkplug every sensor is a device of the one edge node.

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "cli/cli_fixture.h"
#include "support/LineProcess.h"
#include "support/MqttBroker.h"

namespace {

constexpr int kWaitMs = 20000;
const QString kScene = QStringLiteral("scene exact 1000,1200,900 noise=0");
// One frame of the scene (see watch_test.cpp for the values worked out by hand), led by the
// name of the sensor it came from.
const QRegularExpression kFrameLine(
    QStringLiteral("^\\{\"sensor\":\"([^\"]+)\",\"time\":\"([^\"]+)\",\"red\":1000,\"green\":1200,"
                   "\"blue\":900,\"x\":1321,\"y\":1585,\"int\":1033,\"deltaC\":-1,\"color\":255,"
                   "\"group\":255,\"trigger\":0,\"temp\":\\d+\\}$"));
const QRegularExpression kStamp(QStringLiteral("^(\\S+Z) "));

qint64 MsOf(const QString& utc) {
    return QDateTime::fromString(utc, Qt::ISODateWithMs).toMSecsSinceEpoch();
}

class FleetWatch : public CliFixture {
  protected:
    std::vector<std::unique_ptr<SimProcess>> sims;
    LineProcess watcher;

    // A simulator showing the scene; faults as kolvex-sim takes them; pty: served on a
    // pseudo-terminal instead of TCP.
    SimProcess& AddSensor(const QStringList& faults = {}, const QStringList& extraArgs = {},
                          bool pty = false) {
        sims.push_back(std::make_unique<SimProcess>());
        SimProcess::Options options;
        options.faults = faults;
        options.extraArgs = extraArgs;
        options.pty = pty;
        SimProcess& s = *sims.back();
        EXPECT_TRUE(s.start(options));
        EXPECT_TRUE(s.control(kScene));
        EXPECT_TRUE(s.control(QStringLiteral("in0-period 0")));
        return s;
    }

    // The sensor's name: its address with ':' made '_' (ask before the simulator stops).
    static QString Name(const SimProcess& s) {
        return QStringLiteral("127.0.0.1_%1").arg(s.port());
    }

    QStringList Links() const {
        QStringList args;
        for (const auto& s : sims)
            args << QStringLiteral("--tcp") << QStringLiteral("127.0.0.1:%1").arg(s->port());
        return args;
    }

    void StartWatcher(const QStringList& watchArgs, const QStringList& links = {}) {
        ASSERT_TRUE(watcher.start(QStringLiteral(KOLVEX_CLI_PATH),
                                  (links.isEmpty() ? Links() : links) +
                                      QStringList{QStringLiteral("watch")} + watchArgs));
    }

    // Waits for the n-th (1-based) message on standard error about the sensor that ends with
    // `tail`; its time stamp in ms (0 when it did not come).
    qint64 WaitErr(const QString& name, const QString& tail, int n) {
        const QRegularExpression pattern(QStringLiteral("kolvex-cli: ") +
                                         QRegularExpression::escape(name) + QStringLiteral(": .*") +
                                         QRegularExpression::escape(tail) + QStringLiteral("$"));
        int from = 0;
        for (int i = 0; i < n; ++i) {
            const int at = watcher.waitForErr(pattern, kWaitMs, from);
            if (at < 0) return 0;
            from = at + 1;
        }
        const QRegularExpressionMatch m = kStamp.match(watcher.errLines()[from - 1]);
        return m.hasMatch() ? MsOf(m.captured(1)) : 0;
    }

    // Every frame written so far: the sensor's name and the frame's time (ms); a line that is
    // not a frame of the scene fails the test.
    std::vector<std::pair<QString, qint64>> Frames() {
        std::vector<std::pair<QString, qint64>> frames;
        for (const QString& line : watcher.outLines()) {
            const QRegularExpressionMatch m = kFrameLine.match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            if (m.hasMatch()) frames.emplace_back(m.captured(1), MsOf(m.captured(2)));
        }
        return frames;
    }

    // Frames of each sensor read after `from` and before `to` (ms).
    std::map<QString, int> FramesBetween(qint64 from, qint64 to) {
        std::map<QString, int> counts;
        for (const auto& [name, ms] : Frames()) {
            if (ms > from && ms < to) ++counts[name];
        }
        return counts;
    }
};

// At one request every 50 ms a sensor gives about 20 frames a second. A silent sensor's
// identification waits 3 s for its reply, then backs off 1 s: between its first and its second
// failure the other two give about 80 frames each. Had the silent sensor's waits held up the
// loop, they would have given one or two.
TEST_F(FleetWatch, ASilentSensorNeverSlowsTheOthers) {
    SimProcess& a = AddSensor();
    SimProcess& b = AddSensor();
    SimProcess& silent = AddSensor({QStringLiteral("silent")});
    ASSERT_FALSE(HasFailure());
    StartWatcher({QStringLiteral("--interval"), QStringLiteral("0.05")});
    const qint64 first = WaitErr(Name(silent), QStringLiteral("next try in 1 s"), 1);
    const qint64 second = WaitErr(Name(silent), QStringLiteral("next try in 2 s"), 1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(watcher.terminate(), 0);
    std::map<QString, int> counts = FramesBetween(first, second);
    EXPECT_GE(counts[Name(a)], 30);
    EXPECT_GE(counts[Name(b)], 30);
    EXPECT_EQ(counts.count(Name(silent)), 0u);
    // Only the silent sensor was ever reported.
    for (const QString& line : watcher.errLines()) {
        EXPECT_FALSE(line.contains(Name(a)) || line.contains(Name(b))) << line.toStdString();
    }
}

// The same over serial lines, named in a configuration file beside a TCP sensor (the line's rate
// given once for all serial ones): a silent serial sensor waits 3 s for each identification and
// backs off, while a serial and a TCP sensor keep their frames coming, about 80 each between its
// first and second failure.
TEST_F(FleetWatch, SerialSensorsServedBesideTcpOnesFromAConfigurationFile) {
    SimProcess& left = AddSensor({}, {}, true);
    SimProcess& middle = AddSensor({QStringLiteral("silent")}, {}, true);
    SimProcess& right = AddSensor();
    ASSERT_FALSE(HasFailure());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("line.sensors"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(QStringLiteral("# a line of three\n"
                              "right = tcp 127.0.0.1:%1\n"
                              "left = serial %2\n"
                              "middle = serial %3 2\n")
                   .arg(right.port())
                   .arg(left.ptyPath(), middle.ptyPath())
                   .toUtf8());
    file.close();
    // --baud is the rate of every serial sensor, whichever sensor comes first.
    StartWatcher(
        {QStringLiteral("--interval"), QStringLiteral("0.05")},
        {QStringLiteral("--config"), config, QStringLiteral("--baud"), QStringLiteral("4")});
    const qint64 first = WaitErr(QStringLiteral("middle"), QStringLiteral("next try in 1 s"), 1);
    const qint64 second = WaitErr(QStringLiteral("middle"), QStringLiteral("next try in 2 s"), 1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(watcher.terminate(), 0);
    std::map<QString, int> counts = FramesBetween(first, second);
    EXPECT_GE(counts[QStringLiteral("left")], 30);
    EXPECT_GE(counts[QStringLiteral("right")], 30);
    EXPECT_EQ(counts.count(QStringLiteral("middle")), 0u);
    for (const QString& line : watcher.errLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("left")) ||
                     line.contains(QStringLiteral("right")))
            << line.toStdString();
    }
}

// A killed simulator: its sensor is tried again after 1 s, then 2 s, while the other keeps its
// frames coming; the simulator back on its port, its frames come again.
TEST_F(FleetWatch, AKilledSensorBacksOffOnItsOwnAndComesBack) {
    SimProcess& a = AddSensor();
    SimProcess& b = AddSensor();
    ASSERT_FALSE(HasFailure());
    const quint16 port = b.port();
    const QString nameB = Name(b);
    StartWatcher({QStringLiteral("--interval"), QStringLiteral("0.05")});
    ASSERT_GE(watcher.waitForOut(QRegularExpression("\"sensor\":\"" + Name(b) + "\""), kWaitMs), 0);
    b.stop();
    const qint64 once = WaitErr(nameB, QStringLiteral("next try in 1 s"), 1);
    const qint64 twice = WaitErr(nameB, QStringLiteral("next try in 2 s"), 1);
    ASSERT_GT(once, 0);
    ASSERT_GT(twice, once);
    EXPECT_GE(FramesBetween(once, twice)[Name(a)], 10);

    SimProcess& back =
        AddSensor({}, {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
    ASSERT_EQ(back.port(), port);
    EXPECT_GT(WaitErr(nameB, QStringLiteral("data frames again"), 1), twice);
    EXPECT_EQ(watcher.terminate(), 0);
    // The other sensor was never lost.
    for (const QString& line : watcher.errLines())
        EXPECT_FALSE(line.contains(Name(a))) << line.toStdString();
}

// --sparkplug: one edge node, each sensor its device: a birth for each once it answers, data
// for each, and a death for the one whose simulator is killed while the other's data go on.
TEST_F(FleetWatch, EachSensorIsADeviceOfTheEdgeNode) {
    MqttBroker broker;
    MqttSubscriber subscriber;
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(subscriber.start(broker.port(), QStringLiteral("spBv1.0/#")));
    SimProcess& a = AddSensor();
    SimProcess& b = AddSensor();
    ASSERT_FALSE(HasFailure());
    StartWatcher({QStringLiteral("--mqtt"), broker.address(), QStringLiteral("--sparkplug"),
                  QStringLiteral("line/edge")});
    const auto topic = [](const char* type, const QString& name) {
        return QRegularExpression(
            QStringLiteral("^0 spBv1\\.0/line/%1/edge/%2 ").arg(QLatin1String(type), name));
    };
    // Asked before the simulator stops.
    const QString nameA = Name(a);
    const QString nameB = Name(b);
    ASSERT_GE(subscriber.waitFor(QRegularExpression("^0 spBv1\\.0/line/NBIRTH/edge "), kWaitMs), 0);
    for (const QString& name : {nameA, nameB}) {
        const int birth = subscriber.waitFor(topic("DBIRTH", name), kWaitMs);
        ASSERT_GE(birth, 0);
        EXPECT_GT(subscriber.waitFor(topic("DDATA", name), kWaitMs, birth), birth);
    }
    b.stop();
    const int death = subscriber.waitFor(topic("DDEATH", nameB), kWaitMs);
    ASSERT_GE(death, 0);
    EXPECT_GT(subscriber.waitFor(topic("DDATA", nameA), kWaitMs, death + 1), death);
    EXPECT_EQ(watcher.terminate(), 0);
    // Nothing of the lost device after its death.
    const QStringList messages = subscriber.messages();
    for (int i = death + 1; i < messages.size(); ++i)
        EXPECT_FALSE(topic("DDATA", nameB).match(messages[i]).hasMatch()) << i;
}

}  // namespace
