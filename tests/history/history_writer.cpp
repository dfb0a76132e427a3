// Appends frames to the history in the folder given, one every 5 ms (about GO's rate over a
// serial line) on the event loop, until killed. Frame i carries i in words 0 and 1; after every
// 20th frame it prints the number of frames appended so far.

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>

#include "Clock.h"
#include "HistoryStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    HistoryStore store;
    if (!store.Open(QString::fromLocal8Bit(argv[1])) || !store.SetRetention({0, 0})) return 1;
    std::uint32_t i = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        DataFrame frame;
        frame.words[0] = static_cast<std::uint16_t>(i & 0xFFFF);
        frame.words[1] = static_cast<std::uint16_t>(i >> 16);
        frame.words[kDwDeltaC] = 0xFFFF;
        store.Append("kill-test", QDateTime::currentMSecsSinceEpoch(), Timer(), frame);
        ++i;
        if (i % 20 == 0) {
            std::printf("%u\n", i);
            std::fflush(stdout);
        }
    });
    tick.start(5);
    return app.exec();
}
