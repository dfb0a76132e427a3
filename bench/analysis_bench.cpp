// The teach-table analysis:
//  1. replay of a record file of 1,000,000 lines against a full 64-row BEST HIT table (every
//     line held against all 64 rows), read and written the way kolvex-cli replay does it,
//     against reading the same file and splitting it into lines and fields without
//     classifying, in the same run (target: at most 1.5 times); five runs of each, taken in
//     turn, medians and spreads;
//  2. the overlap check of a full 64-row table (target: under 1 ms after each edit): the check
//     alone, and the window's whole answer to an edit (the table taken from the window's
//     parameter model, the check, the rows marked, the shared regions placed in the graphs), for
//     a table with a few overlaps and for 64 rows on one spot (2016 pairs).
// With --screens DIR it instead saves pictures of the window: the teach page with overlapping
// rows and the 2D graphs, then after REPLAY of a record file, then the same in a 3D mode (run it
// under Xvfb to see what an operator sees).
//
// The replay is timed with its output dropped (as a replay to /dev/null for its counts) and
// written to a file; the second is also set against reading, splitting and writing the same
// bytes, so that what the file system costs on this machine shows apart.
//
// Usage: analysis_bench [--lines N] [--runs N] [--screens DIR]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "Popups.h"
#include "RecordLines.h"
#include "RecordReplay.h"
#include "RecorderFile.h"
#include "TableAttributes.h"
#include "Teach.h"
#include "TeachOverlap.h"
#include "Wait.h"
#include "Wiring.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPiece = 1 << 20;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 64 rows on an 8 x 8 grid 150 apart in X/Y, CTO 60, INT 1000 + 40 r with ITO 400; all on
// one spot with one intensity, every pair overlaps.
ParameterBlock FullTable(bool allOnOneSpot, std::uint16_t cto = 60) {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwMaxVecNo] = 64;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        const auto x = static_cast<std::uint16_t>(allOnOneSpot ? 1000 : 800 + 150 * (r % 8));
        const auto y = static_cast<std::uint16_t>(allOnOneSpot ? 1000 : 800 + 150 * (r / 8));
        const auto intensity = static_cast<std::uint16_t>(allOnOneSpot ? 2000 : 1000 + 40 * r);
        const std::uint16_t cells[5] = {x, y, cto, intensity, 400};
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = cells[w];
        block.row(r, kRwGroup) = static_cast<std::uint16_t>(r % 3);
    }
    // A few pairs that overlap: row 9 reaches into row 8, row 20 sits on row 21.
    block.row(9, 0) = static_cast<std::uint16_t>(block.row(8, 0) + 100);
    block.row(20, 0) = block.row(21, 0);
    block.row(20, 1) = block.row(21, 1);
    return block;
}

// A record file of n lines scattered over the grid, with the results the sensor gave with
// recordedBy, or with results of no table at all (so that every line changes).
bool WriteRecordFile(const std::string& path, std::size_t lines,
                     const EvaluationTable* recordedBy) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string text = RecordHeaderText("KOLVEX-Dodid V1.1", "BENCH");
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    DataFrame frame;
    for (std::size_t i = 0; i < lines; ++i) {
        frame.words[kDwRed] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwGreen] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwBlue] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwXs] = static_cast<std::uint16_t>(700 + next() % 1300);
        frame.words[kDwYi] = static_cast<std::uint16_t>(700 + next() % 1300);
        frame.words[kDwIntM] = static_cast<std::uint16_t>(800 + next() % 3000);
        frame.words[kDwDeltaC] = static_cast<std::uint16_t>(next() % 100);
        frame.words[kDwColor] = static_cast<std::uint16_t>(next() % 64);
        frame.words[kDwGroup] = static_cast<std::uint16_t>(next() % 3);
        if (recordedBy) {
            Measurement m;
            m.coords = {frame.words[kDwXs], frame.words[kDwYi], frame.words[kDwIntM]};
            m.intensity = m.coords[2];
            const Classification c = Classify(*recordedBy, m);
            frame.words[kDwDeltaC] = static_cast<std::uint16_t>(c.deltaC);
            frame.words[kDwColor] = c.color;
            frame.words[kDwGroup] = c.group;
        }
        frame.words[kDwTrigger] = 0;
        frame.words[kDwTemp] = static_cast<std::uint16_t>(3100 + next() % 50);
        text += RecordLineText(frame, "12-13-2026", "10:00:00");
        if (text.size() > kPiece) {
            std::fwrite(text.data(), 1, text.size(), f);
            text.clear();
        }
    }
    std::fwrite(text.data(), 1, text.size(), f);
    return std::fclose(f) == 0;
}

