#pragma once
// Shared set-up of the teach tests: one Qt application, the panels loaded once with the
// parameter, live and teach callbacks bound and the teach table's menu built, and for every
// test a teach table of ones, "No.:" 0 without auto increment, X/Y/INT 2D with FIRST HIT and
// static power, the teach tolerance on, manual row colours and an empty current frame.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTableWidget>

#include <array>

#include "AppState.h"
#include "Controls.h"
#include "Events.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "RunState.h"
#include "Teach.h"
#include "Wiring.h"
#include "platform/TestApp.h"

// The pages exchange over the test's own link.
inline void LoadTeachUi(Link& link) {
    TestApp();
    if (g_ui.mainp) {
        WireSubsystems(link);
        return;
    }
    ASSERT_EQ(LoadPanels(), 0);
    WireSubsystems(link);
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindTeachCallbacks();
    BuildTeachTableMenu();
}

// The five value cells of teach row r.
inline std::array<int, 5> TeachRow(int r) {
    std::array<int, 5> cells = {};
    for (int c = 0; c < kTeachValueColumns; ++c) {
        cells[static_cast<std::size_t>(c)] = GetTableCellValInt(g_ui.teachTable, r, c);
    }
    return cells;
}

inline void SetModes(int calcMode, int evalMode, int powerMode) {
    SetCtrlVal(g_ui.param.calcMode, calcMode);
    SetCtrlVal(g_ui.param.evalMode, evalMode);
    SetCtrlVal(g_ui.param.powerMode, powerMode);
}

class TeachUiTest : public ::testing::Test {
  protected:
    Link link;

    void SetUp() override {
        LoadTeachUi(link);
        g_run.goRunning = g_app.sendPending = g_app.getPending = 0;
        for (int r = 0; r < kTeachRowCount; ++r) {
            for (int c = 0; c < kTeachValueColumns; ++c)
                SetTableCellVal(g_ui.teachTable, r, c, 1);
        }
        g_ui.teachTable->clearSelection();
        SetCtrlVal(g_ui.teach.rowNo, 0);
        SetCtrlVal(g_ui.teach.autoInc, 0);
        SetModes(0, 0, 0);
        SetTeachTolerance(true);
        SetCtrlVal(g_ui.attr.colorMode, 0);
        g_dataFrame = DataFrame{};
    }

    // Selects the rectangle of table rows top..top+height-1 and columns left..left+width-1.
    static void Select(int top, int left, int height, int width) {
        QTableWidget* t = g_ui.teachTable;
        t->clearSelection();
        t->setRangeSelected(
            QTableWidgetSelectionRange(top, left, top + height - 1, left + width - 1), true);
    }
};
