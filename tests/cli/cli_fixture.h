#pragma once
// Runs kolvex-cli as a separate process against the simulated sensor, over loopback TCP or a
// pty, the way a script would.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "IniText.h"
#include "Link.h"
#include "ParameterFile.h"
#include "support/LinkReports.h"
#include "support/QtPrinters.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"

// Writes block as a parameter file at path, as the program saves one.
inline void WriteParameterFileOf(const QString& path, const ParameterBlock& block) {
    IniText* ini = Ini_New(0);
    PutParameterFileInfo(ini);
    PutParameterSections(ini, block);
    ASSERT_GE(Ini_WriteToFile(ini, path.toLocal8Bit().constData()), 0);
    Ini_Dispose(ini);
}

struct CliResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline QCoreApplication* CliTestApp() {
    static int argc = 1;
    static char name[] = "kolvex-cli-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return app;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class CliFixture : public ::testing::Test {
  protected:
    SimProcess sim;
    QTemporaryDir dir;
    bool overPty = false;
    Link link;  // the test's own, for preparing the simulator's memory

    void SetUp() override {
        CliTestApp();
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override {
        CloseComPort(link);
        DisconnectTcpServer(link);
        SetLinkReportSink(link, nullptr);
    }

    void StartSim(bool pty = false, const QStringList& faults = {}) {
        SimProcess::Options options;
        options.pty = pty;
        options.trace = true;
        options.faults = faults;
        overPty = pty;
        ASSERT_TRUE(sim.start(options));
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // The link options that reach the running simulator.
    QStringList LinkArgs() const {
        if (overPty)
            return {QStringLiteral("--serial"), sim.ptyPath(), QStringLiteral("--baud"), "4"};
        return {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(sim.port())};
    }

  public:
    static CliResult RunCli(const QStringList& args, int timeoutMs = 30000) {
        QProcess process;
        process.start(QStringLiteral(KOLVEX_CLI_PATH), args);
        CliResult result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished(2000);
            ADD_FAILURE() << "kolvex-cli did not finish: " << args.join(' ').toStdString();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

  protected:
    CliResult Cli(const QStringList& args) { return RunCli(LinkArgs() + args); }

    // The commands the simulator received, in order ("cmd=C par=P len=L").
    QStringList SimRequests() {
        QStringList requests;
        for (const QString& line : sim.traceLines()) {
            if (line.startsWith(QStringLiteral("REQ "))) requests << line.mid(4);
        }
        return requests;
    }

    // Connects the test's own link to the simulator over TCP (for preparing its memory).
    void ConnectOwnLink() {
        CollectedLinkReports().clear();
        SetLinkReportSink(link, &CollectLinkReport);
        link.settings = LinkSettings{};
        link.state = LinkState{};
        PointLinkAtSim(link, sim.port());
        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
    }
};