// Reads the file in the pieces replay reads and splits every line at its tabs; with outPath,
// also writes every piece read to that file (what a replay that changes nothing writes).
double ReadAndSplit(const std::string& path, std::size_t& checksum,
                    const std::string& outPath = std::string()) {
    const auto start = Clock::now();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = outPath.empty() ? nullptr : std::fopen(outPath.c_str(), "wb");
    SplitRecordLines(in, out, kPiece, checksum);
    if (out) std::fclose(out);
    std::fclose(in);
    return Seconds(start);
}

// What kolvex-cli replay does: read in pieces, replay, write each piece's output to outPath,
// or drop it (as a replay to /dev/null for its counts) when outPath is empty.
double Replay(const std::string& path, const std::string& outPath, const EvaluationTable& table,
              ReplayTally& tally) {
    const auto start = Clock::now();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = outPath.empty() ? nullptr : std::fopen(outPath.c_str(), "wb");
    RecordReplay replay = StartRecordReplay(table);
    std::string piece(kPiece, '\0');
    std::string text;
    text.reserve(kPiece + kPiece / 4);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
        if (got == 0) break;
        FeedRecordReplay(replay, std::string_view(piece.data(), got), text);
        if (out) std::fwrite(text.data(), 1, text.size(), out);
        text.clear();
    }
    FinishRecordReplay(replay, text);
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    std::fclose(in);
    tally = replay.tally;
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintSeries(const char* what, const std::vector<double>& v, double scale, const char* unit) {
    std::printf("%-34s median %8.3f %s  (", what, Median(v) * scale, unit);
    for (std::size_t i = 0; i < v.size(); ++i)
        std::printf("%s%.3f", i ? " " : "", v[i] * scale);
    std::printf(")  spread %.3f..%.3f\n", *std::min_element(v.begin(), v.end()) * scale,
                *std::max_element(v.begin(), v.end()) * scale);
}

// Mean time of one call over repeats calls, five times.
template <typename F>
std::vector<double> TimeCalls(int runs, int repeats, F call) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            call();
        times.push_back(Seconds(start) / repeats);
    }
    return times;
}

void ShowTableInControls(const ParameterBlock& block) {
    for (int r = 0; r < kTeachRowCount; ++r) {
        for (int c = 0; c < kTeachValueColumns; ++c)
            SetTableCellVal(g_ui.teachTable, r, c, static_cast<int>(block.row(r, c)));
        SetTableCellVal(g_ui.groupHold.groupTable, r, 0, static_cast<int>(block.row(r, kRwGroup)));
    }
    SetCtrlVal(g_ui.param.evalMode, static_cast<int>(block.general[kPwEvalMode]));
    SetCtrlVal(g_ui.param.calcMode, static_cast<int>(block.general[kPwCalcMode]));
    SetCtrlVal(g_ui.param.maxVecNo, static_cast<int>(block.general[kPwMaxVecNo]));
}

void Save(const QString& dir, const QString& name) {
    DelayWithEvents(0.3);  // queued replots and paints
    const QString path = dir + QStringLiteral("/") + name + QStringLiteral(".png");
    g_ui.mainp->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
}

// Six taught colours as an operator's table holds them (X, Y, CTO, INT, ITO): rows 0 and 1
// reach into each other, rows 4 and 5 touch.
constexpr int kScreenRows[6][5] = {{1400, 1300, 120, 1500, 400}, {1600, 1350, 150, 1500, 400},
                                   {1200, 1800, 100, 1200, 300}, {2100, 1900, 100, 1600, 300},
                                   {2400, 1500, 100, 1800, 300}, {2600, 1500, 100, 1900, 300}};

