/*
 * Turns Qt signals and mouse input of bound widgets into the program's integer event codes.
 * BindControl attaches a ControlBinder as a named child of the control, and Connect picks the
 * signals and event filters for the control's kind. Every path ends in Fire, which calls the
 * callback and reports whether the binder survived it. BindPanel attaches a PanelBinder that
 * filters the panel's own close, resize and click events. Binders are found again by object name
 * among direct children, so binding again replaces the old binder and FireEvent reaches the same
 * callback as real input.
 */
#include "Events.h"

#include <qcustomplot.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <typeinfo>

#include "GraphCursors.h"

namespace {

// Object names by which BinderOf tells each widget's binder apart from its other direct children.
constexpr char kControlBinderName[] = "kolvexControlBinder";
constexpr char kPanelBinderName[] = "kolvexPanelBinder";

class ControlBinder;

class ControlBinder : public QObject {
  public:
    // Parented to the control, so the binder dies with it, and deleting the binder drops every
    // connection and event filter it made.
    ControlBinder(QWidget* panel, QWidget* control, ControlCallback callback, void* data)
        : QObject(control), panel_(panel), control_(control), callback_(callback), data_(data) {
        setObjectName(kControlBinderName);
    }

    void Connect();
    // Calls the callback; false when the callback destroyed the control (and this binder).
    bool Fire(int event, int d1 = 0, int d2 = 0) {
        // Callers that fire a value event and then a commit test this result, so the second event
        // never runs on a freed binder.
        QPointer<ControlBinder> self(this);
        if (callback_) callback_(panel_, control_, event, data_, d1, d2);
        return !self.isNull();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Each watched object also loses its context menu, so a right click opens no menu, neither the
    // widget's own nor one deferred to a parent.
    void Watch(QObject* object) {
        object->installEventFilter(this);
        if (auto* w = qobject_cast<QWidget*>(object))
            w->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    void ConnectTextField(QLineEdit* edit);
    bool PlotMouse(QCustomPlot* plot, QEvent* event);
    bool Clicks(QObject* watched, QEvent* event);
    void MousePosition(QObject* watched, const QPoint& pos, int* d1, int* d2) const;

    // Guarded, because the panel may go before the control; the callback then receives null and
    // MousePosition skips the mapping.
    QPointer<QWidget> panel_;
    // A plain pointer is enough: the binder is the control's child and never outlives it.
    QWidget* control_;
    ControlCallback callback_;
    void* data_;
    // Set by operator typing and cleared by each commit, so leaving a field commits only when
    // something was typed since the last commit.
    bool textDirty_ = false;
    // Last known page of a tab widget, reported as eventData2 of EVENT_ACTIVE_TAB_CHANGE.
    int previousTab_ = -1;
    // Graph cursor being dragged, 0 when none; a nonzero value makes mouse moves and the left
    // release part of the drag.
    int draggedCursor_ = 0;
    // Link to the zoom rectangle's accepted signal, replaced on each Ctrl press so that one zoom
    // fires one EVENT_ZOOM.
    QMetaObject::Connection zoomConnection_;
    // Tracking delegate of a bound table; null when the table keeps a custom delegate not derived
    // from EditTrackingDelegate.
    EditTrackingDelegate* delegate_ = nullptr;
};

class PanelBinder : public QObject {
  public:
    // Parented to the panel and filtering the panel directly, so it goes with the panel.
    PanelBinder(QWidget* panel, PanelCallback callback, void* data)
        : QObject(panel), panel_(panel), callback_(callback), data_(data) {
        setObjectName(kPanelBinderName);
        panel->installEventFilter(this);
    }
    void Fire(int event, int d1 = 0, int d2 = 0) {
        if (callback_) callback_(panel_, event, data_, d1, d2);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != panel_) return false;
        switch (event->type()) {
            case QEvent::Close:
                // Closing is the callback's decision; the window stays until it acts.
                event->ignore();
                Fire(EVENT_CLOSE);
                return true;
            case QEvent::Resize:
                // Passed on (false) so Qt still lays out the panel after the callback.
                if (panel_->isVisible()) Fire(EVENT_PANEL_SIZE);
                return false;
            // The panel's context menu is suppressed; right presses are reported below instead.
            case QEvent::ContextMenu:
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const bool dbl = event->type() == QEvent::MouseButtonDblClick;
                const QPoint pos = mouse->position().toPoint();
                // Right presses are consumed so nothing is selected or opened, while left presses
                // are reported and still handed on. Event data follow the y-then-x order of every
                // click event.
                if (mouse->button() == Qt::RightButton) {
                    Fire(dbl ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK, pos.y(), pos.x());
                    return true;
                }
                if (mouse->button() == Qt::LeftButton)
                    Fire(dbl ? EVENT_LEFT_DOUBLE_CLICK : EVENT_LEFT_CLICK, pos.y(), pos.x());
                return false;
            }
            default:
                return false;
        }
    }

