/*
 * Implements the time services: Timer reads one monotonic clock that is started on its first call,
 * and the text functions format a given moment.
 */
#include "Clock.h"

#include <QElapsedTimer>

double Timer() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
}

QString DateStr(const QDateTime& when) {
    return when.toString(QStringLiteral("MM-dd-yyyy"));
}

QString TimeStr(const QDateTime& when) {
    return when.toString(QStringLiteral("HH:mm:ss"));
}
