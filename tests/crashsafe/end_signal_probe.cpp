// The window as the program starts it, for the end-signal test. Two modes:
//
//   end_signal_probe edit <home> <port>
//     Starts the window offscreen as kolvex-dodid does (end signals caught first, start-up
//     with --home home --tcp 127.0.0.1:port), then changes POWER to 640 and teach row 3's
//     first value to 777 as the operator's hand would, prints "ready" and runs the event loop
//     until the program ends, which it does only when told to by a signal. Prints "ended" and
//     exits 0 after the program's own end.
//
//   end_signal_probe restore <home> <port> <answer>
//     Starts the same way with scripted popups that answer the start-up offer with choice
//     <answer> (0 RESTORE, 1 DISCARD), then prints what the window shows: "POWER n",
//     "ROW3 n", "SEND caption", and each popup as "POPUP title|text" with new lines as "\n".
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Application.h"
#include "Controls.h"
#include "Link.h"
#include "Panels.h"
#include "Popups.h"

namespace {

StartOptions Options(const char* home, const char* port) {
    return ParseStartOptions({QStringLiteral("kolvex-dodid"), QStringLiteral("--home"),
                              QString::fromLocal8Bit(home), QStringLiteral("--tcp"),
                              QStringLiteral("127.0.0.1:%1").arg(QString::fromLatin1(port))});
}

void Print(const QString& line) {
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const bool edit = std::strcmp(argv[1], "edit") == 0;
    if (!edit && argc < 5) return 2;
    CatchEndSignals();
    QApplication app(argc, argv);
    Link link;
    if (LoadPanels() != 0) return 1;

    if (edit) {
        InitApplication(link, Options(argv[2], argv[3]));
        g_ui.param.powerValue->setValue(640);
        g_ui.teachTable->item(3, 0)->setData(Qt::EditRole, 777);
        Print(QStringLiteral("ready"));
        if (!QuitRequested()) app.exec();
        if (link.state.tcpConnected) DisconnectTcpServer(link);
        CloseComPort(link);
        DiscardPanels();
        Print(QStringLiteral("ended"));
        return 0;
    }

    ScriptedPopups popups;
    popups.AnswerChoice(std::atoi(argv[4]));
    InitApplication(link, Options(argv[2], argv[3]));
    Print(QStringLiteral("POWER %1").arg(GetCtrlValInt(g_ui.param.power)));
    Print(QStringLiteral("ROW3 %1").arg(g_ui.teachTable->item(3, 0)->data(Qt::EditRole).toInt()));
    Print(QStringLiteral("SEND ") + g_ui.main.send->text());
    for (const PopupRecord& call : popups.calls()) {
        QString text = call.text;
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        Print(QStringLiteral("POPUP ") + call.title + QLatin1Char('|') + text);
    }
    DiscardPanels();
    return 0;
}