  private:
    QWidget* panel_;
    PanelCallback callback_;
    void* data_;
};

// textEdited comes only from operator typing, never from setText, so program writes never mark the
// field dirty. Enter always commits and clears the mark. editingFinished commits only while the
// mark is set.
void ControlBinder::ConnectTextField(QLineEdit* edit) {
    connect(edit, &QLineEdit::textEdited, this, [this] {
        textDirty_ = true;
        Fire(EVENT_VAL_CHANGED);
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        textDirty_ = false;
        Fire(EVENT_COMMIT);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        if (!textDirty_) return;
        textDirty_ = false;
        Fire(EVENT_COMMIT);
    });
}

// Each kind gets one wiring, chosen by the first matching cast, and every kind gets the click
// filter through Watch(control_). A table is also a QAbstractScrollArea, so tables are matched
// before the generic scroll area.
void ControlBinder::Connect() {
    Watch(control_);
    if (auto* table = qobject_cast<QTableWidget*>(control_)) {
        // Mouse input of a table lands on its viewport, so clicks are filtered there and
        // MousePosition maps them to cells.
        Watch(table->viewport());
        QAbstractItemDelegate* current = table->itemDelegate();
        // Reuses a tracking delegate the table already has. Only an exact QStyledItemDelegate is
        // replaced, so a custom delegate is kept and leaves delegate_ null.
        delegate_ = dynamic_cast<EditTrackingDelegate*>(current);
        if (!delegate_ && current && typeid(*current) == typeid(QStyledItemDelegate)) {
            delegate_ = new EditTrackingDelegate(table);
            table->setItemDelegate(delegate_);
        }
        connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            // Only what the operator typed is an edit: a cell colour or any other change made
            // by the program is not. Without a tracking delegate every unblocked change counts.
            if (delegate_ && delegate_->operatorEdits == 0) return;
            const int row = item->row();
            const int column = item->column();
            if (Fire(EVENT_VAL_CHANGED, row, column)) Fire(EVENT_COMMIT, row, column);
        });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control_)) {
        Watch(tabs->tabBar());
        // Seeded with the page at bind time, so the first change reports a real previous page.
        previousTab_ = tabs->currentIndex();
        connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
            // Read before being overwritten: moving from page 0 to page 2 fires with eventData1 =
            // 2 and eventData2 = 0.
            const int previous = previousTab_;
            previousTab_ = index;
            Fire(EVENT_ACTIVE_TAB_CHANGE, index, previous);
        });
        // Runs after the tab widget's own handler, also for changes made with its signals
        // blocked, so the previous page stays known.
        connect(tabs->tabBar(), &QTabBar::currentChanged, this,
                [this](int index) { previousTab_ = index; });
    } else if (auto* plot = qobject_cast<QCustomPlot*>(control_)) {
        (void)plot;  // mouse only: handled in the filter
    } else if (auto* combo = qobject_cast<QComboBox*>(control_)) {
        // Only an editable combo box has a line edit. Its typing marks the text dirty for the
        // focus-out commit in the filter.
        if (QLineEdit* edit = combo->lineEdit()) {
            Watch(edit);
            connect(edit, &QLineEdit::textEdited, this, [this] {
                textDirty_ = true;
                Fire(EVENT_VAL_CHANGED);
            });
        }
        // activated comes only from operator choices, never from setCurrentIndex, and a choice
        // discards any pending typed text.
        connect(combo, &QComboBox::activated, this, [this] {
            textDirty_ = false;
            if (Fire(EVENT_VAL_CHANGED)) Fire(EVENT_COMMIT);
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(control_)) {
        ConnectTextField(edit);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control_)) {
        // Typed digits count only once confirmed, so one change gives one commit.
        spin->setKeyboardTracking(false);
        // Clicks on the typed text go to the inner line edit, so it is watched too.
        if (auto* edit = spin->findChild<QLineEdit*>()) Watch(edit);
        auto changed = [this] {
            if (Fire(EVENT_VAL_CHANGED)) Fire(EVENT_COMMIT);
        };
        // Only QSpinBox and QDoubleSpinBox report value changes; other spin box kinds, such as
        // date edits, get clicks only.
        if (auto* intSpin = qobject_cast<QSpinBox*>(spin))
            connect(intSpin, &QSpinBox::valueChanged, this, changed);
        else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(spin))
            connect(doubleSpin, &QDoubleSpinBox::valueChanged, this, changed);
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control_)) {
        // While the handle is held, each step gives only EVENT_VAL_CHANGED and the release gives
        // the single commit; key and wheel steps commit at once.
        connect(slider, &QAbstractSlider::valueChanged, this, [this, slider] {
            if (Fire(EVENT_VAL_CHANGED) && !slider->isSliderDown()) Fire(EVENT_COMMIT);
        });
        connect(slider, &QAbstractSlider::sliderReleased, this, [this] { Fire(EVENT_COMMIT); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control_)) {
        // clicked is not raised by setChecked, so only operator clicks arrive here; a push button
        // skips EVENT_VAL_CHANGED.
        connect(button, &QAbstractButton::clicked, this, [this, button] {
            if (button->isCheckable() && !Fire(EVENT_VAL_CHANGED)) return;
            Fire(EVENT_COMMIT);
        });
    } else if (auto* area = qobject_cast<QAbstractScrollArea*>(control_)) {
        // Other scroll areas take their mouse input on the viewport.
        Watch(area->viewport());
    }
}

