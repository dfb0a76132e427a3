// kolvex-cli's parameter commands (info, get, send, diff), its exit codes and its help, run as
// a process against the simulated sensor.

#include <QDeadlineTimer>
#include <QThread>
#include <string>

#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "Request.h"
#include "cli/cli_fixture.h"

namespace {

const QByteArray kTimeoutText =
    "TIMEOUT! \nNO DATA RECEIVED! \nCOMMUNICATION ERROR! \nCHECK POWER SUPPLY AND COM SETTINGS. "
    "\nTRY TO CONNECT AGAIN!";

// The text of one teach section as the parameter file writes it.
QByteArray TeachSection(int row, int cell2 = 1, int hold = 10) {
    return QStringLiteral(
               "[TEACH VECTOR %1]\r\nCELL 0 = 1\r\nCELL 1 = 1\r\nCELL 2 = %2\r\nCELL 3 = 1\r\n"
               "CELL 4 = 1\r\nGROUP  = 0\r\nHOLD  = %3\r\n")
        .arg(row)
        .arg(cell2)
        .arg(hold)
        .toLatin1();
}

// text with `from` replaced by `to`, which must occur exactly once.
QByteArray Edited(QByteArray text, const QByteArray& from, const QByteArray& to) {
    EXPECT_EQ(text.count(from), 1) << from.toStdString();
    return text.replace(from, to);
}

}  // namespace

class CliRoundTrip : public CliFixture, public ::testing::WithParamInterface<bool> {};

