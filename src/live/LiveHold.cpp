/*
 * Keeps, for each held display that was out of sight, the last value it was asked to show. That
 * value is written on the display's next Show event or when WriteOwedValues runs. One OwedDisplays
 * object, created on first use and kept until the program ends, serves both entry points.
 */
#include "LiveHold.h"

#include <QEvent>
#include <QHash>
#include <QSet>
#include <utility>

bool g_liveDisplaysHeld = false;

namespace {

// The values owed by held displays that were out of sight at a flush (see OweDisplayValue).
class OwedDisplays : public QObject {
  public:
    // A display is watched only once. Later calls just replace its owed value, so only the latest
    // value is ever written.
    void Owe(QWidget* display, int value) {
        if (!watched_.contains(display)) {
            watched_.insert(display);
            display->installEventFilter(this);
            // A pointer of a deleted display may come back as another widget's.
            connect(display, &QObject::destroyed, this, [this, display] {
                watched_.remove(display);
                owed_.remove(display);
            });
        }
        owed_.insert(display, value);
    }
    void WriteAll() {
        // The owed values are taken out before writing, so the set is empty afterwards.
        const QHash<QWidget*, int> owed = std::exchange(owed_, {});
        for (auto it = owed.begin(); it != owed.end(); ++it)
            WriteDisplay(it.key(), it.value());
    }

  protected:
    // Never consumes an event, so the widget still gets its Show. A display with nothing owed
    // passes through untouched.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* display = static_cast<QWidget*>(object);
        const auto it = owed_.constFind(display);
        if (it != owed_.constEnd()) {
            const int value = it.value();
            owed_.erase(it);
            WriteDisplay(display, value);
        }
        return false;
    }

  private:
    QSet<QWidget*> watched_;
    QHash<QWidget*, int> owed_;
};

OwedDisplays& TheOwedDisplays() {
    static OwedDisplays* owed = new OwedDisplays;
    return *owed;
}

}  // namespace

void OweDisplayValue(QWidget* display, int value) {
    TheOwedDisplays().Owe(display, value);
}

void WriteOwedValues() {
    TheOwedDisplays().WriteAll();
}
