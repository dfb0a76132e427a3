// Starts the program as a user would, without --home or KOLVEX_HOME, then closes its window,
// which saves the panel settings. Run by the per-user folder test as an unprivileged user.
// Prints the folder the program chose for its files, then one line per popup shown (title and
// text). Exit status 0 when the panel settings file is in that folder after the close.

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "AppState.h"
#include "Application.h"
#include "Events.h"
#include "Link.h"
#include "Panels.h"
#include "Popups.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication app(argc, argv);
    Link link;
    if (LoadPanels() != 0) return 2;
    ScriptedPopups popups;
    // A port nobody listens on: the start-up connection fails at once, as without a sensor.
    InitApplication(link,
                    ParseStartOptions({QStringLiteral("kolvex-dodid"), QStringLiteral("--tcp"),
                                       QStringLiteral("127.0.0.1:1")}));
    FirePanelEvent(g_ui.mainp, EVENT_CLOSE);
    std::printf("%s\n", qPrintable(g_app.projectDir));
    for (const PopupRecord& call : popups.calls())
        std::printf("%s: %s\n", qPrintable(call.title), qPrintable(call.text));
    const bool saved = QFile::exists(g_app.panelSettingsPath);
    DiscardPanels();
    return saved ? 0 : 1;
}
