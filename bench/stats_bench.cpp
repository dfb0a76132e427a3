// Statistics per teach row over a record file of 1,000,000 lines against a full 64-row BEST HIT
// table, read the way kolvex-cli stats reads it, against reading the same file and splitting it
// into lines and fields without classifying (target: at most 1.5 times), and against the replay
// with its output dropped (what the classification alone costs). Five runs of each, taken in
// turn, medians and spreads; the file is read once before the runs, so all read from the page
// cache.
//
// With --screens DIR it instead saves a picture of the STATISTICS window over a record file of
// six drifting colours (run it under Xvfb to see what an operator sees).
//
// Usage: stats_bench [--lines N] [--runs N] [--screens DIR]

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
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
#include "StatsRecord.h"
#include "StatsWindow.h"
#include "TableAttributes.h"
#include "Teach.h"
#include "Wait.h"
#include "Wiring.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPiece = 1 << 20;

// Processor time of the last timed call, next to its wall-clock time: on a machine shared with
// builds the wall-clock times wander, the processor time much less.
double g_lastCpu = 0.0;

double CpuSince(std::clock_t since) {
    return static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// 64 rows on an 8 x 8 grid 150 apart in X/Y, CTO 60, INT 1000 + 40 r with ITO 400.
ParameterBlock FullTable() {
    ParameterBlock block = DefaultParameterBlock();
    block.general[kPwEvalMode] = kEvalBestHit;
    block.general[kPwMaxVecNo] = 64;
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        const std::uint16_t cells[5] = {static_cast<std::uint16_t>(800 + 150 * (r % 8)),
                                        static_cast<std::uint16_t>(800 + 150 * (r / 8)), 60,
                                        static_cast<std::uint16_t>(1000 + 40 * r), 400};
        for (std::size_t w = 0; w < 5; ++w)
            block.row(r, w) = cells[w];
    }
    return block;
}

// n lines: four in five near a row's centre (so the rows fill), the rest scattered; the
// results as the sensor gave them with the same table.
bool WriteRecordFile(const std::string& path, std::size_t lines, const EvaluationTable& table) {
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
        const std::uint32_t r = next() % 64;
        const bool near = next() % 5 != 0;
        frame.words[kDwRed] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwGreen] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwBlue] = static_cast<std::uint16_t>(next() % 4096);
        frame.words[kDwXs] = static_cast<std::uint16_t>(
            near ? 800 + 150 * (r % 8) - 30 + next() % 61 : 700 + next() % 1300);
        frame.words[kDwYi] = static_cast<std::uint16_t>(
            near ? 800 + 150 * (r / 8) - 30 + next() % 61 : 700 + next() % 1300);
        frame.words[kDwIntM] = static_cast<std::uint16_t>(near ? 1000 + 40 * r - 200 + next() % 401
                                                               : 800 + next() % 3000);
        Measurement m;
        m.coords = {frame.words[kDwXs], frame.words[kDwYi], frame.words[kDwIntM]};
        m.intensity = m.coords[2];
        const Classification c = Classify(table, m);
        frame.words[kDwDeltaC] = static_cast<std::uint16_t>(c.deltaC);
        frame.words[kDwColor] = c.color;
        frame.words[kDwGroup] = c.group;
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

// Reads the file in the same pieces and splits every line at its tabs (as analysis_bench).
double ReadAndSplit(const std::string& path, std::size_t& checksum) {
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    SplitRecordLines(in, nullptr, kPiece, checksum);
    std::fclose(in);
    g_lastCpu = CpuSince(cpuStart);
    return Seconds(start);
}

double Replay(const std::string& path, const EvaluationTable& table, std::uint64_t& lines) {
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    RecordReplay replay = StartRecordReplay(table);
    std::string piece(kPiece, '\0');
    std::string text;
    text.reserve(kPiece + kPiece / 4);
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
        if (got == 0) break;
        FeedRecordReplay(replay, std::string_view(piece.data(), got), text);
        text.clear();
    }
    FinishRecordReplay(replay, text);
    std::fclose(in);
    lines = replay.tally.lines;
    g_lastCpu = CpuSince(cpuStart);
    return Seconds(start);
}

// What kolvex-cli stats does before it prints.
double Stats(const std::string& path, const EvaluationTable& table, std::uint64_t& inRows) {
    const auto start = Clock::now();
    const std::clock_t cpuStart = std::clock();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    RecordStats stats = StartRecordStats(table, StatsConfig{});
    std::string piece(kPiece, '\0');
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
        if (got == 0) break;
        FeedRecordStats(stats, std::string_view(piece.data(), got));
    }
    FinishRecordStats(stats);
    std::fclose(in);
    inRows = stats.stats.frames - stats.stats.unclassified;
    g_lastCpu = CpuSince(cpuStart);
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

// Six taught colours (X, Y, CTO, INT, ITO) and 3000 lines around them; row 2's colour drifts
// towards the edge of its circle in the second half, row 4 spreads wider than its circle.
constexpr int kScreenRows[6][5] = {{1400, 1300, 120, 1500, 400}, {1700, 1350, 150, 1500, 400},
                                   {1200, 1800, 100, 1200, 300}, {2100, 1900, 100, 1600, 300},
                                   {2400, 1500, 100, 1800, 300}, {2650, 1500, 100, 1900, 300}};

