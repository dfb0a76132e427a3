// kolvex-cli check and replay as a script runs them: the overlapping rows of a parameter file or
// of the sensor's memories, and a record file classified again against a parameter set. The
// expected lines are worked out by hand in the comments.

#include "IniText.h"
#include "ParameterFile.h"
#include "cli/cli_fixture.h"

namespace {

struct TeachRowValues {
    std::uint16_t cells[5];
    std::uint16_t group;
};

ParameterBlock BlockWith(std::initializer_list<TeachRowValues> rows, std::uint16_t maxVecNo) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwMaxVecNo] = maxVecNo;
    std::size_t r = 0;
    for (const TeachRowValues& row : rows) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = row.cells[w];
        block.row(r, kRwGroup) = row.group;
        ++r;
    }
    return block;
}

void WriteParameterFileOf(const QString& path, const ParameterBlock& block) {
    IniText* ini = Ini_New(0);
    PutParameterFileInfo(ini);
    PutParameterSections(ini, block);
    ASSERT_GE(Ini_WriteToFile(ini, path.toLocal8Bit().constData()), 0);
    Ini_Dispose(ini);
}

// X Y INT 2D, FIRST HIT, colour groups on with BINARY outputs (so the mode rules keep MAX VEC
// NO 4 and groups up to 2):
//   rows 0 (1000, 1000) CTO 40, INT 2000 +- 100 and 1 (1030, 1040) CTO 30, INT 2150 +- 60:
//     centres 50 apart, 40 + 30 = 70: depth 20; bands 160 - 150 = 10 deep;
//   rows 2 (3000, 3000) and 3 (3100, 3000), CTO 50 each, equal bands: they touch, depth 0,
//     bands 200 deep.
ParameterBlock OverlappingTable() {
    ParameterBlock block = BlockWith({{{1000, 1000, 40, 2000, 100}, 0},
                                      {{1030, 1040, 30, 2150, 60}, 1},
                                      {{3000, 3000, 50, 2000, 100}, 2},
                                      {{3100, 3000, 50, 2000, 100}, 2}},
                                     4);
    block.general[kPwEvalMode] = kEvalFirstHit;
    block.general[kPwColorGroup] = 1;
    block.general[kPwDigOutmode] = kOutBinary;
    return block;
}

const QByteArray kOverlapLines =
    "0 1 depth 20 intensity 10 groups 0 1\n2 3 depth 0 intensity 200 groups 2 2\n";

