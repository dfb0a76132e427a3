// The history store, in one run (medians of five with their spread):
//  1. appending: processor time per frame while appending at GO's pace (the commit every 0.5 s
//     of frame time included), for 200 frames a second;
//  2. disk: bytes of the store file per frame after 8 hours at 200 frames a second (5.76
//     million frames, target at most 48);
//  3. envelope over those 8 hours: the whole range in 1000 columns (target at most 1 s), and
//     one minute in 1000 columns at five places (target at most 50 ms), the first query after
//     opening the store and the repeated one;
//  4. export of one hour (720 000 frames) as CSV to a file (target at least 1 million lines a
//     second);
//  5. the HISTORY window over those 8 hours: made, shown and drawn over the whole range
//     (target at most 1 s), and zoomed to one minute and drawn (target at most 50 ms).
//
// Usage: history_bench [--dir DIR] [--hours H] [--screens PICTURES] [--part window]
// DIR: where the store is written (default a temporary folder, removed at the end); PICTURES:
// where pictures of the window are saved (run under Xvfb to see what an operator sees);
// --part window: only the window, over the store an earlier run left in DIR.

#include <qcustomplot.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "HistoryExport.h"
#include "HistoryStore.h"
#include "HistoryWindow.h"

#include "BenchSetup.h"

namespace {

constexpr std::int64_t kT0 = 1700000000000;  // 2023-11-14T22:13:20Z
constexpr double kRate = 200.0;              // frames a second

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A sensor's frame: colours that wander between patches with noise, derived values, counters.
struct FrameMaker {
    std::uint32_t seed = 12345;
    std::uint32_t Next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    DataFrame Make(std::uint64_t i) {
        DataFrame f;
        const std::uint16_t patch = static_cast<std::uint16_t>((i / 4000) % 5);
        for (std::size_t w = 0; w < 3; ++w)
            f.words[w] = static_cast<std::uint16_t>(800 + patch * 500 + w * 100 + Next() % 40);
        f.words[3] = static_cast<std::uint16_t>(1000 + f.words[0] / 4);
        f.words[4] = static_cast<std::uint16_t>(1000 + f.words[1] / 4);
        f.words[5] = static_cast<std::uint16_t>(f.words[0] + f.words[1] + f.words[2]);
        f.words[kDwDeltaC] = static_cast<std::uint16_t>(patch == 4 ? 0xFFFF : Next() % 60);
        f.words[kDwColor] = patch == 4 ? 255 : patch;
        f.words[kDwGroup] = patch == 4 ? 255 : 1;
        f.words[kDwTrigger] = static_cast<std::uint16_t>((i / 100) % 2);
        f.words[kDwTemp] = static_cast<std::uint16_t>(3100 + (i / 72000) % 20);
        for (std::size_t w = 11; w < kDataFrameWords; ++w)
            f.words[w] = static_cast<std::uint16_t>(f.words[(w - 11) % 3] + Next() % 16);
        return f;
    }
};

struct Spread {
    double median, low, high;
};

Spread Of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void Print(const char* what, const Spread& s, const char* unit, double scale = 1.0) {
    std::printf("%-58s median %10.3f %s  (%.3f .. %.3f)\n", what, s.median * scale, unit,
                s.low * scale, s.high * scale);
}

// Appends frames first..first+count-1 at kRate from kT0 + first / kRate seconds.
void Append(HistoryStore& store, FrameMaker& maker, std::uint64_t first, std::uint64_t count) {
    for (std::uint64_t i = first; i < first + count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        store.Append("127.0.0.1:10001", kT0 + static_cast<std::int64_t>(t * 1000.0), t,
                     maker.Make(i));
    }
}

}  // namespace