// The file a fresh sensor gives, sent back with edits and read again, comes back byte for byte,
// over TCP and over a serial line.
TEST_P(CliRoundTrip, GetSendGetGivesTheSentFile) {
    StartSim(GetParam());
    const CliResult info = Cli({"info"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.startsWith("KOLVEX")) << info.out.toStdString();

    ASSERT_EQ(Cli({"get", "--memory", "ram", "--set", "0", "-o", Path("a.ini")}).exitCode, 0);
    const QByteArray fresh = ReadAll(Path("a.ini"));
    EXPECT_TRUE(
        fresh.startsWith("[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n"
                         "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n[PARAMETER]\r\n"
                         "POWER = 500\r\n"));
    EXPECT_TRUE(fresh.contains(TeachSection(63)));
    const CliResult toStdout = Cli({"get"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, fresh);

    QByteArray edited = Edited(fresh, "POWER = 500\r\n", "POWER = 400\r\n");
    edited = Edited(edited, TeachSection(3), TeachSection(3, 7, 25));
    WriteAll(Path("b.ini"), edited);
    const CliResult sent = Cli({"send", Path("b.ini")});
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(sent.out, "general: 0\nteach rows 0-31: 0\nteach rows 32-63: 0\n");
    ASSERT_EQ(Cli({"get", "-o", Path("c.ini")}).exitCode, 0);
    EXPECT_EQ(ReadAll(Path("c.ini")), edited);
}

INSTANTIATE_TEST_SUITE_P(Transports, CliRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Pty" : "Tcp"; });

TEST_F(CliFixture, DiffListsEachDifferingItemWithBothValues) {
    StartSim();
    ASSERT_EQ(Cli({"get", "-o", Path("a.ini")}).exitCode, 0);
    const QByteArray base = ReadAll(Path("a.ini"));
    struct Case {
        const char* name;
        QByteArray from, to;
        QByteArray lines;
    };
    const Case cases[] = {
        {"equal", "", "", ""},
        {"general item", "GAIN = 5\r\n", "GAIN = 7\r\n", "PARAMETER GAIN: 5 7\n"},
        {"teach cell and hold", TeachSection(40), TeachSection(40, 9, 11),
         "TEACH VECTOR 40 CELL 2: 1 9\nTEACH VECTOR 40 HOLD: 10 11\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("b.ini"), c.from.isEmpty() ? base : Edited(base, c.from, c.to));
        const CliResult files = RunCli({"diff", Path("a.ini"), Path("b.ini")});
        EXPECT_EQ(files.exitCode, c.lines.isEmpty() ? 0 : 1);
        EXPECT_EQ(files.out, c.lines);
        // The sensor's RAM as the first operand reads the same as its file.
        const CliResult sensor = Cli({"diff", "ram:0", Path("b.ini")});
        EXPECT_EQ(sensor.exitCode, c.lines.isEmpty() ? 0 : 1);
        EXPECT_EQ(sensor.out, c.lines);
    }
}

// Reserved row words are neither compared nor taken from the file: send keeps the sensor's.
TEST_F(CliFixture, ReservedWordsAreNotComparedAndSendKeepsThem) {
    StartSim();
    ConnectOwnLink();
    ParameterBlock set0;
    ASSERT_EQ(ReadParameterBlock(link, set0, 0, false), 1);
    ParameterBlock set1 = set0;
    set1.row(5, kRwReserved) = 0xBEEF;
    ASSERT_EQ(WriteParameterBlock(link, set1, 1, false), 1);
    DisconnectTcpServer(link);

    const CliResult diff = Cli({"diff", "ram:0", "ram:1"});
    EXPECT_EQ(diff.exitCode, 0);
    EXPECT_EQ(diff.out, "");

    ASSERT_EQ(Cli({"get", "--set", "0", "-o", Path("a.ini")}).exitCode, 0);
    WriteAll(Path("b.ini"), Edited(ReadAll(Path("a.ini")), "POWER = 500\r\n", "POWER = 321\r\n"));
    ASSERT_EQ(Cli({"send", Path("b.ini"), "--set", "1"}).exitCode, 0);

    ConnectOwnLink();
    ParameterBlock after;
    ASSERT_EQ(ReadParameterBlock(link, after, 1, false), 1);
    EXPECT_EQ(after.row(5, kRwReserved), 0xBEEF);
    EXPECT_EQ(after.general[kPwPower], 321);
}

// A rejected file never reaches the sensor; --force reads it like a confirmed one.
TEST_F(CliFixture, SendChecksTheFileFirst) {
    StartSim();
    ASSERT_EQ(Cli({"get", "-o", Path("good.ini")}).exitCode, 0);
    const QByteArray good = ReadAll(Path("good.ini"));
    struct Case {
        const char* name;
        QByteArray from, to;
        bool force;
        int exitCode;
    };
    const Case cases[] = {
        {"type in other letter case", "\"Parameter File\"", "\"parameter file\"", false, 3},
        {"other version", "V1.1", "V1.0", false, 3},
        {"other version, forced", "V1.1", "V1.0", true, 0},
        {"missing file", "", "", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("case.ini"));
        QFile::remove(path);
        if (!c.from.isEmpty()) WriteAll(path, Edited(good, c.from, c.to));
        const int writesBefore = SimRequests().filter(QStringLiteral("cmd=1 ")).size();
        QStringList args = {"send", path};
        if (c.force) args << "--force";
        const CliResult result = Cli(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(sim.waitForTrace(QStringLiteral("cmd=1 par=3 ")));
        } else {
            EXPECT_EQ(result.out, "");
            // Its own firmware read marks the end of what the simulator has been sent.
            ASSERT_EQ(Cli({"info"}).exitCode, 0);
            ASSERT_TRUE(sim.waitForTrace(QStringLiteral("cmd=7 ")));
            EXPECT_EQ(SimRequests().filter(QStringLiteral("cmd=1 ")).size(), writesBefore);
        }
    }
}

// A file with an item missing or out of range is rejected by every command that reads one,
// before the sensor is touched: the items are listed as the window lists them, then the
// rejection. --accept-defaults takes them at their defaults, as the window's load does: send
// then sends the default (POWER 500 over the sensor's 321), diff compares it.
TEST_F(CliFixture, FileWithDefaultedItemsIsRejectedUnlessAccepted) {
    StartSim();
    ASSERT_EQ(Cli({"get", "-o", Path("a.ini")}).exitCode, 0);
    const QByteArray base =
        Edited(ReadAll(Path("a.ini")), "\r\nPOWER = 500\r\n", "\r\nPOWER = 321\r\n");
    WriteAll(Path("base.ini"), base);
    ASSERT_EQ(Cli({"send", Path("base.ini")}).exitCode, 0);
    WriteAll(Path("power.ini"), Edited(base, "\r\nPOWER = 321\r\n", "\r\nPOWER = 5000\r\n"));
    WriteAll(Path("hold.ini"),
             Edited(base, TeachSection(7), TeachSection(7).replace("HOLD  = 10\r\n", "")));
    ASSERT_EQ(Cli({"record", "--count", "2", "--interval", "0.25", "-o", Path("rec.dat")}).exitCode,
              0);
    const QByteArray power = QByteArray(kMsgMissingParametersHead) + "POWER\n";
    const QByteArray hold = QByteArray(kMsgMissingVectorsHead) + "TEACH VECTOR 7\n";
    const QByteArray sent = "general: 0\nteach rows 0-31: 0\nteach rows 32-63: 0\n";
    const struct {
        QStringList args;
        int exitCode;
        QByteArray out;
        QByteArray listing;
    } cases[] = {
        {{"diff", "ram:0", Path("power.ini")}, 3, "", power},
        {{"diff", "--accept-defaults", "ram:0", Path("power.ini")},
         1,
         "PARAMETER POWER: 321 500\n",
         power},
        {{"check", Path("power.ini")}, 3, "", power},
        {{"check", "--accept-defaults", Path("power.ini")}, 0, "", power},
        {{"replay", Path("rec.dat"), "--params", Path("hold.ini"), "-o", Path("out.dat")},
         3,
         "",
         hold},
        {{"replay", Path("rec.dat"), "--params", Path("hold.ini"), "--accept-defaults", "-o",
          Path("out.dat")},
         0,
         "",
         hold},
        {{"send", Path("hold.ini")}, 3, "", hold},
        {{"send", Path("power.ini")}, 3, "", power},
        {{"send", Path("power.ini"), "--accept-defaults"}, 0, sent, power},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(Path("out.dat"));
        const qsizetype writesBefore = SimRequests().filter(QStringLiteral("cmd=1 ")).size();
        const CliResult result = Cli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(result.err.contains(c.listing)) << result.err.toStdString();
        const QString file =
            c.args.contains(QStringLiteral("--params")) ? Path("hold.ini") : c.args.last();
        const QByteArray rejection =
            "kolvex-cli: " + file.toLatin1() +
            ": file rejected: the items listed above are missing or out of range "
            "(--accept-defaults takes their defaults, as the window's load does)\n";
        EXPECT_EQ(result.err.endsWith(rejection), c.exitCode == 3) << result.err.toStdString();
        if (c.args.contains(QStringLiteral("-o"))) {
            EXPECT_EQ(QFile::exists(Path("out.dat")), c.exitCode == 0);
        }
        // Its own firmware read marks the end of what the simulator has been sent.
        const qsizetype reads = SimRequests().filter(QStringLiteral("cmd=7 ")).size();
        ASSERT_EQ(Cli({"info"}).exitCode, 0);
        QDeadlineTimer deadline(5000);
        while (SimRequests().filter(QStringLiteral("cmd=7 ")).size() == reads &&
               !deadline.hasExpired()) {
            QThread::msleep(20);
        }
        const qsizetype writes =
            SimRequests().filter(QStringLiteral("cmd=1 ")).size() - writesBefore;
        EXPECT_EQ(writes, c.args.first() == "send" && c.exitCode == 0 ? 3 : 0);
    }
    ASSERT_EQ(Cli({"get", "-o", Path("after.ini")}).exitCode, 0);
    EXPECT_TRUE(ReadAll(Path("after.ini")).contains("\r\nPOWER = 500\r\n"));
}

TEST_F(CliFixture, SendReportsTheSensorsPlausibilityResets) {
    StartSim();
    ASSERT_EQ(Cli({"get", "-o", Path("a.ini")}).exitCode, 0);
    // 20000 lies beyond what the sensor allows for a teach value; row 40 is in the second half.
    WriteAll(Path("b.ini"),
             Edited(ReadAll(Path("a.ini")), TeachSection(40), TeachSection(40, 20000)));
    const CliResult result = Cli({"send", Path("b.ini")});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.out, "general: 0\nteach rows 0-31: 0\nteach rows 32-63: 1\n");
    EXPECT_TRUE(
        result.err.contains("INFO!\n1 PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND "
                            "WERE SET TO DEFAULT VALUE!"));
}

// Every failure keeps the connection log's text and adds a line naming the sensor tried and
// saying in words what went wrong.
TEST_F(CliFixture, LinkFailuresNameTheSensorAndSayWhatWentWrong) {
    StartSim(false, {QStringLiteral("silent")});
    const CliResult silent = Cli({"get"});
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_TRUE(silent.err.contains(kTimeoutText)) << silent.err.toStdString();
    EXPECT_TRUE(silent.err.contains(QStringLiteral("kolvex-cli: 127.0.0.1:%1: no reply in time "
                                                   "(command 2)\n")
                                        .arg(sim.port())
                                        .toLatin1()))
        << silent.err.toStdString();
    EXPECT_EQ(silent.out, "");

    const quint16 refused = RefusedPort();
    const struct {
        QStringList link;
        QByteArray logText;
        QByteArray line;
    } cases[] = {
        {{"--tcp", QStringLiteral("127.0.0.1:%1").arg(refused)},
         "FailedToConnect",
         QStringLiteral("kolvex-cli: cannot reach the sensor at 127.0.0.1:%1: connection refused")
             .arg(refused)
             .toLatin1()},
        {{"--tcp", "sensor.invalid:10001"},
         "UnableToEstablishConnection",
         "kolvex-cli: cannot reach the sensor at sensor.invalid:10001: no such host"},
        {{"--serial", Path("no-such-tty"), "--baud", "2"},
         "No serial port found",
         "kolvex-cli: cannot reach the sensor at " + Path("no-such-tty").toLatin1() +
             " at 38400: no such device"},
    };
    for (const auto& c : cases) {
        const CliResult result = RunCli(c.link + QStringList{"info"});
        EXPECT_EQ(result.exitCode, 1) << c.line.toStdString();
        EXPECT_TRUE(result.err.contains(c.logText)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.line)) << result.err.toStdString();
    }
}

// The EEPROM is read through the RAM; get and diff put back what the load changed (both sets
// and the calibration values) and check it by a read, so the sensor is left as it was.
TEST_F(CliFixture, EepromReadsLeaveTheRamAsItWas) {
    StartSim();
    ConnectOwnLink();
    ParameterBlock sets[2];
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(ReadParameterBlock(link, sets[s], s, false), 1);
        sets[s].general[kPwPower] = static_cast<std::uint16_t>(321 + s);
        sets[s].row(9, kRwValue0) = static_cast<std::uint16_t>(77 + s);
        ASSERT_EQ(WriteParameterBlock(link, sets[s], s, false), 1);
    }
    const std::uint16_t factors[3] = {1100, 1200, 1300};
    ASSERT_EQ(Request(link, 101, 0, factors, 3).status, 1);
    DisconnectTcpServer(link);
    const auto ramAsBefore = [&](const char* after) {
        ConnectOwnLink();
        for (int s = 0; s < 2; ++s) {
            ParameterBlock now;
            ASSERT_EQ(ReadParameterBlock(link, now, s, false), 1);
            EXPECT_EQ(now, sets[s]) << after << ", set " << s;
        }
        const LinkReply calibration = Request(link, 102, 0);
        ASSERT_TRUE(calibration.Ok());
        EXPECT_EQ(calibration.Word(0), 1100) << after;
        EXPECT_EQ(calibration.Word(2), 1300) << after;
        DisconnectTcpServer(link);
    };

    const qsizetype before = SimRequests().size();
    const CliResult get = Cli({"get", "--memory", "eeprom", "--set", "1", "-o", Path("e.ini")});
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_TRUE(ReadAll(Path("e.ini")).contains("\r\nPOWER = 500\r\n"));  // the EEPROM's
    // The RAM was read before the load, the load came once, and what it changed went back:
    // both sets (this sensor keeps the calibration values in its EEPROM at once, so the load
    // changed none of them).
    const QStringList requests = SimRequests().mid(before);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.front().startsWith(QStringLiteral("cmd=2 ")))
        << requests.front().toStdString();
    EXPECT_EQ(requests.filter(QStringLiteral("cmd=4 ")).size(), 1);
    EXPECT_EQ(requests.filter(QStringLiteral("cmd=1 ")).size(), 6);
    EXPECT_EQ(requests.filter(QStringLiteral("cmd=101 ")).size(), 0);
    ramAsBefore("get");

    const CliResult diff = Cli({"diff", "ram:0", "eeprom:0"});
    EXPECT_EQ(diff.exitCode, 1);
    EXPECT_TRUE(diff.out.contains("PARAMETER POWER: 321 500\n")) << diff.out.toStdString();
    ramAsBefore("diff");

    EXPECT_EQ(Cli({"diff", "eeprom:0", "eeprom:1"}).exitCode, 0);
    ramAsBefore("diff of two EEPROM sets");
}

