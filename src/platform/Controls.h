#pragma once
// Typed access to control values, dimming, visibility and names. Every setter here blocks the
// control's signals while it writes, so a programmatic change never raises an event.
//
// Kinds and values:
// - spin boxes, sliders, progress bars, LCD numbers: the number;
// - rings (QComboBox): the value of the chosen item, kept in its item data (Qt::UserRole);
//   a ring whose items carry no data uses the item index as the value. Text reads and
//   writes the shown text (for an editable combo box, the typed text);
// - text fields, labels, text boxes: the text; numbers are written and read in the C locale;
// - check boxes, radio buttons, toggle buttons and LEDs (a checkable button): 1 on, 0 off;
// - any other widget with a user property or a "value" property: that property.
// Reading a number from a text that is not one gives 0.

#include <QString>
#include <functional>

class QWidget;
class QTableWidget;
class QTabWidget;

void SetCtrlVal(QWidget* control, int value);
void SetCtrlVal(QWidget* control, double value);
void SetCtrlVal(QWidget* control, const QString& text);
inline void SetCtrlVal(QWidget* control, const char* text) {
    SetCtrlVal(control, QString::fromUtf8(text));
}

int GetCtrlValInt(const QWidget* control);
double GetCtrlValDouble(const QWidget* control);
QString GetCtrlValText(const QWidget* control);

// Calls onWrite after each write of control's value through SetCtrlVal or SetCtrlIndex, whose
// quiet writes raise no signal: a view that mirrors the control learns of them too. One
// watcher per control; a second call replaces the first, an empty onWrite removes it.
void WatchControlWrites(QWidget* control, std::function<void()> onWrite);

// Ring item index (0-based) regardless of the item values; -1 for none.
void SetCtrlIndex(QWidget* ring, int index);
int GetCtrlIndex(const QWidget* ring);

// Table cells (0-based row and column); a missing item is created on write and reads as
// "" / 0.
void SetTableCellVal(QTableWidget* table, int row, int column, int value);
void SetTableCellVal(QTableWidget* table, int row, int column, double value);
void SetTableCellVal(QTableWidget* table, int row, int column, const QString& text);
int GetTableCellValInt(const QTableWidget* table, int row, int column);
double GetTableCellValDouble(const QTableWidget* table, int row, int column);
QString GetTableCellValText(const QTableWidget* table, int row, int column);

// Active page of a tab widget; setting it raises no EVENT_ACTIVE_TAB_CHANGE.
void SetActiveTabPage(QTabWidget* tabs, int index);
int GetActiveTabPage(const QTabWidget* tabs);

// A dimmed control is shown but takes no input.
void SetCtrlDimmed(QWidget* control, bool dimmed);
bool IsCtrlDimmed(const QWidget* control);
void SetCtrlVisible(QWidget* control, bool visible);

// Gives a control its object name (panel and role, e.g. "MAINP.SEND") and its accessible
// name (its caption, or its role where it has none).
void NameControl(QWidget* control, const QString& objectName, const QString& accessibleName);

// Finds a control by object name inside root (root itself included); with a null root,
// inside every top-level window. Null when there is none.
QWidget* FindControl(QWidget* root, const QString& objectName);
