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

// BEST HIT in X Y INT 2D, MAX VEC NO 2: row 0 (1000, 1000) CTO 40 and row 1 (3000, 3000) CTO 50,
// both INT 2000 +- 100.
ParameterBlock StatsTable() {
    return BlockWith({{{1000, 1000, 40, 2000, 100}, 0}, {{3000, 3000, 50, 2000, 100}, 0}}, 2);
}

// Four lines in row 0 (recorded with COLOR 7: the classification is done again), one in no row
// and one that is not a data line.
const QByteArray kStatsLines =
    "12-13-2026\t10:00:00\t1\t2\t3\t1020\t998\t2048\t0\t7\t0\t0\t3100\r\n"
    "12-13-2026\t10:00:01\t1\t2\t3\t1028\t1002\t2052\t0\t7\t0\t0\t3100\r\n"
    "12-13-2026\t10:00:02\t1\t2\t3\t5000\t5000\t2000\t0\t7\t0\t0\t3100\r\n"
    "12-13-2026\t10:00:03\t7\r\n"
    "12-13-2026\t10:00:04\t1\t2\t3\t1020\t1002\t2052\t0\t7\t0\t0\t3100\r\n"
    "12-13-2026\t10:00:05\t1\t2\t3\t1028\t998\t2048\t0\t7\t0\t0\t3100\r\n";

// Row 0 over its four lines: mean (1024, 1000, 2050); X +-4 (variance 64 / 3, sd 4.62), Y and
// INT +-2 (sd 2.31), no covariance: ellipse 4.62 by 2.31 at 0 degrees. Margin 40 - 24 = 16,
// band 100 - 50 = 50. Capability X 16 / 13.86 = 1.15, Y 40 / 6.93 = 5.77, INT 50 / 6.93 =
// 7.22, circle (towards X) 1.15. Groups of 2: two of them; too few lines for the capability
// alarm. Row 1 has no lines.
const QByteArray kStatsCsv =
    "row,frames,mean X,mean Y,mean INT,sd X,sd Y,sd INT,major,minor,angle,margin,INT margin,"
    "cap X,cap Y,cap INT,cap circle,subgroups,alarms\n"
    "0,4,1024.00,1000.00,2050.00,4.62,2.31,2.31,4.62,2.31,0.0,16.00,50.00,1.15,5.77,7.22,1.15,2,-\n"
    "1,0,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,0,-\n";

TEST_F(CliFixture, StatsOfARecordFileInEachFormat) {
    WriteParameterFileOf(Path("p.ini"), StatsTable());
    WriteAll(Path("rec.dat"), kRecordHeader + kStatsLines);
    const CliResult csv = RunCli({"stats", Path("rec.dat"), "--params", Path("p.ini"), "--format",
                                  "csv", "--subgroup", "2", "--baseline", "1"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    EXPECT_EQ(csv.out, kStatsCsv);
    EXPECT_TRUE(csv.err.contains(
        (Path("rec.dat") + ": 1 line that is not a data line, left out\n").toUtf8()))
        << csv.err.toStdString();

    // The limits from the first group: X 1024 +- 1.880 * 8 = 1008.96..1039.04, R 0..3.267 * 8.
    const CliResult json = RunCli({"stats", Path("rec.dat"), "--params", Path("p.ini"), "--format",
                                   "json", "--subgroup", "2", "--baseline", "1"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_TRUE(json.out.startsWith(
        "{\"frames\":5,\"unclassified\":1,\"calculation\":\"X Y INT - 2D\",\"evaluation\":"
        "\"BEST HIT\",\"axes\":[\"X\",\"Y\",\"INT\"],\"subgroupSize\":2,\"baseline\":{\"first\":1,"
        "\"count\":1},\"rows\":[{\"row\":0,\"frames\":4,\"mean\":[1024.000,1000.000,2050.000],"))
        << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(
        "\"margin\":16.000,\"intensityMargin\":50.000,\"capability\":{\"axes\":[1.155,5.774,"
        "7.217],\"region\":1.155},\"subgroups\":2,\"limits\":[{\"xbar\":{\"centre\":1024.000,"
        "\"lower\":1008.960,\"upper\":1039.040},\"range\":{\"centre\":8.000,\"lower\":0.000,"
        "\"upper\":26.136}},"))
        << json.out.toStdString();
    EXPECT_TRUE(json.out.contains("{\"row\":1,\"frames\":0,\"mean\":[null,null,null],"));
    EXPECT_TRUE(json.out.endsWith(
        "\"ruleEvents\":[],\"ruleEventCount\":0,\"alarmEvents\":[],\"alarmEventCount\":0}\n"));

    const CliResult table = RunCli({"stats", Path("rec.dat"), "--params", Path("p.ini")});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(
        table.out.startsWith("5 frames, 1 in no row; X Y INT - 2D, BEST HIT; subgroups of "
                             "5, baseline subgroups 1..20\n"))
        << table.out.toStdString();
}

TEST_F(CliFixture, StatsNamesTheRunRuleAndTheAlarmWithTheirSubgroup) {
    // Groups of 2, baseline 1: X 1000, 1002 (mean 1001, R 2): limits 1001 +- 1.880 * 2 =
    // 997.24..1004.76. Group 2, 1020 and 1020, lies beyond; Y and INT do not move.
    WriteParameterFileOf(Path("p.ini"), StatsTable());
    WriteAll(Path("rec.dat"),
             kRecordHeader +
                 "12-13-2026\t10:00:00\t1\t2\t3\t1000\t1000\t2000\t0\t0\t0\t0\t3100\r\n"
                 "12-13-2026\t10:00:01\t1\t2\t3\t1002\t1000\t2000\t0\t0\t0\t0\t3100\r\n"
                 "12-13-2026\t10:00:02\t1\t2\t3\t1020\t1000\t2000\t0\t0\t0\t0\t3100\r\n"
                 "12-13-2026\t10:00:03\t1\t2\t3\t1020\t1000\t2000\t0\t0\t0\t0\t3100\r\n");
    const CliResult r = RunCli({"stats", Path("rec.dat"), "--params", Path("p.ini"), "--subgroup",
                                "2", "--baseline", "1-1"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("  2  run rule\n")) << r.out.toStdString();
    EXPECT_TRUE(
        r.out.endsWith("  0  -\n"
                       "row 0 subgroup 2 X X-bar: beyond the limits\n"
                       "row 0 subgroup 2 run rule alarm raised\n"))
        << r.out.toStdString();
}

TEST_F(CliFixture, StatsRefusesWrongArgumentsAndFiles) {
    WriteParameterFileOf(Path("p.ini"), StatsTable());
    WriteAll(Path("rec.dat"), kRecordHeader + kStatsLines);
    const std::pair<QStringList, int> cases[] = {
        {{"stats", Path("rec.dat"), "--history", "2026-12-01..2026-12-13"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--format", "xml"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--subgroup", "1"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--subgroup", "11"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--baseline", "0"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--baseline", "5-3"}, 2},
        {{"stats", Path("rec.dat"), "--params", Path("p.ini"), "--capability", "x"}, 2},
        {{"stats", Path("rec.dat")}, 2},
        {{"stats", "--params", Path("p.ini")}, 2},
        {{"stats", Path("p.ini"), "--params", Path("p.ini")}, 3},
        {{"stats", Path("missing.dat"), "--params", Path("p.ini")}, 3},
        {{"stats", Path("rec.dat"), "--params", Path("rec.dat")}, 3},
    };
    for (const auto& [args, code] : cases) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, code) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << args.join(' ').toStdString();
    }
}

}  // namespace