// A write-back that fails: exit 1 and a message that the RAM may now hold the EEPROM's values.
TEST_F(CliFixture, EepromReadThatCannotPutTheRamBackSaysSo) {
    StartSim();
    ConnectOwnLink();
    ParameterBlock set0;
    ASSERT_EQ(ReadParameterBlock(link, set0, 0, false), 1);
    set0.general[kPwPower] = 321;
    ASSERT_EQ(WriteParameterBlock(link, set0, 0, false), 1);
    DisconnectTcpServer(link);
    // The connection goes at the first write-back: nothing can be put back or checked.
    ASSERT_TRUE(sim.control(QStringLiteral("fault close@cmd=1@count=1")));
    const CliResult get = Cli({"get", "--memory", "eeprom", "-o", Path("e.ini")});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_TRUE(
        get.err.contains("kolvex-cli: the sensor's RAM could not be put back as it was: "
                         "it may now hold the EEPROM's parameter sets and calibration "
                         "values"))
        << get.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("e.ini")));
}

// diff and check keep 1 for their finding (the sets differ, rows overlap); a sensor that cannot
// be reached or that fails is 5, so a script tells the two apart. A sensor side without a
// sensor named is a usage error.
TEST_F(CliFixture, DiffAndCheckTellALinkFailureFromTheirFinding) {
    StartSim(false, {QStringLiteral("close")});  // every request: the connection is closed
    // Every item of b.ini takes its default.
    WriteAll(Path("b.ini"),
             "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n"
             "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n");
    const QStringList refused = {"--tcp", QStringLiteral("127.0.0.1:%1").arg(RefusedPort())};
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {LinkArgs() + QStringList{"diff", "--accept-defaults", "ram:0", Path("b.ini")}, 5},
        {LinkArgs() + QStringList{"diff", "--accept-defaults", "eeprom:1", Path("b.ini")}, 5},
        {refused + QStringList{"diff", "ram:0", "ram:1"}, 5},
        {LinkArgs() + QStringList{"check", "ram:0"}, 5},
        {LinkArgs() + QStringList{"check", "eeprom:0"}, 5},
        {refused + QStringList{"check", "ram:1"}, 5},
        {{"diff", "--accept-defaults", "ram:0", Path("b.ini")}, 2},
        {{"check", "ram:0"}, 2},
    };
    for (const auto& c : cases) {
        const CliResult result = RunCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.contains("kolvex-cli: ")) << result.err.toStdString();
    }
}

