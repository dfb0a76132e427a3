/*
 * Keeps one history store for the program's run, plus a guarded pointer to its window.
 * OpenWindowHistory creates and opens the store and adds the Ctrl+H shortcut. ShowHistoryWindow
 * then creates the window on first use. KeepFrameInHistory and EndRunInHistory do nothing until a
 * store is open. CloseWindowHistory deletes the window before the store, because the window is
 * built on a reference to it.
 */
#include "WindowHistory.h"

#include <QDateTime>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <memory>

#include "AppState.h"
#include "Clock.h"
#include "HistoryStore.h"
#include "HistoryWindow.h"
#include "Link.h"
#include "Live.h"
#include "Panels.h"
#include "ParameterView.h"
#include "Popups.h"

namespace {

std::unique_ptr<HistoryStore> g_history;  // open while the program runs
// The QPointer becomes null once the window deletes itself on close, so the next Ctrl+H builds a
// new window.
QPointer<HistoryWindow> g_historyWindow;

// The calculation mode and the taught regions as the live 2D graph shows them now.
HistoryPlaneView ShownPlaneView() {
    HistoryPlaneView view;
    const ParameterModel& shown = ShownParameters();
    view.calcMode = shown.Word(kPwCalcMode);
    for (std::size_t row = 0; row < view.rows.size(); ++row) {
        for (std::size_t c = 0; c < kTeachValuesPerRow; ++c)
            view.rows[row][c] = shown.Cell(row, kRwValue0 + c);
        // A row's colour is 0 when no colour lookup has been installed.
        view.colours[row] = g_rowColorLookup ? g_rowColorLookup(static_cast<int>(row)) : 0;
    }
    return view;
}

}  // namespace

void OpenWindowHistory(const QString& folder) {
    g_history = std::make_unique<HistoryStore>();
    const bool opened = g_history->Open(folder);
    // The set-aside message is taken and shown even when opening fails, before the store is
    // discarded.
    const QString aside = g_history->TakeSetAsideMessage();
    if (!aside.isEmpty()) MessagePopup(QStringLiteral("ATTENTION!"), aside);
    if (!opened) {
        // A failed open leaves no store, so every function here returns early from then on.
        g_history.reset();
        return;
    }
    // The panels keep their layout: the window is a key away.
    // (Made once per panel: two alike would both be ambiguous and neither would fire.)
    const QString name = QStringLiteral("MAINP.HISTORY");
    if (g_ui.mainp && !g_ui.mainp->findChild<QShortcut*>(name)) {
        auto* keys = new QShortcut(QKeySequence(QStringLiteral("Ctrl+H")), g_ui.mainp);
        keys->setObjectName(name);
        keys->setContext(Qt::WindowShortcut);
        QObject::connect(keys, &QShortcut::activated, keys, [] { ShowHistoryWindow(); });
    }
}

void ShowHistoryWindow() {
    if (!g_history) return;
    if (!g_historyWindow) {
        g_historyWindow = new HistoryWindow(*g_history, g_ui.mainp);
        g_historyWindow->setAttribute(Qt::WA_DeleteOnClose);
        g_historyWindow->SetPlaneView(&ShownPlaneView);
        g_historyWindow->ShowLatest(600);
    }
    g_historyWindow->show();
    g_historyWindow->raise();
    g_historyWindow->activateWindow();
}

void CloseWindowHistory() {
    // The window goes first because it holds a reference to the store; deleting a null QPointer
    // does nothing.
    delete g_historyWindow;
    g_history.reset();
}

void KeepFrameInHistory(const DataFrame& frame) {
    if (!g_history) return;
    // Each frame is stamped with the wall-clock milliseconds since the epoch and with Timer().
    g_history->Append(HistorySensorName(g_app.link->settings), QDateTime::currentMSecsSinceEpoch(),
                      Timer(), frame);
}

void EndRunInHistory() {
    if (g_history) g_history->EndSession();
}
