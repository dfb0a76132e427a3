#include "WindowHistory.h"

#include <QDateTime>
#include <memory>

#include "Clock.h"
#include "HistoryStore.h"
#include "Link.h"
#include "Popups.h"

namespace {

std::unique_ptr<HistoryStore> g_history;  // open while the program runs

}  // namespace

void OpenWindowHistory(const QString& folder) {
    g_history = std::make_unique<HistoryStore>();
    const bool opened = g_history->Open(folder);
    const QString aside = g_history->TakeSetAsideMessage();
    if (!aside.isEmpty()) MessagePopup(QStringLiteral("ATTENTION!"), aside);
    if (!opened) g_history.reset();
}

void CloseWindowHistory() {
    g_history.reset();
}

void KeepGoFrameInHistory(const DataFrame& frame) {
    if (!g_history) return;
    g_history->Append(HistorySensorName(g_linkSettings), QDateTime::currentMSecsSinceEpoch(),
                      Timer(), frame);
}

void EndGoRunInHistory() {
    if (g_history) g_history->EndSession();
}