// A send that fails part-way prints the counts of the parts the sensor took, and only those,
// and names the part that failed and what was never sent.
TEST_F(CliFixture, SendThatFailsPartWaySaysWhatWasSent) {
    StartSim();
    ASSERT_EQ(Cli({"get", "-o", Path("a.ini")}).exitCode, 0);
    const struct {
        const char* fault;  // closes the connection at that request, once
        const char* memory;
        QByteArray out;
        QByteArray line;
    } cases[] = {
        {"close@cmd=1@count=1", "ram", "",
         "kolvex-cli: send failed at general; not sent: teach rows 0-31, teach rows 32-63; "
         "the sensor's RAM may hold set 0 partly from the file\n"},
        {"close@cmd=1@every=2@count=1", "ram", "general: 0\n",
         "kolvex-cli: send failed at teach rows 0-31; not sent: teach rows 32-63; the sensor's "
         "RAM may hold set 0 partly from the file\n"},
        {"close@cmd=1@every=3@count=1", "eeprom", "general: 0\nteach rows 0-31: 0\n",
         "kolvex-cli: send failed at teach rows 32-63; not sent: the EEPROM store; the "
         "sensor's RAM may hold set 0 partly from the file\n"},
        {"close@cmd=3@count=1", "eeprom", "general: 0\nteach rows 0-31: 0\nteach rows 32-63: 0\n",
         "kolvex-cli: the store in the EEPROM failed: set 0 is in the sensor's RAM, the EEPROM "
         "may still hold the old values\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(sim.control(QStringLiteral("fault ") + QLatin1String(c.fault)));
        const CliResult result = Cli({"send", Path("a.ini"), "--memory", c.memory});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_TRUE(result.err.endsWith(c.line)) << result.err.toStdString();
        ASSERT_TRUE(sim.control(QStringLiteral("clear")));
    }
}

TEST(CliUsage, WrongCommandLinesExitTwoAndHelpExitsZero) {
    CliTestApp();
    const QStringList usage[] = {
        {},
        {"--tcp", "127.0.0.1:1"},
        {"--tcp", "127.0.0.1:1", "frob"},
        {"info"},
        {"--tcp", "localhost", "info"},
        {"--tcp", "127.0.0.1:1", "--baud", "3", "info"},
        {"--tcp", "127.0.0.1:1", "--tcp", "127.0.0.1:2", "--baud", "3", "watch"},
        {"--serial", "/dev/null", "--baud", "5", "info"},
        {"--tcp", "127.0.0.1:1", "get", "--set", "2"},
        {"--tcp", "127.0.0.1:1", "get", "--memory", "flash"},
        {"--tcp", "127.0.0.1:1", "send"},
        {"diff", "a.ini"},
        {"--tcp", "127.0.0.1:1", "record", "--count", "3"},
        {"--tcp", "127.0.0.1:1", "record", "--count", "3", "--interval", "1", "--triggered"},
        {"--tcp", "127.0.0.1:1", "record", "--count", "0", "--triggered"},
        {"--tcp", "127.0.0.1:1", "hwfile"},
        {"--tcp", "127.0.0.1:1", "scan", "--pre-trigger", "129"},
        {"--tcp", "127.0.0.1:1", "scan", "--rate", "0"},
        {"--tcp", "127.0.0.1:1", "scan", "--timeout", "-1"},
        {"--tcp", "127.0.0.1:1", "scan", "--timeout", "soon"},
        {"--tcp", "127.0.0.1:1", "check", "--frob", "a.ini"},
    };
    for (const QStringList& args : usage) {
        const CliResult result = CliFixture::RunCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.isEmpty());
    }
    for (const char* command : {"", "info", "get", "send", "diff", "record", "hwfile", "scan"}) {
        QStringList args;
        if (*command) args << command;
        args << "--help";
        const CliResult result = CliFixture::RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << command;
        EXPECT_TRUE(result.out.startsWith("usage: kolvex-cli")) << command;
        if (*command) {
            EXPECT_TRUE(result.out.contains(command)) << command;
        }
    }
}