// Tables report the cell under the viewport point, or -1, -1 outside the cells. Tab bars report
// the tab under the point. Every other widget reports the point mapped into panel coordinates, y
// first; without a panel, the widget's own coordinates are used.
void ControlBinder::MousePosition(QObject* watched, const QPoint& pos, int* d1, int* d2) const {
    if (auto* table = qobject_cast<QTableWidget*>(control_)) {
        const QModelIndex index = table->indexAt(pos);  // pos is in viewport coordinates
        *d1 = index.isValid() ? index.row() : -1;
        *d2 = index.isValid() ? index.column() : -1;
        return;
    }
    if (auto* bar = qobject_cast<QTabBar*>(watched)) {
        *d1 = bar->tabAt(pos);
        *d2 = 0;
        return;
    }
    QPoint p = pos;
    if (auto* w = qobject_cast<QWidget*>(watched); w && panel_)
        p = panel_->mapFromGlobal(w->mapToGlobal(pos));
    *d1 = p.y();
    *d2 = p.x();
}

// Shared by every kind. It returns true only for the right button, so a left click still reaches
// the widget's own handling after the callback.
bool ControlBinder::Clicks(QObject* watched, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const bool dbl = event->type() == QEvent::MouseButtonDblClick;
    int d1 = 0, d2 = 0;
    MousePosition(watched, mouse->position().toPoint(), &d1, &d2);
    if (mouse->button() == Qt::RightButton) {
        Fire(dbl ? EVENT_RIGHT_DOUBLE_CLICK : EVENT_RIGHT_CLICK, d1, d2);
        return true;  // a right press must not select, toggle or open anything
    }
    if (mouse->button() == Qt::LeftButton)
        Fire(dbl ? EVENT_LEFT_DOUBLE_CLICK : EVENT_LEFT_CLICK, d1, d2);
    return false;
}

