// The watcher's systemd unit as systemd itself judges it: systemd-analyze verify finds nothing
// wrong, and systemd-analyze security rates its exposure below 3 (of 10). Skipped where the
// tool is not installed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString output;  // standard output and error
};

ToolRun RunTool(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

class WatchUnit : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "watch_unit_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        tool = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (tool.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
        ASSERT_TRUE(dir.isValid());
        QFile source(QStringLiteral(KOLVEX_UNIT_FILE));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QByteArray text = source.readAll();
        // verify checks that the program exists: the one just built stands in for the
        // installed one.
        ASSERT_TRUE(text.contains("ExecStart=/usr/bin/kolvex-cli "));
        text.replace("ExecStart=/usr/bin/kolvex-cli ", "ExecStart=" KOLVEX_CLI_PATH " ");
        // An instance, as systemctl enable would start it.
        unit = dir.filePath(QStringLiteral("kolvex-watch@line1-s7.service"));
        QFile copy(unit);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text);
    }

    QString tool;
    QTemporaryDir dir;
    QString unit;
};

TEST_F(WatchUnit, VerifiesClean) {
    // The man page is not installed in a build tree.
    const ToolRun run = RunTool(tool, {QStringLiteral("verify"), QStringLiteral("--man=no"), unit});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("line1-s7.service:")))
        << run.output.toStdString();
}

TEST_F(WatchUnit, ExposureBelowThree) {
    const ToolRun run = RunTool(tool, {QStringLiteral("security"), QStringLiteral("--offline=yes"),
                                       QStringLiteral("--no-pager"), unit});
    const QRegularExpressionMatch level =
        QRegularExpression(QStringLiteral("Overall exposure level for \\S+: (\\d+\\.\\d)"))
            .match(run.output);
    ASSERT_TRUE(level.hasMatch()) << run.output.toStdString();
    EXPECT_LT(level.captured(1).toDouble(), 3.0) << run.output.toStdString();
}

}  // namespace