int Screens(Link& link, const QString& dir) {
    if (LoadPanels() != 0) return 1;
    WireSubsystems(link);
    ScriptedPopups popups;
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindTableAttributeCallbacks();
    BindTeachCallbacks();
    BindStatisticsCallbacks();
    ResetRowColourList();
    ShowRowColours();
    SetCtrlVal(g_ui.param.evalMode, static_cast<int>(kEvalFirstHit));
    SetCtrlVal(g_ui.param.digOutmode, static_cast<int>(kOutBinary));
    SetCtrlVal(g_ui.groupHold.colorGroup, 1);
    SetCtrlVal(g_ui.param.maxVecNo, 6);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < kTeachValueColumns; ++c)
            SetTableCellVal(g_ui.teachTable, r, c, kScreenRows[r][c]);
    }
    ApplyModeRules();
    ControlsToParameterBlock();

    std::string text = RecordHeaderText("KOLVEX-Dodid V1.1", "");
    std::uint32_t seed = 777;
    const auto uniform = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0 * 2.0 - 1.0;
    };
    DataFrame frame;
    for (int i = 0; i < 3000; ++i) {
        const int r = i % 6;
        const double drift = r == 2 && i > 1500 ? (i - 1500) / 25.0 : 0.0;
        const double spread = r == 4 ? 45.0 : 20.0;
        frame.words[kDwXs] =
            static_cast<std::uint16_t>(kScreenRows[r][0] + drift + uniform() * spread);
        frame.words[kDwYi] =
            static_cast<std::uint16_t>(kScreenRows[r][1] + uniform() * spread * 0.6);
        frame.words[kDwIntM] = static_cast<std::uint16_t>(kScreenRows[r][3] + uniform() * 80);
        text += RecordLineText(frame, "12-13-2026", "10:00:00");
    }
    const QString record = dir + QStringLiteral("/statistics.dat");
    QFile file(record);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    FireEvent(g_ui.teach.statistics, EVENT_COMMIT);
    popups.AnswerFile(record, kFileSelectExisting);
    FireEvent(StatisticsWindow()->findChild<QWidget*>(QStringLiteral("STATP.RECORD_FILE")),
              EVENT_COMMIT);
    auto* row = StatisticsWindow()->findChild<QSpinBox*>(QStringLiteral("STATP.ROW"));
    SetCtrlVal(row, 2);
    FireEvent(row, EVENT_COMMIT);
    DelayWithEvents(0.3);  // queued replots and paints
    const QString path = dir + QStringLiteral("/statistics.png");
    StatisticsWindow()->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
    DiscardPanels();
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
    if (!screensDir.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        Link link;
        return Screens(link, screensDir);
    }
    const std::string record =
        (std::filesystem::temp_directory_path() / "stats_bench.dat").string();
    const EvaluationTable table = PrepareEvaluation(FullTable());
    if (!WriteRecordFile(record, lines, table)) {
        std::fprintf(stderr, "stats_bench: cannot write %s\n", record.c_str());
        return 1;
    }
    std::vector<double> reference, replay, stats, ratio, replayRatio, overReplay;
    std::vector<double> referenceCpu, replayCpu, statsCpu, cpuRatio, cpuOverReplay;
    std::size_t checksum = 0;
    std::uint64_t replayed = 0, inRows = 0;
    ReadAndSplit(record, checksum);  // the file into the page cache first
    for (int run = 0; run < runs; ++run) {
        reference.push_back(ReadAndSplit(record, checksum));
        referenceCpu.push_back(g_lastCpu);
        replay.push_back(Replay(record, table, replayed));
        replayCpu.push_back(g_lastCpu);
        stats.push_back(Stats(record, table, inRows));
        statsCpu.push_back(g_lastCpu);
        cpuRatio.push_back(statsCpu.back() / referenceCpu.back());
        cpuOverReplay.push_back(statsCpu.back() / replayCpu.back());
        ratio.push_back(stats.back() / reference.back());
        replayRatio.push_back(replay.back() / reference.back());
        overReplay.push_back(stats.back() / replay.back());
    }
    std::remove(record.c_str());
    std::printf(
        "statistics of %zu lines (%llu data lines, %llu in rows), 64 rows BEST HIT, %d runs\n",
        lines, static_cast<unsigned long long>(replayed), static_cast<unsigned long long>(inRows),
        runs);
    PrintSeries("read and split", reference, 1000.0, "ms");
    PrintSeries("replay, output dropped", replay, 1000.0, "ms");
    PrintSeries("statistics", stats, 1000.0, "ms");
    PrintSeries("ratio replay / read and split", replayRatio, 1.0, "  ");
    PrintSeries("ratio statistics / read and split", ratio, 1.0, "  ");
    PrintSeries("ratio statistics / replay", overReplay, 1.0, "  ");
    PrintSeries("processor: read and split", referenceCpu, 1000.0, "ms");
    PrintSeries("processor: replay", replayCpu, 1000.0, "ms");
    PrintSeries("processor: statistics", statsCpu, 1000.0, "ms");
    PrintSeries("processor: statistics / read, split", cpuRatio, 1.0, "  ");
    PrintSeries("processor: statistics / replay", cpuOverReplay, 1.0, "  ");
    std::printf(
        "target: ratio at most 1.5 -> %s by the clock, %s by processor time (checksum %zu)\n",
        Median(ratio) <= 1.5 ? "met" : "NOT met", Median(cpuRatio) <= 1.5 ? "met" : "NOT met",
        checksum);
    return 0;
}
