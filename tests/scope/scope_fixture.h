#pragma once
// The scope page and SCOPEP on the real panels against the simulated sensor, over TCP or the
// simulator's pseudo-terminal, with popups scripted and the link's reports collected.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "Controls.h"
#include "Events.h"
#include "Panels.h"
#include "Scope.h"
#include "ScopeWire.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

enum class Transport { kTcp, kPty };

inline std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
    return info.param == Transport::kTcp ? "Tcp" : "Pty";
}

// Trigger settings the simulated sensor never fires on: the blue line of calibrated values is
// at most 4095, so it never rises above 4095.
inline constexpr int kNeverLevel = 4095;

class ScopeFixture : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    void SetUp() override {
        ScriptedPanelsFixture<SimLinkFixture>::SetUp();
        if (HasFatalFailure()) return;
        g_scope = ScopeState{};
        BindScopeCallbacks();
    }

    void TearDown() override {
        g_scope.scanning = 0;
        ScriptedPanelsFixture<SimLinkFixture>::TearDown();
    }

    void Start(Transport transport, const QStringList& faults = {}) {
        if (transport == Transport::kTcp) {
            StartSim(faults);
            return;
        }
        SimProcess::Options options;
        options.pty = true;
        options.trace = true;
        options.faults = faults;
        ASSERT_TRUE(sim.start(options));
        link.settings.protocol = kProtocolRs232;
        link.settings.serialDevice = sim.ptyPath();
        link.settings.baudIndex = 4;
        OpenComPort(link);
        ASSERT_TRUE(ComPortIsOpen(link));
    }

    static void SetSettings(int mode, int preTrigger, int level, int scanRate, int recSignal) {
        ScopePageUi& s = g_ui.scopeSet;
        SetCtrlVal(s.triggerMode, mode);
        SetCtrlVal(s.preTrig, preTrigger);
        SetCtrlVal(s.triggerLevel, level);
        SetCtrlVal(s.scanRate, scanRate);
        SetCtrlVal(s.recSignal, recSignal);
    }

    static void Commit(QWidget* control) { ASSERT_TRUE(FireEvent(control, EVENT_COMMIT)); }

    // Presses SCAN; whileWaiting, when given, runs once the scan waits for its trace frames
    // (the start was acknowledged and BREAK undimmed).
    static void Scan(std::function<void()> whileWaiting = {}) {
        QTimer watch;
        if (whileWaiting) {
            watch.setInterval(2);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (g_scope.scanning == 1 && !IsCtrlDimmed(g_ui.scopeSet.breakScan)) {
                    watch.stop();
                    whileWaiting();
                }
            });
            watch.start();
        }
        Commit(g_ui.scopeSet.scan);
    }

    // The bytes of the requests the simulator received since the last call, one hex string per
    // request; the firmware reads (command 7) that close each list are left out.
    std::vector<std::string> RequestBytes() {
        Requests();
        const QStringList lines = sim.traceLines();
        std::vector<std::string> fresh;
        for (; linesConsumed_ < static_cast<std::size_t>(lines.size()); ++linesConsumed_) {
            const QString& line = lines[static_cast<qsizetype>(linesConsumed_)];
            if (line.startsWith(QStringLiteral("RQB ")) &&
                !line.startsWith(QStringLiteral("RQB 55 07 ")))
                fresh.push_back(line.mid(4).toStdString());
        }
        return fresh;
    }

    // The y values of every graph of a plot, graph by graph.
    static std::vector<std::vector<double>> PlotValues(QCustomPlot* plot) {
        std::vector<std::vector<double>> values;
        for (int g = 0; g < plot->graphCount(); ++g) {
            std::vector<double> y;
            for (auto it = plot->graph(g)->data()->constBegin();
                 it != plot->graph(g)->data()->constEnd(); ++it)
                y.push_back(it->value);
            values.push_back(y);
        }
        return values;
    }

    static std::vector<double> AsDoubles(const std::array<std::uint16_t, kTraceSamples>& t) {
        return std::vector<double>(t.begin(), t.end());
    }

    static void FillStore(std::uint16_t value) {
        for (auto& trace : g_scope.traces.trace)
            trace.fill(value);
    }

  private:
    std::size_t linesConsumed_ = 0;  // trace lines RequestBytes has looked at
};
