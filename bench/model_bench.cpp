// The parameter block as SEND takes it: read from the window's controls one by one (17 general
// words and 64 rows of group, hold and five teach values: 465 widget reads, as SEND did before
// the window kept a parameter model) and taken from the window's parameter model as SEND does
// now; and a parameter model's answer to one edit (the value stored, the mode rules run, the
// listeners told, the difference to the sensor's block found); and the binder between the window's
// model and its controls both ways: a typed POWER taken into the model with the slider following
// it, and a word the program sets in the model reaching its control. Mean of many calls, five
// times; medians and spreads.
//
// Usage: model_bench [--runs N]

#include <QApplication>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Controls.h"
#include "Link.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterModel.h"
#include "ParameterView.h"
#include "Wiring.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintSeries(const char* what, const std::vector<double>& v, double scale, const char* unit) {
    std::printf("%-40s median %9.3f %s  (", what, Median(v) * scale, unit);
    for (std::size_t i = 0; i < v.size(); ++i)
        std::printf("%s%.3f", i ? " " : "", v[i] * scale);
    std::printf(")  spread %.3f..%.3f\n", *std::min_element(v.begin(), v.end()) * scale,
                *std::max_element(v.begin(), v.end()) * scale);
}

// Mean time of one call over repeats calls, runs times.
template <typename F>
std::vector<double> TimeCalls(int runs, int repeats, F call) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
            call();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count() / repeats);
    }
    return times;
}

// The block read from the controls, word by word.
void ReadControls(ParameterBlock& b) {
    const GroupHoldPageUi& g = g_ui.groupHold;
    const std::array<QWidget*, kGeneralWords> controls = GeneralWordControls();
    const auto cell = [](const QTableWidget* table, int row, int column) {
        return static_cast<std::uint16_t>(GetTableCellValInt(table, row, column));
    };
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        b.general[w] = w == kPwHoldFail ? cell(g.holdTable, 0, 0)
                                        : static_cast<std::uint16_t>(GetCtrlValInt(controls[w]));
    }
    for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
        b.row(n, kRwGroup) = cell(g.groupTable, n, 0);
        b.row(n, kRwHold) = cell(g.holdTable, n + 1, 0);
        for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c)
            b.row(n, kRwValue0 + c) = cell(g_ui.teachTable, n, c);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Link link;
    if (LoadPanels() != 0) {
        std::fprintf(stderr, "model_bench: the panels could not be built\n");
        return 1;
    }
    WireSubsystems(link);
    BindParameterCallbacks();

    // A checksum keeps the compiler from dropping the captures.
    unsigned checksum = 0;
    ParameterBlock captured = DefaultParameterBlock();
    const std::vector<double> fromControls = TimeCalls(runs, 2000, [&] {
        ReadControls(captured);
        checksum += captured.row(63, kRwValue0 + 4);
    });
    PrintSeries("block read from the 465 controls", fromControls, 1e6, "us");

    const std::vector<double> fromModel = TimeCalls(runs, 200000, [&] {
        TakeShownParameters(captured);
        checksum += captured.row(63, kRwValue0 + 4);
    });
    PrintSeries("block taken from the window's model", fromModel, 1e6, "us");

    ParameterModel model;
    model.RememberSensorBlock(DefaultParameterBlock());

    // One listener as a view would hold, counting what it is told.
    std::size_t told = 0;
    model.Listen({[&](std::size_t) { ++told; }, [&](std::size_t, std::size_t) { ++told; },
                  [&](const ModeEffect&) { ++told; }, [&](const BlockDifference&) { ++told; }});
    std::uint16_t value = 0;
    const std::vector<double> edit = TimeCalls(runs, 20000, [&] {
        model.SetCell(40, kRwValue0 + 2, static_cast<std::uint16_t>(++value % 500));
    });
    PrintSeries("model's answer to a teach-cell edit", edit, 1e6, "us");

    // The binder, on the real panels: the window's model with the SEND button's marker listening.
    ParameterModel& shown = ShownParameters();
    QSpinBox* powerValue = g_ui.param.powerValue;
    int typed = 0;
    const std::vector<double> typedPower = TimeCalls(runs, 2000, [&] {
        powerValue->setValue(100 + (++typed % 800));
        checksum += GetCtrlValInt(g_ui.param.power);
    });
    PrintSeries("typed POWER, model and slider", typedPower, 1e6, "us");

    int average = 0;
    const std::vector<double> wordToControl = TimeCalls(runs, 2000, [&] {
        shown.SetWord(kPwAverage, static_cast<std::uint16_t>(1 + (++average % 200)));
        checksum += GetCtrlValInt(g_ui.param.average);
    });
    PrintSeries("model word to its control", wordToControl, 1e6, "us");
    std::printf("(checksum %u, %zu announcements)\n", checksum, told);
    DiscardPanels();
    return 0;
}