TEST_F(CliFixture, DiffOfAnUnreadableFileExitsThree) {
    WriteAll(Path("a.ini"), "[GENERAL INFO]\r\nFILE TYPE: = \"Hardware File\"\r\n");
    EXPECT_EQ(RunCli({"diff", Path("a.ini"), Path("a.ini")}).exitCode, 3);
    EXPECT_EQ(RunCli({"diff", Path("none.ini"), Path("a.ini")}).exitCode, 3);
}

// A file far beyond any parameter file is refused before it is read, and says why. Sparse: its
// size costs no disk.
TEST_F(CliFixture, DiffOfAFileOverTheSizeBoundExitsThreeAndSaysWhy) {
    const QString good = Path("good.ini");
    WriteAll(good,
             "[GENERAL INFO]\r\nFILE TYPE: = \"Parameter File\"\r\n"
             "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n");
    const QString huge = Path("huge.ini");
    ASSERT_TRUE(QFile::copy(good, huge));
    ASSERT_TRUE(QFile::resize(huge, 268LL * 1024 * 1024));
    const CliResult result = RunCli({"diff", huge, good});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(QString::fromUtf8(result.err),
              "kolvex-cli: " + huge +
                  ": cannot be read: The file is larger than 16 MB, far more than any "
                  "file of this program holds.\n");
}
