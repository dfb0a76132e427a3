// kolvex-cli beside the window: for the same sensor, the command line writes the same files and
// sends the same values as the window does.

#include <QDir>
#include <QTemporaryDir>

#include "AppState.h"
#include "Calib.h"
#include "CalibFile.h"
#include "ConnectionSequence.h"
#include "ModeEffect.h"
#include "ParameterControls.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "cli/cli_fixture.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

// Drives the window's own functions against a simulator through `link`, with popups answered by
// script, while Cli runs kolvex-cli against the same simulator; `dir` holds the files both front
// ends write.
class CliBesideWindow : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    QTemporaryDir dir;

    // Puts --tcp and the simulator's loopback port in front of the arguments, so the command line
    // talks to the same sensor as `link`. Each test disconnects `link` before calling it.
    CliResult Cli(const QStringList& args) {
        return CliFixture::RunCli(
            QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())} + args);
    }
};

TEST_F(CliBesideWindow, HwfileIsTheFileTheWindowWrites) {
    StartSim();
    // Values away from the factory set, so the parameters in the file are the sensor's own.
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(link, block, 0, false), 1);
    block.general[kPwPower] = 432;
    block.row(7, kRwValue0 + 2) = 77;
    ASSERT_EQ(WriteParameterBlock(link, block, 0, false), 1);
    // Identification comes after the write and before the file is generated; a return of 1 is the
    // success these asserts expect.
    ASSERT_EQ(IdentifySensor(link), 1);

    const QString windowFile = dir.filePath(QStringLiteral("window.ini"));
    // The scripted answer picks a new file, so GenerateHardwareFile writes to windowFile. The
    // POWER check shows that the edited block reached that file.
    popups->AnswerFile(windowFile, kFileSelectNew);
    GenerateHardwareFile();
    DisconnectTcpServer(link);
    const QByteArray expected = ReadAll(windowFile);
    ASSERT_TRUE(expected.contains("POWER = 432\r\n"));

    const QString cliFile = dir.filePath(QStringLiteral("cli.ini"));
    // The two files are compared byte for byte, CRLF line endings included.
    const CliResult result = Cli({"hwfile", "-o", cliFile});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(ReadAll(cliFile), expected);
}