TEST_F(CliFixture, CheckListsOverlappingRowsOfAFile) {
    WriteParameterFileOf(Path("table.ini"), OverlappingTable());
    CliResult r = RunCli({"check", Path("table.ini")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, kOverlapLines);

    // 3D, cells (X, Y, INT, TOL): rows 0 and 1 (0, 60, 80) = 100 apart with TOL 50 + 50
    // touch; rows 2 and 3 lie 101 apart in intensity.
    ParameterBlock threeD = BlockWith({{{1000, 1000, 2000, 50, 1}, 0},
                                       {{1000, 1060, 2080, 50, 1}, 1},
                                       {{3000, 3000, 2000, 50, 1}, 2},
                                       {{3000, 3000, 2101, 50, 1}, 2}},
                                      4);
    threeD.general[kPwCalcMode] = kCalcXy3d;
    threeD.general[kPwColorGroup] = 1;
    threeD.general[kPwDigOutmode] = kOutBinary;
    WriteParameterFileOf(Path("3d.ini"), threeD);
    r = RunCli({"check", Path("3d.ini")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "0 1 depth 0 groups 0 1\n");

    // Read as the window loads it: with colour groups off and DIRECT LO outputs the mode rules
    // limit MAX VEC NO to 2, so rows 2 and 3 are not evaluated, and say so.
    ParameterBlock limited = OverlappingTable();
    limited.general[kPwColorGroup] = 0;
    limited.general[kPwDigOutmode] = kOutDirectLo;
    WriteParameterFileOf(Path("limited.ini"), limited);
    r = RunCli({"check", Path("limited.ini")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "0 1 depth 20 intensity 10 groups 0 1\n");
    EXPECT_TRUE(r.err.contains("MAXCOL-No. is too high.")) << r.err.toStdString();

    ParameterBlock apart = OverlappingTable();
    apart.row(1, 0) = 1031;  // sqrt(31^2 + 40^2) = 50.6 apart: 70 - 50.6, 19 deep
    apart.row(3, 0) = 3101;  // 101 apart: no longer touching
    WriteParameterFileOf(Path("apart.ini"), apart);
    r = RunCli({"check", Path("apart.ini")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "0 1 depth 19 intensity 10 groups 0 1\n");
    apart.general[kPwMaxVecNo] = 1;
    WriteParameterFileOf(Path("one.ini"), apart);
    r = RunCli({"check", Path("one.ini")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliFixture, CheckRefusesWrongArguments) {
    WriteAll(Path("not.ini"), "[GENERAL INFO]\r\nFILE TYPE: = \"Table Attributes\"\r\n");
    const std::pair<QStringList, int> cases[] = {
        {{"check"}, 2},
        {{"check", Path("a.ini"), Path("b.ini")}, 2},
        {{"check", "ram:0"}, 2},  // no sensor named
        {{"check", Path("missing.ini")}, 3},
        {{"check", Path("not.ini")}, 3},
    };
    for (const auto& [args, code] : cases) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, code) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
    }
}

// The sensor's two memories: the overlapping table in the EEPROM, one row in RAM. Checking the
// EEPROM leaves the RAM as it was.
TEST_F(CliFixture, CheckReadsTheSensorsMemories) {
    StartSim();
    WriteParameterFileOf(Path("table.ini"), OverlappingTable());
    ParameterBlock single = OverlappingTable();
    single.general[kPwMaxVecNo] = 1;
    WriteParameterFileOf(Path("single.ini"), single);
    ASSERT_EQ(Cli({"send", Path("table.ini"), "--memory", "eeprom"}).exitCode, 0);
    ASSERT_EQ(Cli({"send", Path("single.ini")}).exitCode, 0);
    ASSERT_EQ(Cli({"get", "-o", Path("ram-before.ini")}).exitCode, 0);

    CliResult r = Cli({"check", "eeprom:0"});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(r.out, kOverlapLines);
    r = Cli({"check", "ram:0"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(Cli({"get", "-o", Path("ram-after.ini")}).exitCode, 0);
    EXPECT_EQ(ReadAll(Path("ram-after.ini")), ReadAll(Path("ram-before.ini")));
}

// BEST HIT in X Y INT 2D, MAX VEC NO 2: row 0 (1000, 1000) CTO 100 and row 1 (1150, 1000)
// CTO 100, both INT 2000 +- 100, groups 1 and 2.
ParameterBlock ReplayTable() {
    ParameterBlock block =
        BlockWith({{{1000, 1000, 100, 2000, 100}, 1}, {{1150, 1000, 100, 2000, 100}, 2}}, 2);
    block.general[kPwEvalMode] = kEvalBestHit;
    return block;
}

const QByteArray kRecordHeader =
    "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n";
// Lines 5 to 8: row 0's edge (kept), 50 from row 1 (was row 0), a short line, no colour (kept).
const QByteArray kRecordLines =
    "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n"
    "12-13-2026\t10:00:01\t100\t200\t300\t1100\t1000\t2050\t100\t0\t1\t1\t3101\r\n"
    "12-13-2026\t10:00:02\t7\r\n"
    "12-13-2026\t10:00:03\t100\t200\t300\t1100\t1000\t2101\t-1\t255\t255\t0\t3102\r\n";
const QByteArray kReplayedLines =
    "12-13-2026\t10:00:00\t100\t200\t300\t1060\t1080\t2000\t100\t0\t1\t0\t3100\r\n"
    "12-13-2026\t10:00:01\t100\t200\t300\t1100\t1000\t2050\t50\t1\t2\t1\t3101\r\n"
    "12-13-2026\t10:00:02\t7\r\n"
    "12-13-2026\t10:00:03\t100\t200\t300\t1100\t1000\t2101\t-1\t255\t255\t0\t3102\r\n";

TEST_F(CliFixture, ReplayRewritesTheResultsOfARecordFile) {
    WriteParameterFileOf(Path("p.ini"), ReplayTable());
    WriteAll(Path("rec.dat"), kRecordHeader + kRecordLines);
    const CliResult r =
        RunCli({"replay", Path("rec.dat"), "--params", Path("p.ini"), "-o", Path("out.dat")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadAll(Path("out.dat")), kRecordHeader + kReplayedLines);
    const QByteArray report =
        "3 lines, 1 changed\nrow\tbefore\tafter\n0\t2\t1\n1\t0\t1\n255\t1\t1\n";
    EXPECT_TRUE(r.err.endsWith(report)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        (Path("rec.dat") + ":7: not a data line of the record file, copied unchanged\n").toUtf8()));

    const CliResult toStdout = RunCli({"replay", Path("rec.dat"), "--params", Path("p.ini")});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, kRecordHeader + kReplayedLines);
}

TEST_F(CliFixture, ReplayRefusesWhatIsNotARecordFile) {
    WriteParameterFileOf(Path("p.ini"), ReplayTable());
    WriteAll(Path("rec.dat"), kRecordHeader + kRecordLines);
    WriteAll(Path("out.dat"), "earlier output");
    const std::pair<QStringList, int> cases[] = {
        {{"replay", Path("p.ini"), "--params", Path("p.ini"), "-o", Path("out.dat")}, 3},
        {{"replay", Path("missing.dat"), "--params", Path("p.ini"), "-o", Path("out.dat")}, 3},
        {{"replay", Path("rec.dat"), "--params", Path("rec.dat"), "-o", Path("out.dat")}, 3},
        {{"replay", Path("rec.dat"), "-o", Path("out.dat")}, 2},
        {{"replay", Path("rec.dat"), "--params", Path("p.ini"), "--from", "ram:0"}, 2},
        {{"replay", Path("rec.dat"), "--from", "flash:0"}, 2},
        {{"replay", "--params", Path("p.ini")}, 2},
    };
    for (const auto& [args, code] : cases) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, code) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadAll(Path("out.dat")), "earlier output") << args.join(' ').toStdString();
    }
}

TEST_F(CliFixture, ReplayFromTheSensorsRam) {
    StartSim();
    WriteParameterFileOf(Path("p.ini"), ReplayTable());
    ASSERT_EQ(Cli({"send", Path("p.ini"), "--set", "1"}).exitCode, 0);
    WriteAll(Path("rec.dat"), kRecordHeader + kRecordLines);
    const CliResult r = Cli({"replay", Path("rec.dat"), "--from", "ram:1", "-o", Path("out.dat")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(ReadAll(Path("out.dat")), kRecordHeader + kReplayedLines);
}

// A file of another program version is refused with the hint --force, and every command that
// gives the hint takes it: the file is then read as the window reads it after "proceed anyway".
TEST_F(CliFixture, ForceReadsAFileOfAnotherVersionWhereverItIsOffered) {
    WriteParameterFileOf(Path("table.ini"), OverlappingTable());
    QByteArray old = ReadAll(Path("table.ini"));
    ASSERT_EQ(old.count("KOLVEX-Dodid V1.1"), 1);
    WriteAll(Path("old.ini"), old.replace("KOLVEX-Dodid V1.1", "KOLVEX-Dodid V1.0"));
    WriteAll(Path("rec.dat"), kRecordHeader + kRecordLines);
    const struct {
        QStringList args;
        int exitCode;
        QByteArray out;
    } cases[] = {
        {{"check", Path("old.ini")}, 3, ""},
        {{"check", "--force", Path("old.ini")}, 1, kOverlapLines},
        {{"check", Path("old.ini"), "--force"}, 1, kOverlapLines},
        {{"diff", Path("old.ini"), Path("table.ini")}, 3, ""},
        {{"diff", "--force", Path("old.ini"), Path("table.ini")}, 0, ""},
        {{"replay", Path("rec.dat"), "--params", Path("old.ini")}, 3, ""},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        if (c.exitCode == 3) {
            EXPECT_TRUE(
                r.err.contains("Selected file and scope version do not match! (--force "
                               "reads it anyway)"))
                << r.err.toStdString();
        }
    }
    const CliResult replayed =
        RunCli({"replay", Path("rec.dat"), "--params", Path("old.ini"), "--force"});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
    EXPECT_TRUE(replayed.out.startsWith(kRecordHeader));
}

}  // namespace