// Ctrl with a left press starts a zoom rectangle, and a plain left press inside the axis rect of a
// plot with cursors grabs the nearest cursor. Mouse moves then drag that cursor, and the left
// release ends the drag with a commit. Other buttons and double clicks are plain clicks.
bool ControlBinder::PlotMouse(QCustomPlot* plot, QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (mouse->button() != Qt::LeftButton) return Clicks(plot, event);
            if (mouse->modifiers() & Qt::ControlModifier) {
                // Switching the mode reconnects the plot's own zoom slot, so connect after it:
                // EVENT_ZOOM must see the new ranges.
                plot->setSelectionRectMode(QCP::srmZoom);
                disconnect(zoomConnection_);
                zoomConnection_ = connect(plot->selectionRect(), &QCPSelectionRect::accepted, this,
                                          [this] { Fire(EVENT_ZOOM); });
                return Clicks(plot, event);
            }
            // A plain press turns the zoom rectangle off, so the drag moves a cursor instead of
            // zooming.
            plot->setSelectionRectMode(QCP::srmNone);
            // The click callback may delete the plot and this binder, so the cursor grab runs only
            // when the binder survives.
            const QPointer<ControlBinder> self(this);
            Clicks(plot, event);
            if (!self) return true;
            // Presses outside the axis rect, or on a plot without cursors, go on to the plot
            // unhandled.
            if (GetGraphCursorCount(plot) > 0 && plot->axisRect()->rect().contains(pos)) {
                draggedCursor_ = NearestGraphCursor(plot, pos);
                MoveGraphCursorToPixel(plot, draggedCursor_, pos);
                Fire(EVENT_VAL_CHANGED);
                return true;
            }
            return false;
        }
        case QEvent::MouseMove:
            // Moves with no drag in progress go to the plot; during a drag, each move repositions
            // the cursor.
            if (draggedCursor_ == 0) return false;
            MoveGraphCursorToPixel(plot, draggedCursor_, pos);
            Fire(EVENT_VAL_CHANGED);
            return true;
        case QEvent::MouseButtonRelease:
            // Only the left release ends a drag; every other release passes through.
            if (draggedCursor_ == 0 || mouse->button() != Qt::LeftButton) return false;
            draggedCursor_ = 0;
            Fire(EVENT_COMMIT);
            return true;
        case QEvent::MouseButtonDblClick:
            return Clicks(plot, event);
        default:
            return false;
    }
}

// Context menu events of every watched object are swallowed. Outside plots, moves and releases
// pass through, since only presses and double clicks count as clicks.
bool ControlBinder::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ContextMenu:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (auto* plot = qobject_cast<QCustomPlot*>(control_); plot && watched == plot)
                return PlotMouse(plot, event);
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)
                return false;
            return Clicks(watched, event);
        case QEvent::KeyPress: {
            // An editable combo box commits its text on Enter; Qt's own handling (which may
            // add the text to the list) is skipped.
            auto* combo = qobject_cast<QComboBox*>(control_);
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (combo && combo->isEditable() && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                textDirty_ = false;
                Fire(EVENT_COMMIT);
                return true;
            }
            return false;
        }
        // Leaving an editable ring with unconfirmed typing commits once. Focus lost to the ring's
        // own popup list does not count, so opening the list does not commit.
        case QEvent::FocusOut: {
            auto* combo = qobject_cast<QComboBox*>(control_);
            if (combo && textDirty_ &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                textDirty_ = false;
                Fire(EVENT_COMMIT);
            }
            return false;
        }
        default:
            return false;
    }
}

// Searches direct children only, so a child control's binder is never taken for this widget's own;
// a null widget gives null.
template <typename Binder>
Binder* BinderOf(QWidget* widget, const char* name) {
    return widget ? widget->findChild<Binder*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

// Deleting the old binder first removes its filters and connections, so a rebound control never
// calls two callbacks; with a null callback, that deletion is the whole effect.
void BindControl(QWidget* panel, QWidget* control, ControlCallback callback, void* callbackData) {
    if (!control) return;
    delete BinderOf<ControlBinder>(control, kControlBinderName);
    if (!callback) return;
    auto* binder = new ControlBinder(panel, control, callback, callbackData);
    binder->Connect();
}

// As with controls, any old panel binder is removed first, and a null callback leaves the panel
// unbound.
void BindPanel(QWidget* panel, PanelCallback callback, void* callbackData) {
    if (!panel) return;
    delete BinderOf<PanelBinder>(panel, kPanelBinderName);
    if (callback) new PanelBinder(panel, callback, callbackData);
}

// Goes straight to the callback and bypasses the binder's own state, such as the dirty-text mark
// and the cursor drag. It returns true even when the callback destroyed the control.
bool FireEvent(QWidget* control, int event, int eventData1, int eventData2) {
    ControlBinder* binder = BinderOf<ControlBinder>(control, kControlBinderName);
    if (!binder) return false;
    binder->Fire(event, eventData1, eventData2);
    return true;
}

// The event goes straight to the panel's callback; an EVENT_CLOSE fired here involves no Qt close
// event.
bool FirePanelEvent(QWidget* panel, int event, int eventData1, int eventData2) {
    PanelBinder* binder = BinderOf<PanelBinder>(panel, kPanelBinderName);
    if (!binder) return false;
    binder->Fire(event, eventData1, eventData2);
    return true;
}
