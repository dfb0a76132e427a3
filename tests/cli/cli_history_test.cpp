// kolvex-cli history as a script runs it: sessions listed and ranges exported from a store the
// test wrote, the record export taken by replay, and watch --history keeping what it printed.

#include <QProcessEnvironment>

#include "HistoryStore.h"
#include "IniText.h"
#include "ParameterBlock.h"
#include "ParameterFile.h"
#include "cli/cli_fixture.h"

namespace {

// 2023-11-14T22:13:20.000Z
constexpr std::int64_t kT0 = 1700000000000;

// Builds a frame whose words count up from first, so each exported column can be traced to its
// word. The cast wraps on overflow. The delta C word is then overwritten, which is why the
// expected rows read 205, 5, 207 instead of 205, 206, 207.
DataFrame Words(std::uint16_t first, std::int16_t deltaC) {
    DataFrame f;
    for (std::size_t w = 0; w < kDataFrameWords; ++w)
        f.words[w] = static_cast<std::uint16_t>(first + w);
    // The conversion to uint16_t keeps a negative value as its two's-complement pattern, so -1 is
    // stored as 0xFFFF.
    f.words[kDwDeltaC] = static_cast<std::uint16_t>(deltaC);
    return f;
}

// Adds to the CLI fixture a store path inside the test's folder and a runner that pins the time
// zone and the data folder.
class CliHistory : public CliFixture {
  protected:
    // Passed as --store by the tests that write their own store, so they never read or write the
    // default store.
    QString Store() const { return dir.filePath(QStringLiteral("store")); }

    // Sensor "line 1": frames at kT0, +250 ms, +500 ms (words from 100, 200, 300; delta C -1,
    // 5, 7); sensor "line 2": one frame at kT0 + 1 s (words from 900). Kept for good.
    void WriteStore() {
        HistoryStore store;
        ASSERT_TRUE(store.Open(Store()));
        ASSERT_TRUE(store.SetRetention({0, 0}));
        store.Append("line 1", kT0, 10.0, Words(100, -1));
        store.Append("line 1", kT0 + 250, 10.25, Words(200, 5));
        store.Append("line 1", kT0 + 500, 10.5, Words(300, 7));
        store.EndSession();
        store.Append("line 2", kT0 + 1000, 11.0, Words(900, 0));
    }

