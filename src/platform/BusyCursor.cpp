#include "BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

// Override cursors stack in Qt: each true call needs its own false call.
void ShowBusyCursor(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
