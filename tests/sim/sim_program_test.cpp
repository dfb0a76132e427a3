// kolvex-sim as a program on every system it is built for: its listening line and control
// answers byte for byte (no "\r" on Windows), a quit that ends it cleanly, and a transport the
// system cannot give refused with exit status 1.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

constexpr int kWaitMs = 20000;

QString SimBinary() {
    return QProcessEnvironment::systemEnvironment().value("KOLVEX_SIM");
}

// Everything the process has written to standard output until `enough` holds.
template <typename Enough>
QByteArray ReadUntil(QProcess& process, Enough enough) {
    QByteArray out;
    while (!enough(out) && process.waitForReadyRead(kWaitMs))
        out += process.readAllStandardOutput();
    return out;
}

TEST(SimProgram, ListensAnswersControlLinesAndQuits) {
    ASSERT_FALSE(SimBinary().isEmpty()) << "KOLVEX_SIM names no simulator";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess sim;
    sim.start(SimBinary(), {"--tcp", "127.0.0.1:0", "--eeprom", dir.filePath("eeprom.bin")});
    ASSERT_TRUE(sim.waitForStarted(kWaitMs));

    const QByteArray first = ReadUntil(sim, [](const QByteArray& o) { return o.contains('\n'); });
    const QRegularExpression listening("^LISTENING tcp 127\\.0\\.0\\.1 ([1-9][0-9]{0,4})\n$");
    const auto match = listening.match(QString::fromLatin1(first));
    ASSERT_TRUE(match.hasMatch()) << first.toStdString();

    QTcpSocket client;
    client.connectToHost("127.0.0.1", match.captured(1).toUShort());
    EXPECT_TRUE(client.waitForConnected(kWaitMs));

    // An unknown control, one it takes, then quit: each answered on a line of its own.
    sim.write("bogus\nclear\r\nquit\n");
    const QByteArray answers =
        ReadUntil(sim, [](const QByteArray& o) { return o.count('\n') >= 3; });
    const QList<QByteArray> lines = answers.split('\n');
    ASSERT_EQ(lines.size(), 4) << answers.toStdString();
    EXPECT_TRUE(lines[0].startsWith("ERR ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "OK");
    EXPECT_EQ(lines[2], "OK");
    EXPECT_EQ(lines[3], "");
    ASSERT_TRUE(sim.waitForFinished(kWaitMs));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimProgram, PtyWhereTheSystemHasNone) {
#ifndef _WIN32
    GTEST_SKIP() << "this system has pseudo-terminals";
#else
    ASSERT_FALSE(SimBinary().isEmpty()) << "KOLVEX_SIM names no simulator";
    QProcess sim;
    sim.start(SimBinary(), {"--pty"});
    ASSERT_TRUE(sim.waitForStarted(kWaitMs));
    sim.closeWriteChannel();
    ASSERT_TRUE(sim.waitForFinished(kWaitMs));
    EXPECT_EQ(sim.exitCode(), 1);
    EXPECT_TRUE(sim.readAllStandardOutput().isEmpty());
    EXPECT_EQ(sim.readAllStandardError().toStdString(),
              "kolvex-sim: Windows has no pseudo-terminals; serve over TCP with --tcp "
              "HOST:PORT\n");
#endif
}

}  // namespace