    // kolvex-cli with local time UTC and the user's data folder in the test's folder.
    CliResult Run(const QStringList& args, const QStringList& link = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The record export writes local DATE and TIME columns. With TZ=UTC, kT0 prints as
        // 11-14-2023 22:13:20, matching the expected text.
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        // Without --store, the CLI puts its store under this folder
        // (data/KOLVEX-Dodid/history.sqlite), as the watch and record tests check. The store of
        // the user running the tests stays untouched.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        process.setProcessEnvironment(env);
        // The link arguments go before the command, the order the CLI's own link options take.
        process.start(QStringLiteral(KOLVEX_CLI_PATH), link + args);
        CliResult result;
        // Bounds a hung CLI at 30 s. The process is killed and reaped before the
        // default-constructed result is returned, so it does not outlive the QProcess.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(2000);
            ADD_FAILURE() << "kolvex-cli did not finish: " << args.join(' ').toStdString();
            return result;
        }
        // A crash reports -1, which matches none of the exit codes the tests expect.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
};

TEST_F(CliHistory, ListShowsEverySession) {
    WriteStore();
    // Each session prints as start, end, frame count and sensor, tab-separated. Times are in UTC
    // with milliseconds.
    const CliResult r = Run({"history", "list", "--store", Store()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              "2023-11-14T22:13:20.000Z\t2023-11-14T22:13:20.500Z\t3\tline 1\n"
              "2023-11-14T22:13:21.000Z\t2023-11-14T22:13:21.000Z\t1\tline 2\n");
}

TEST_F(CliHistory, ExportsARangeInEachFormat) {
    WriteStore();
    const QStringList range = {"history", "export",
                               "--store", Store(),
                               "--from",  "2023-11-14T22:13:20.100Z",
                               "--to",    "2023-11-14T23:13:20.500+01:00"};
    // Each format is run once to stdout and once with -o, and both must give the same bytes.
    struct Case {
        QStringList extra;
        QByteArray out;
    } cases[] = {
        {{"--sensor", "line 1"},
         "time,sensor,RED,GREEN,BLUE,X s,Y i,INT M,delta C,COLOR,GROUP,TRIGGER,TEMP,RAW RED,"
         "RAW GREEN,RAW BLUE,MIN RED,MIN GREEN,MIN BLUE,MAX RED,MAX GREEN,MAX BLUE\n"
         "2023-11-14T22:13:20.250Z,line 1,200,201,202,203,204,205,5,207,208,209,210,211,212,213,"
         "214,215,216,217,218,219\n"
         "2023-11-14T22:13:20.500Z,line 1,300,301,302,303,304,305,7,307,308,309,310,311,312,313,"
         "314,315,316,317,318,319\n"},
        {{"--format", "jsonl", "--sensor", "line 1"},
         "{\"time\":\"2023-11-14T22:13:20.250Z\",\"sensor\":\"line 1\",\"red\":200,\"green\":201,"
         "\"blue\":202,\"x\":203,\"y\":204,\"int\":205,\"deltaC\":5,\"color\":207,\"group\":208,"
         "\"trigger\":209,\"temp\":210}\n"
         "{\"time\":\"2023-11-14T22:13:20.500Z\",\"sensor\":\"line 1\",\"red\":300,\"green\":301,"
         "\"blue\":302,\"x\":303,\"y\":304,\"int\":305,\"deltaC\":7,\"color\":307,\"group\":308,"
         "\"trigger\":309,\"temp\":310}\n"},
        {{"--format", "record"},  // only line 1 has frames in the range
         "\nRECORD RESULTS OF: KOLVEX-Dodid V1.1\r\n\r\n"
         "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP\r\n"
         "11-14-2023\t22:13:20\t200\t201\t202\t203\t204\t205\t5\t207\t208\t209\t210\r\n"
         "11-14-2023\t22:13:20\t300\t301\t302\t303\t304\t305\t7\t307\t308\t309\t310\r\n"},
    };
    // With -o, stdout must stay empty, so nothing of the export leaks to the terminal.
    for (const Case& c : cases) {
        const CliResult toStdout = Run(range + c.extra);
        EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
        EXPECT_EQ(toStdout.out, c.out) << c.extra.join(' ').toStdString();
        // Every case writes the same out path, so each check also shows that an existing file is
        // replaced rather than appended to.
        const CliResult toFile = Run(range + c.extra + QStringList{"-o", Path("out")});
        EXPECT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(ReadAll(Path("out")), c.out) << c.extra.join(' ').toStdString();
    }
    // Both sensors, ordered by name.
    const CliResult both = Run({"history", "export", "--store", Store(), "--from", "2023-11-14",
                                "--to", "now", "--format", "jsonl"});
    EXPECT_EQ(both.exitCode, 0);
    EXPECT_EQ(both.out.count('\n'), 4);
    EXPECT_TRUE(
        both.out.endsWith("\"sensor\":\"line 2\",\"red\":900,\"green\":901,\"blue\":902,"
                          "\"x\":903,\"y\":904,\"int\":905,\"deltaC\":0,\"color\":907,"
                          "\"group\":908,\"trigger\":909,\"temp\":910}\n"))
        << both.out.toStdString();
}

// Replay counts the three data lines of a record export covering kT0 to kT0 + 500 ms, with no
// header line taken for data.
TEST_F(CliHistory, RecordExportIsTakenByReplay) {
    WriteStore();
    const CliResult exported =
        Run({"history", "export", "--store", Store(), "--from", "2023-11-14T22:13:20Z", "--to",
             "2023-11-14T22:13:20.500Z", "--format", "record", "-o", Path("history.dat")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    WriteParameterFileOf(Path("p.ini"), DefaultParameterBlock());
    const CliResult replayed = Run({"replay", Path("history.dat"), "--params", Path("p.ini")});
    EXPECT_EQ(replayed.exitCode, 0) << replayed.err.toStdString();
    // The three frames at kT0, +250 and +500 ms all fall in the closed range, hence "3 lines,".
    EXPECT_TRUE(replayed.err.contains("3 lines,")) << replayed.err.toStdString();
    EXPECT_FALSE(replayed.err.contains("not a data line")) << replayed.err.toStdString();
}

// Command-line errors exit 2 before any output is opened. An output in a missing folder exits 3.
TEST_F(CliHistory, WrongCommandLinesAndUnwritableFiles) {
    WriteStore();
    const QString s = Store();
    struct Case {
        QStringList args;
        int exit;
        const char* message;
    } cases[] = {
        {{"history"}, 2, "history needs list, export or retention"},
        {{"history", "show"}, 2, "history takes list, export or retention, not 'show'"},
        {{"history", "export", "--store", s, "--from", "now"},
         2,
         "needs --from TIME and --to TIME"},
        {{"history", "export", "--store", s, "--from", "-1h", "--to", "now", "--format", "xml"},
         2,
         "--format takes csv, record or jsonl, not 'xml'"},
        {{"history", "export", "--store", s, "--from", "yesterday", "--to", "now"},
         2,
         "--from: 'yesterday' is no time"},
        {{"history", "export", "--store", s, "--from", "now", "--to", "-1h"},
         2,
         "--to is before --from"},
        {{"history", "list", "--sensor", "x"}, 2, "--sensor does not go with history list"},
        {{"history", "export", "--store", s, "--from", "2023-11-14", "--to", "now", "--format",
          "record"},
         2,
         "the range holds line 1, line 2: name one with --sensor"},
        {{"history", "export", "--store", s, "--from", "2023-11-14", "--to", "now", "-o",
          Path("no/such/folder/out.csv")},
         3,
         "cannot be written"},
    };
    // Only a substring of stderr is checked, so the CLI's prefix and any trailing text may vary.
    for (const Case& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

// stats --history: one sensor's stored frames over a range, classified as their record lines
// would be. Line 1 keeps the frames whose statistics are worked out by hand below (and one frame
// before the range), line 2 a frame in the range that --sensor leaves out.
TEST_F(CliHistory, StatsOfAStoredRangeOfOneSensor) {
    // All other words come from Words(1, 0). Only X s, Y i and INT M are set, since those are the
    // words the X Y INT 2D evaluation uses.
    const auto frame = [](std::uint16_t x, std::uint16_t y, std::uint16_t intensity) {
        DataFrame f = Words(1, 0);
        f.words[kDwXs] = x;
        f.words[kDwYi] = y;
        f.words[kDwIntM] = intensity;
        return f;
    };
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(Store()));
        ASSERT_TRUE(store.SetRetention({0, 0}));
        // Stored one second before the range starts at kT0, so stats must not count it.
        store.Append("line 1", kT0 - 1000, 9.0, frame(1000, 1000, 2000));
        // Four frames sit ±4 in X and ±2 in Y and INT around (1024, 1000, 2050). The third, at
        // (5000, 5000), falls within 40 of neither row, so it is the one unclassified frame.
        const std::uint16_t xyi[5][3] = {{1020, 998, 2048},
                                         {1028, 1002, 2052},
                                         {5000, 5000, 2000},
                                         {1020, 1002, 2052},
                                         {1028, 998, 2048}};
        // The frames land at kT0 + 0, 100, 200, 300 and 400 ms, all inside the range that ends at
        // kT0 + 1 s.
        for (int i = 0; i < 5; ++i) {
            store.Append("line 1", kT0 + 100 * i, 10.0 + 0.1 * i,
                         frame(xyi[i][0], xyi[i][1], xyi[i][2]));
        }
        // A second sensor inside the range, which makes the range ambiguous without --sensor. This
        // gives the first error case below.
        store.Append("line 2", kT0 + 50, 10.05, frame(1024, 1000, 2050));
    }
    // BEST HIT, X Y INT 2D: row 0 (1000, 1000) CTO 40, INT 2000 +- 100; row 1 (3000, 3000)
    // CTO 50, INT 2000 +- 100.
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwCalcMode] = kCalcXy2d;
    block.general[kPwMaxVecNo] = 2;
    // Each row holds X, Y, CTO, INT and its tolerance. Row 1 lies far from every stored frame and
    // is left to show the empty-row output.
    const std::uint16_t rows[2][5] = {{1000, 1000, 40, 2000, 100}, {3000, 3000, 50, 2000, 100}};
    for (std::size_t r = 0; r < 2; ++r) {
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = rows[r][w];
    }
    WriteParameterFileOf(Path("p.ini"), block);

    // A closed range of one second from kT0. It excludes the frame at kT0 - 1000 ms.
    const QStringList range = {
        "stats", "--history",           "--store", Store(), "--from", "2023-11-14T22:13:20Z",
        "--to",  "2023-11-14T22:13:21Z"};
    // A subgroup size of 2 over row 0's four frames gives the two subgroups in the expected
    // output.
    const QStringList params = {"--params", Path("p.ini"), "--subgroup", "2", "--baseline", "1"};
    const CliResult r = Run(range + QStringList{"--sensor", "line 1", "--format", "csv"} + params);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Row 0 over its four frames: mean (1024, 1000, 2050); X +-4 (variance 64 / 3, sd 4.62),
    // Y and INT +-2 (sd 2.31), no covariance: ellipse 4.62 by 2.31 at 0 degrees. Margin
    // 40 - 24 = 16, band 100 - 50 = 50. Capability X 16 / 13.86 = 1.15, Y 40 / 6.93 = 5.77,
    // INT 50 / 6.93 = 7.22, circle (towards X) 1.15. Two subgroups of 2. Row 1: no frames.
    EXPECT_EQ(r.out,
              "row,frames,mean X,mean Y,mean INT,sd X,sd Y,sd INT,major,minor,angle,margin,"
              "INT margin,cap X,cap Y,cap INT,cap circle,subgroups,alarms\n"
              "0,4,1024.00,1000.00,2050.00,4.62,2.31,2.31,4.62,2.31,0.0,16.00,50.00,1.15,5.77,"
              "7.22,1.15,2,-\n"
              "1,0,-,-,-,-,-,-,-,-,-,-,-,-,-,-,-,0,-\n");
    // The five frames of line 1 in the range, one of them in no row.
    const CliResult json =
        Run(range + QStringList{"--sensor", "line 1", "--format", "json"} + params);
    EXPECT_TRUE(json.out.startsWith("{\"frames\":5,\"unclassified\":1,")) << json.out.toStdString();

    struct Case {
        QStringList args;
        int exit;
        const char* message;
    } cases[] = {
        {range + params, 2, "the range holds line 1, line 2: name one with --sensor"},
        {QStringList{"stats", "--history", "--store", Store(), "--from", "-1h"} + params, 2,
         "--history needs --from TIME and --to TIME"},
        {QStringList{"stats", "--history", "--from", "yesterday", "--to", "now"} + params, 2,
         "--from: 'yesterday' is no time"},
        {QStringList{"stats", "--history", "--from", "now", "--to", "-1h"} + params, 2,
         "--to is before --from"},
        {range + QStringList{"--sensor", "line 1"}, 2, "name the parameter set once"},
        {range + QStringList{Path("p.ini")} + params, 2, "give a RECORD file or --history"},
        {QStringList{"stats", Path("p.ini"), "--to", "now"} + params, 2,
         "--from TIME, --to, --sensor and --store go with --history"},
    };
    // Each case fails on the command line, so the exit code is 2 and only part of stderr is
    // compared.
    for (const Case& c : cases) {
        const CliResult e = Run(c.args);
        EXPECT_EQ(e.exitCode, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(e.err.contains(c.message))
            << c.args.join(' ').toStdString() << ": " << e.err.toStdString();
    }
}

TEST_F(CliHistory, WatchWithHistoryKeepsEveryFrameItPrinted) {
    StartSim();
    // Five frames are printed, one line each. --history also stores them in the default store
    // under the test's data folder.
    const CliResult watched = Run({"watch", "--count", "5", "--history"}, LinkArgs());
    ASSERT_EQ(watched.exitCode, 0) << watched.err.toStdString();
    ASSERT_EQ(watched.out.count('\n'), 5);
    // The default store: the user's data folder of the program.
    const CliResult list = Run({"history", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    // The history names a live sensor by the host and port it was reached at.
    const QByteArray sensor = QStringLiteral("127.0.0.1:%1").arg(sim.port()).toUtf8();
    // Checks only the last session, so earlier rows in the store cannot break the test.
    EXPECT_TRUE(list.out.endsWith("\t5\t" + sensor + "\n")) << list.out.toStdString();
    // Shows that the store used without --store is the one under XDG_DATA_HOME set by Run.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("data/KOLVEX-Dodid/history.sqlite"))));
    // The same values, in the same order, with the sensor after the time.
    const CliResult exported =
        Run({"history", "export", "--from", "-1h", "--to", "now", "--format", "jsonl"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // split leaves an empty last element after the final newline. That is why the sizes are
    // compared as they are and the loop stops one short.
    const QList<QByteArray> printed = watched.out.split('\n');
    const QList<QByteArray> kept = exported.out.split('\n');
    ASSERT_EQ(kept.size(), printed.size());
    for (qsizetype i = 0; i + 1 < printed.size(); ++i) {
        // {"time":"...Z", then "sensor":"...", then the rest as printed.
        const qsizetype cut = printed[i].indexOf(',') + 1;
        EXPECT_EQ(kept[i],
                  printed[i].left(cut) + "\"sensor\":\"" + sensor + "\"," + printed[i].mid(cut))
            << i;
    }
}

// The data lines of a record file without their date and time (the file has the second the
// line was written, the history the millisecond the frame was read: they may differ by one).
QList<QByteArray> RecordValues(const QByteArray& text) {
    // Collects the tab-separated values after DATE and TIME from each data line. trimmed() removes
    // the \r of the CRLF lines.
    QList<QByteArray> values;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split('\t');
        // Drops the title and blank lines (fewer than three fields) and the column header.
        if (fields.size() < 3 || fields[0] == "DATE") continue;
        values.push_back(fields.mid(2).join('\t'));
    }
    return values;
}

// Only a record run given --history adds to the store, one session per run. Its stored values
// match what the run wrote.
TEST_F(CliHistory, RecordWithHistoryKeepsEveryFrameItRecorded) {
    StartSim();
    // Without --history nothing is kept.
    const CliResult plain =
        Run({"record", "--count", "2", "--interval", "0.25", "-o", Path("plain.dat")}, LinkArgs());
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // The plain run is made first, so the store file must not exist yet when it is checked.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data/KOLVEX-Dodid/history.sqlite"))));

    // The second run writes the record to stdout with "-", which is passed as is instead of being
    // turned into a path.
    for (const char* output : {"rec.dat", "-"}) {
        const QString file = Path(output);
        const CliResult recorded = Run({"record", "--count", "4", "--interval", "0.25", "-o",
                                        output[0] == '-' ? QStringLiteral("-") : file, "--history"},
                                       LinkArgs());
        ASSERT_EQ(recorded.exitCode, 0) << recorded.err.toStdString();
        const QByteArray lines = output[0] == '-' ? recorded.out : ReadAll(file);
        // RecordValues counts data lines, so the four recorded frames are checked whether they
        // went to a file or to stdout.
        ASSERT_EQ(RecordValues(lines).size(), 4) << lines.toStdString();
    }
    // One session per recording, the frames in the order recorded.
    const QByteArray sensor = QStringLiteral("127.0.0.1:%1").arg(sim.port()).toUtf8();
    // The plain run added nothing, so the two --history runs give exactly two sessions.
    const CliResult list = Run({"history", "list"});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    const QList<QByteArray> sessions = list.out.trimmed().split('\n');
    ASSERT_EQ(sessions.size(), 2) << list.out.toStdString();
    for (const QByteArray& session : sessions)
        EXPECT_TRUE(session.endsWith("\t4\t" + sensor)) << list.out.toStdString();
    const CliResult exported = Run({"history", "export", "--from", "-1h", "--to", "now", "--format",
                                    "record", "--sensor", QString::fromUtf8(sensor)});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QList<QByteArray> kept = RecordValues(exported.out);
    // 8 = 4 frames from each of the two --history runs.
    ASSERT_EQ(kept.size(), 8);
    // The first session is the run that wrote rec.dat, so its values come first and in recording
    // order. Dates and times are dropped because the file and the store may differ by a second.
    EXPECT_EQ(kept.mid(0, 4), RecordValues(ReadAll(Path("rec.dat"))));
}

}  // namespace