// A file whose modes the rules object to: the command line sends what the window sends after
// loading it and pressing SEND, forced values included, and says what the window says.
TEST_F(CliBesideWindow, SendSendsWhatTheWindowSends) {
    StartSim();
    DisconnectTcpServer(link);
    const QString basePath = dir.filePath(QStringLiteral("base.ini"));
    // The sensor's current parameters, as the command line saves them, are the base that every
    // case edits by exact text substitution.
    ASSERT_EQ(Cli({"get", "-o", basePath}).exitCode, 0);
    const QByteArray base = ReadAll(basePath);
    // Each `from` must occur exactly once, so one substitution changes one setting, for example
    // "MAX VEC NO = 1" becoming "MAX VEC NO = 40".
    auto edited = [&](const std::vector<std::pair<QByteArray, QByteArray>>& edits) {
        QByteArray text = base;
        for (const auto& [from, to] : edits) {
            EXPECT_EQ(text.count(from), 1) << from.toStdString();
            text.replace(from, to);
        }
        return text;
    };
    // This prefix makes the GROUP entry of teach vector 2 a unique match. Appending "0" or "2"
    // gives the full from and to texts.
    const QByteArray row2 =
        "[TEACH VECTOR 2]\r\nCELL 0 = 1\r\nCELL 1 = 1\r\nCELL 2 = 1\r\nCELL 3 = 1\r\nCELL 4 = 1\r\n"
        "GROUP  = ";
    struct Case {
        const char* name;
        QByteArray file;
        const char* message;  // what both front ends say, or nullptr
    };
    const Case cases[] = {
        {"LED off, DYN1, groups above the DIRECT limit",
         edited({{"\r\nPOWER = 500\r\n", "\r\nPOWER = 700\r\n"},
                 {"LED MODE = 0", "LED MODE = 2"},
                 {"EXTERN TEACH = 0", "EXTERN TEACH = 3"},
                 {"COLOR GROUP = 0", "COLOR GROUP = 1"},
                 {"MAX VEC NO = 1", "MAX VEC NO = 40"},
                 {row2 + "0", row2 + "2"}}),
         kMsgGroupTooHigh},
        {"a threshold mode with INTLIM, EXT2 and seven rows",
         edited({{"EVALUATION MODE = 1", "EVALUATION MODE = 5"},
                 {"INTLIM = 0", "INTLIM = 100"},
                 {"TRIGGER = 0", "TRIGGER = 3"},
                 {"MAX VEC NO = 1", "MAX VEC NO = 7"}}),
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.ini"));
        WriteAll(path, c.file);

        ConnectTcpServer(link);
        ASSERT_EQ(link.state.tcpConnected, 1);
        popups->clear();
        popups->AnswerFile(path, kFileSelectExisting);
        // On the window side, GET with the target FILE loads the case file, then SEND writes it to
        // RAM set 0. The INFO! popups are what the window said, and set 0 is read back.
        g_app.memoryTarget = kMemFile;
        GetParameters();
        g_app.memoryTarget = kMemRam;
        g_app.parameterSet = 0;
        SendParameters();
        const QStringList windowSaid = PopupTexts(QStringLiteral("INFO!"));
        ParameterBlock window;
        ASSERT_EQ(ReadParameterBlock(link, window, 0, false), 1);
        DisconnectTcpServer(link);

        // The command line sends the same file to set 1. Both results then sit on the sensor side
        // by side and can be compared without one overwriting the other.
        const CliResult result = Cli({"send", path, "--set", "1"});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        ConnectTcpServer(link);
        ParameterBlock cli;
        ASSERT_EQ(ReadParameterBlock(link, cli, 1, false), 1);
        DisconnectTcpServer(link);

        EXPECT_FALSE(CompareParameterBlocks(window, cli).Any())
            << DescribeDifference(CompareParameterBlocks(window, cli));
        // The window's result must differ from the defaults, so the comparison is never between
        // two untouched blocks.
        EXPECT_NE(window, DefaultParameterBlock());
        // With a message, the window shows exactly that one INFO! popup and the command line's
        // standard error contains the same text. Without one, neither front end says anything.
        if (c.message) {
            EXPECT_EQ(windowSaid, QStringList{QString::fromLatin1(c.message)});
            EXPECT_TRUE(result.err.contains(c.message));
        } else {
            EXPECT_TRUE(windowSaid.isEmpty());
            EXPECT_EQ(result.err, "");
        }
    }
}

// A parameter file the window saved (SEND to FILE) is one the command line sends as it is.
TEST_F(CliBesideWindow, SendsAFileTheWindowSaved) {
    StartSim();
    ParameterBlock block;
    ASSERT_EQ(ReadParameterBlock(link, block, 0, false), 1);
    block.general[kPwGain] = 2;
    block.general[kPwAverage] = 9;
    block.row(50, kRwHold) = 1234;
    g_parameterBlock = block;
    ParameterBlockToControls();
    // The changed gain, average and row-50 hold go into the controls, and the mode rules are
    // applied as the window does before SEND. The target FILE then makes SendParameters save to
    // `path` instead of the sensor.
    ApplyModeRules();
    const QString path = dir.filePath(QStringLiteral("saved.ini"));
    popups->AnswerFile(path, kFileSelectNew);
    g_app.memoryTarget = kMemFile;
    SendParameters();
    DisconnectTcpServer(link);

    const CliResult result = Cli({"send", path, "--set", "1"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, "");
    ConnectTcpServer(link);
    ParameterBlock sent;
    ASSERT_EQ(ReadParameterBlock(link, sent, 1, false), 1);
    EXPECT_EQ(sent.general[kPwGain], 2);
    EXPECT_EQ(sent.general[kPwAverage], 9);
    EXPECT_EQ(sent.row(50, kRwHold), 1234);
    // Beyond the three edited fields, set 1 must match the saved block in every field.
    EXPECT_FALSE(CompareParameterBlocks(block, sent).Any())
        << DescribeDifference(CompareParameterBlocks(block, sent));
}