// Lines scattered around the six colours, recorded as the table with four fifths of its
// tolerances classified them.
std::string ScreenRecordFile(const QString& dir) {
    ParameterBlock narrower = DefaultParameterBlock();
    narrower.general[kPwEvalMode] = kEvalFirstHit;
    narrower.general[kPwMaxVecNo] = 6;
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t c = 0; c < 5; ++c) {
            const bool tolerance = c == 2 || c == 4;
            narrower.row(r, c) =
                static_cast<std::uint16_t>(kScreenRows[r][c] * (tolerance ? 0.8 : 1.0));
        }
        narrower.row(r, kRwGroup) = static_cast<std::uint16_t>(r % 3);
    }
    const EvaluationTable yesterday = PrepareEvaluation(narrower);
    const std::string path = (dir + QStringLiteral("/screens.dat")).toStdString();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::string text = RecordHeaderText("KOLVEX-Dodid V1.1", "");
    std::uint32_t seed = 777;
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0 * 2.0 - 1.0;
    };
    DataFrame frame;
    for (int i = 0; i < 3000; ++i) {
        const int r = static_cast<int>((uniform() + 1.0) * 3.0) % 6;
        const double dx = uniform() * kScreenRows[r][2] * 1.3;
        const double dy = uniform() * kScreenRows[r][2] * 1.3;
        frame.words[kDwXs] = static_cast<std::uint16_t>(kScreenRows[r][0] + dx);
        frame.words[kDwYi] = static_cast<std::uint16_t>(kScreenRows[r][1] + dy);
        frame.words[kDwIntM] =
            static_cast<std::uint16_t>(kScreenRows[r][3] + uniform() * kScreenRows[r][4]);
        Measurement m;
        m.coords = {frame.words[kDwXs], frame.words[kDwYi], frame.words[kDwIntM]};
        m.intensity = m.coords[2];
        const Classification c = Classify(yesterday, m);
        frame.words[kDwColor] = c.color;
        frame.words[kDwGroup] = c.group;
        frame.words[kDwDeltaC] = static_cast<std::uint16_t>(c.deltaC);
        text += RecordLineText(frame, "12-13-2026", "10:00:00");
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

int Screens(const QString& dir) {
    ScriptedPopups popups;  // no dialog may stop the pictures
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindTableAttributeCallbacks();
    BindTeachCallbacks();
    BuildTeachTableMenu();
    ResetRowColourList();
    ShowRowColours();
    g_ui.mainp->resize(kMainWidth, kMainHeight);
    g_ui.mainp->show();
    SetCtrlVal(g_ui.param.evalMode, static_cast<int>(kEvalFirstHit));
    SetCtrlVal(g_ui.param.digOutmode, static_cast<int>(kOutBinary));
    SetCtrlVal(g_ui.groupHold.colorGroup, 1);
    SetCtrlVal(g_ui.param.maxVecNo, 6);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < kTeachValueColumns; ++c)
            SetTableCellVal(g_ui.teachTable, r, c, kScreenRows[r][c]);
        SetTableCellVal(g_ui.groupHold.groupTable, r, 0, r % 3);
    }
    ApplyModeRules();
    ControlsToParameterBlock();
    g_dataFrame.words[kDwXs] = 1800;
    g_dataFrame.words[kDwYi] = 1600;
    g_dataFrame.words[kDwIntM] = 1500;
    PlotTaughtRegions();
    RefreshGraphs();
    SetActiveTabPage(g_ui.main.tab, kPageTeach);
    SetActiveTabPage(g_ui.data.tab, kDataPage2d);
    Save(dir, QStringLiteral("overlaps_2d"));

    const QString record = QString::fromStdString(ScreenRecordFile(dir));
    popups.AnswerFile(record, kFileSelectExisting);
    ReplayRecordFile();
    Save(dir, QStringLiteral("replay_2d"));

    // The same table converted to X Y INT 3D, as the calculation mode ring does it.
    SetCtrlVal(g_ui.param.calcMode, static_cast<int>(kCalcXy3d));
    FireEvent(g_ui.param.calcMode, EVENT_COMMIT);
    RefreshGraphs();
    popups.AnswerFile(record, kFileSelectExisting);
    ReplayRecordFile();
    Save(dir, QStringLiteral("replay_3d"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t lines = 1000000;
    int runs = 5;
    QString screensDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::strtoul(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--screens") == 0)
            screensDir = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Link link;
    if (!screensDir.isEmpty()) {
        if (LoadPanels() != 0) return 1;
        WireSubsystems(link);
        return Screens(screensDir);
    }
    QTemporaryDir dir;
    const std::string record = (dir.path() + QStringLiteral("/bench.dat")).toStdString();
    const std::string replayed = (dir.path() + QStringLiteral("/replayed.dat")).toStdString();
    if (!dir.isValid()) return 1;

    // 1. Replay against read and split, taken in turn so both see the same machine. First
    // yesterday's production recorded with CTO 50 and replayed with CTO 60 (and two rows
    // moved), then a file whose every line changes.
    const EvaluationTable table = PrepareEvaluation(FullTable(false));
    const EvaluationTable yesterday = PrepareEvaluation(FullTable(false, 50));
    for (const EvaluationTable* recordedBy :
         {&yesterday, static_cast<const EvaluationTable*>(nullptr)}) {
        if (!WriteRecordFile(record, lines, recordedBy)) {
            std::fprintf(stderr, "analysis_bench: cannot write %s\n", record.c_str());
            return 1;
        }
        std::vector<double> reference, copied, replay, written, ratio, writtenRatio, copyRatio;
        std::size_t checksum = 0;
        ReplayTally tally;
        ReadAndSplit(record, checksum);  // the file into the page cache first
        for (int run = 0; run < runs; ++run) {
            reference.push_back(ReadAndSplit(record, checksum));
            copied.push_back(ReadAndSplit(record, checksum, replayed));
            replay.push_back(Replay(record, std::string(), table, tally));
            written.push_back(Replay(record, replayed, table, tally));
            ratio.push_back(replay.back() / reference.back());
            writtenRatio.push_back(written.back() / reference.back());
            copyRatio.push_back(written.back() / copied.back());
        }
        std::printf("replay of %zu lines, %llu changed, 64 rows BEST HIT, %d runs\n", lines,
                    static_cast<unsigned long long>(tally.changed), runs);
        PrintSeries("read and split", reference, 1000.0, "ms");
        PrintSeries("read, split, write the pieces", copied, 1000.0, "ms");
        PrintSeries("replay, output dropped", replay, 1000.0, "ms");
        PrintSeries("replay, output to a file", written, 1000.0, "ms");
        PrintSeries("ratio dropped / read and split", ratio, 1.0, "  ");
        PrintSeries("ratio to a file / read and split", writtenRatio, 1.0, "  ");
        PrintSeries("ratio to a file / read, split, write", copyRatio, 1.0, "  ");
        std::printf("target: ratio at most 1.5 -> %s (checksum %zu)\n\n",
                    Median(ratio) <= 1.5 ? "met" : "NOT met", checksum);
    }

    // 2. The overlap check.
    for (bool oneSpot : {false, true}) {
        const ParameterBlock block = FullTable(oneSpot);
        std::size_t pairs = 0;
        const std::vector<double> check =
            TimeCalls(runs, 2000, [&] { pairs = FindOverlaps(PrepareEvaluation(block)).size(); });
        std::printf("%s: %zu overlapping pairs\n", oneSpot ? "64 rows on one spot" : "grid table",
                    pairs);
        PrintSeries("  check (prepare + find)", check, 1e6, "us");
    }
    if (LoadPanels() != 0) {
        std::fprintf(stderr, "analysis_bench: the panels could not be built\n");
        return 1;
    }
    WireSubsystems(link);
    for (bool oneSpot : {false, true}) {
        ShowTableInControls(FullTable(oneSpot));
        ShowTaughtOverlaps();  // the region items exist from here on, as after the first edit
        const std::vector<double> window = TimeCalls(runs, 200, [] { ShowTaughtOverlaps(); });
        std::printf("%s, window answer to an edit:\n",
                    oneSpot ? "64 rows on one spot" : "grid table");
        PrintSeries("  controls, check, marks, regions", window, 1e6, "us");
    }
    DiscardPanels();
    return 0;
}