int main(int argc, char** argv) {
    PrepareWindowBench(KOLVEX_SIM_PATH);
    QApplication app(argc, argv);
    const double hours = OptionNumber(argc, argv, "--hours", 8.0);
    QTemporaryDir temp;
    const QString given = OptionText(argc, argv, "--dir");
    const QString dir = given.isEmpty() ? temp.path() : given;
    const auto frames = static_cast<std::uint64_t>(hours * 3600.0 * kRate);

    const bool windowOnly = OptionText(argc, argv, "--part") == QStringLiteral("window");
    if (!windowOnly) {
        // 1. Appending: five stores of 100 000 frames (500 s of GO each).
        {
            std::vector<double> perFrame;
            for (int run = 0; run < 5; ++run) {
                QTemporaryDir d;
                HistoryStore store;
                if (!store.Open(d.path()) || !store.SetRetention({0, 0})) return 1;
                FrameMaker maker;
                const double start = CpuSeconds();
                Append(store, maker, 0, 100000);
                store.Commit();
                perFrame.push_back((CpuSeconds() - start) / 100000.0);
            }
            const Spread s = Of(perFrame);
            Print("append: processor time per frame", s, "us", 1e6);
            std::printf("%-58s %10.3f %% of a core\n", "append: at 200 frames/s (median)",
                        s.median * kRate * 100.0);
        }

        // 2. The 8 hours.
        {
            HistoryStore store;
            if (!store.Open(dir) || !store.SetRetention({0, 0})) return 1;
            FrameMaker maker;
            QElapsedTimer clock;
            clock.start();
            Append(store, maker, 0, frames);
            store.Commit();
            std::printf("%-58s %10.1f s for %llu frames\n", "written", clock.elapsed() / 1000.0,
                        static_cast<unsigned long long>(frames));
        }
        const QString file = dir + QStringLiteral("/history.sqlite");
        std::printf("%-58s %10.2f bytes (file %lld bytes)\n", "disk per frame",
                    static_cast<double>(QFileInfo(file).size()) / static_cast<double>(frames),
                    static_cast<long long>(QFileInfo(file).size()));
    }
    const std::int64_t end =
        kT0 + static_cast<std::int64_t>(static_cast<double>(frames) / kRate * 1000.0);
    if (!windowOnly) {
        {
            std::vector<double> whole, wholeFirst, minute, minuteFirst;
            for (int run = 0; run < 5; ++run) {
                HistoryStore store;
                if (!store.Open(dir)) return 1;
                QElapsedTimer clock;
                clock.start();
                store.Envelope(kT0, end, "127.0.0.1:10001", 1000);
                wholeFirst.push_back(clock.nsecsElapsed() * 1e-9);
                clock.restart();
                store.Envelope(kT0, end, "127.0.0.1:10001", 1000);
                whole.push_back(clock.nsecsElapsed() * 1e-9);
            }
            for (int run = 0; run < 5; ++run) {
                HistoryStore store;
                if (!store.Open(dir)) return 1;
                const std::int64_t from = kT0 + (end - kT0 - 60000) * run / 4;
                QElapsedTimer clock;
                clock.start();
                store.Envelope(from, from + 60000, "127.0.0.1:10001", 1000);
                minuteFirst.push_back(clock.nsecsElapsed() * 1e-9);
                clock.restart();
                store.Envelope(from, from + 60000, "127.0.0.1:10001", 1000);
                minute.push_back(clock.nsecsElapsed() * 1e-9);
            }
            Print("envelope, whole range, 1000 columns, first after opening", Of(wholeFirst), "ms",
                  1e3);
            Print("envelope, whole range, 1000 columns, again", Of(whole), "ms", 1e3);
            Print("envelope, one minute, 1000 columns, first after opening", Of(minuteFirst), "ms",
                  1e3);
            Print("envelope, one minute, 1000 columns, again", Of(minute), "ms", 1e3);
        }

        // 4. Export of one hour as CSV to a file.
        {
            std::vector<double> rates;
            HistoryStore store;
            if (!store.Open(dir)) return 1;
            const QString out = temp.path() + QStringLiteral("/export.csv");
            for (int run = 0; run < 5; ++run) {
                QFile csv(out);
                if (!csv.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
                HistoryExportWriter writer(HistoryFormat::kCsv, "KOLVEX-Dodid V1.1");
                std::string text = writer.Header();
                std::uint64_t lines = 0;
                const std::int64_t from =
                    kT0 + 3600000LL * (run % std::max(1, static_cast<int>(hours)));
                QElapsedTimer clock;
                clock.start();
                store.ReadRange(
                    from, from + 3600000 - 1, "",
                    [&](const std::string& sensor, const HistoryFrame* f, std::size_t n) {
                        writer.Lines(sensor, f, n, text);
                        lines += n;
                        if (text.size() > (1 << 20)) {
                            csv.write(text.data(), static_cast<qint64>(text.size()));
                            text.clear();
                        }
                        return true;
                    });
                csv.write(text.data(), static_cast<qint64>(text.size()));
                csv.close();
                rates.push_back(static_cast<double>(lines) / (clock.nsecsElapsed() * 1e-9));
                if (run == 0)
                    std::printf("%-58s %10llu lines, %lld bytes\n", "export: one hour",
                                static_cast<unsigned long long>(lines),
                                static_cast<long long>(QFileInfo(out).size()));
            }
            Print("export: CSV lines per second", Of(rates), "M lines/s", 1e-6);
        }
    }
    // 5. The window.
    {
        const QString screens = OptionText(argc, argv, "--screens");
        std::vector<double> open, zoom;
        for (int run = 0; run < 5; ++run) {
            HistoryStore store;
            if (!store.Open(dir)) return 1;
            QElapsedTimer clock;
            clock.start();
            auto* window = new HistoryWindow(store);
            window->show();
            window->ShowLatest(0);
            for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
                plot->replot();
            QCoreApplication::processEvents();
            open.push_back(clock.nsecsElapsed() * 1e-9);
            if (run == 0 && !screens.isEmpty())
                window->grab().save(screens + QStringLiteral("/history-8h.png"));
            const std::int64_t from = kT0 + (end - kT0 - 60000) * run / 4;
            clock.restart();
            window->ShowRange(from, from + 60000);
            for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
                plot->replot();
            QCoreApplication::processEvents();
            zoom.push_back(clock.nsecsElapsed() * 1e-9);
            if (run == 2 && !screens.isEmpty()) {
                window->PlaceCursor(from + 30000);
                QCoreApplication::processEvents();
                window->grab().save(screens + QStringLiteral("/history-1min-cursor.png"));
            }
            delete window;
        }
        Print("window: made, shown, whole 8 hours drawn", Of(open), "ms", 1e3);
        Print("window: zoomed to one minute and drawn", Of(zoom), "ms", 1e3);
    }
    return 0;
}
