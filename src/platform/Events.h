#pragma once
// Event binding: connects widgets to the program's control and panel callbacks. Qt signals and
// mouse input of a bound widget become the event codes below, delivered to the callback with the
// panel, the control, the callback data and two event data values.
//
// Contract per kind of control (every event goes to the control's callback):
// - every bound control: left/right click and double click (EVENT_LEFT_CLICK,
//   EVENT_LEFT_DOUBLE_CLICK, EVENT_RIGHT_CLICK, EVENT_RIGHT_DOUBLE_CLICK) with the mouse
//   position relative to the panel (eventData1 = y, eventData2 = x). A right click never
//   opens Qt's own context menu: the callback decides what it shows.
// - push buttons: EVENT_COMMIT on a click.
// - check boxes, radio buttons, toggle buttons: EVENT_VAL_CHANGED then EVENT_COMMIT.
// - rings (QComboBox, not editable): EVENT_VAL_CHANGED then EVENT_COMMIT on each choice the
//   operator makes in the list or with the keys.
// - text fields (QLineEdit) and editable combo boxes: EVENT_VAL_CHANGED for every edit,
//   EVENT_COMMIT on Enter and on leaving the field after an edit (once per edit), and for a
//   combo box also on choosing an entry of its list.
// - numeric fields (QSpinBox, QDoubleSpinBox): EVENT_VAL_CHANGED then EVENT_COMMIT once for
//   every change of the value by arrows, wheel, or typing confirmed with Enter or by leaving
//   the field.
// - sliders: EVENT_VAL_CHANGED for every change, EVENT_COMMIT when the operator lets go (or
//   at once for a key or wheel step).
// - tables (QTableWidget): EVENT_VAL_CHANGED then EVENT_COMMIT for an operator edit of a cell,
//   clicks and double clicks, all with eventData1 = row and eventData2 = column (0-based,
//   -1 outside the cells).
// - tab widgets: EVENT_ACTIVE_TAB_CHANGE with eventData1 = the new page index and
//   eventData2 = the previous one; clicks on the tab bar with eventData1 = the tab under the
//   mouse (-1 for none).
// - QCustomPlot graphs: clicks; Ctrl + left drag zooms into the dragged rectangle and then
//   raises EVENT_ZOOM; a left press or drag in a graph with cursors (GraphCursors.h) moves
//   the nearest cursor with EVENT_VAL_CHANGED for every move and EVENT_COMMIT on release.
// Panels (BindPanel): EVENT_CLOSE when the window is asked to close (the window stays open:
// the callback decides, for example by hiding it), EVENT_PANEL_SIZE on every resize of the
// visible panel, and clicks that reach the panel itself.
//
// Programmatic changes made through the Controls.h functions never raise events. Write the
// values of bound controls through them: a direct Qt setter may look like operator input.

#include <QStyledItemDelegate>

class QWidget;

inline constexpr int EVENT_NONE = 0;
inline constexpr int EVENT_COMMIT = 1;
inline constexpr int EVENT_VAL_CHANGED = 2;
inline constexpr int EVENT_LEFT_CLICK = 3;
inline constexpr int EVENT_LEFT_DOUBLE_CLICK = 4;
inline constexpr int EVENT_RIGHT_CLICK = 5;
inline constexpr int EVENT_RIGHT_DOUBLE_CLICK = 6;
inline constexpr int EVENT_KEYPRESS = 7;
inline constexpr int EVENT_GOT_FOCUS = 8;
inline constexpr int EVENT_LOST_FOCUS = 9;
inline constexpr int EVENT_CLOSE = 11;
inline constexpr int EVENT_PANEL_SIZE = 12;
inline constexpr int EVENT_PANEL_MOVE = 13;
inline constexpr int EVENT_DISCARD = 16;
inline constexpr int EVENT_ACTIVE_TAB_CHANGE = 31;
inline constexpr int EVENT_ZOOM = 40;

using ControlCallback = int (*)(QWidget* panel, QWidget* control, int event, void* callbackData,
                                int eventData1, int eventData2);
using PanelCallback = int (*)(QWidget* panel, int event, void* callbackData, int eventData1,
                              int eventData2);

// Binds control (a widget inside panel) to callback. Binding again replaces the callback;
// a null callback removes the binding. Convert a field into a password field or history
// combo box before binding it.
void BindControl(QWidget* panel, QWidget* control, ControlCallback callback,
                 void* callbackData = nullptr);

// Binds the panel's own events (close, size, clicks on the panel) to callback.
void BindPanel(QWidget* panel, PanelCallback callback, void* callbackData = nullptr);

// Calls the callback bound to control exactly as the binder would for that event, so tests
// drive the same path as operator input. Returns false when control is not bound.
bool FireEvent(QWidget* control, int event, int eventData1 = 0, int eventData2 = 0);

// The same for a panel's callback.
bool FirePanelEvent(QWidget* panel, int event, int eventData1 = 0, int eventData2 = 0);

// Tells table edits made by the operator (through the cell editor) from changes the program
// makes. The binder installs one on a bound table with the plain delegate; a table with an
// editor of its own derives that delegate from this class, or every change of a cell (its
// colour too) would count as an operator edit.
class EditTrackingDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        ++operatorEdits;
        QStyledItemDelegate::setModelData(editor, model, index);
        --operatorEdits;
    }
    mutable int operatorEdits = 0;
};
