// kolvex-cli beside the window: for the same sensor, the command line writes the same files and
// sends the same values as the window does.

#include <QDir>
#include <QTemporaryDir>

#include "AppState.h"
#include "Calib.h"
#include "CalibFile.h"
#include "ConnectionSequence.h"
#include "ParameterTransfer.h"
#include "cli/cli_fixture.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

class CliBesideWindow : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;

    CliResult Cli(const QStringList& args) {
        return CliFixture::RunCli(
            QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())} + args);
    }
};

TEST_F(CliBesideWindow, HwfileIsTheFileTheWindowWrites) {
    StartSim();
    // Values away from the factory set, so the parameters in the file are the sensor's own.
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(block, 0, false), 1);
    block.general[kPwPower] = 432;
    block.row(7, kRwValue0 + 2) = 77;
    ASSERT_EQ(WriteParameterBlock(block, 0, false), 1);
    ASSERT_EQ(IdentifySensor(), 1);

    const QString windowFile = dir.filePath(QStringLiteral("window.ini"));
    popups->AnswerFile(windowFile, kFileSelectNew);
    GenerateHardwareFile();
    DisconnectTcpServer();
    const QByteArray expected = ReadAll(windowFile);
    ASSERT_TRUE(expected.contains("POWER = 432\r\n"));

    const QString cliFile = dir.filePath(QStringLiteral("cli.ini"));
    const CliResult result = Cli({"hwfile", "-o", cliFile});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(ReadAll(cliFile), expected);
}
