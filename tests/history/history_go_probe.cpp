// The window as kolvex-dodid starts it, running GO, for the history's kill test:
//
//   history_go_probe <home> <device>
//     Starts the window offscreen as the program does (--home home --serial device --baud 4, its
//     history kept in home), presses GO and, while GO runs, prints the number of frames it
//     has shown every 50 ms, one number a line. Runs until it is killed.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "Application.h"
#include "Live.h"
#include "Panels.h"
#include "WindowHistory.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    if (LoadPanels() != 0) return 1;
    const QString home = QString::fromLocal8Bit(argv[1]);
    Link link;
    InitApplication(
        link, ParseStartOptions({QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), home,
                                 QStringLiteral("--serial"), QString::fromLocal8Bit(argv[2]),
                                 QStringLiteral("--baud"), QStringLiteral("4")}));
    OpenWindowHistory(home);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [] {
        std::printf("%u\n", static_cast<unsigned>(g_goFramesShown));
        std::fflush(stdout);
    });
    report.start(50);
    QTimer::singleShot(0, [] { g_ui.main.go->click(); });
    return app.exec();
}
