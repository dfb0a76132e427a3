/*
 * Maps one set of typed setters and getters onto many Qt widget kinds by trying qobject_cast in a
 * fixed order, with the widget's user or "value" property as the last resort. Numeric writes go
 * through SetNumber and numeric reads through GetNumber. The text functions handle the textual
 * kinds themselves and send the rest through the numeric path. Each value write blocks the
 * widget's signals and then calls the watcher registered with WatchControlWrites, so a mirroring
 * view stays in step while the event binder sees nothing.
 */
#include "Controls.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <cmath>
#include <limits>

namespace {

// Gives up to 15 significant digits in 'g' form, so 0.1 reads back as "0.1" rather than a long
// binary expansion, and 1e20 stays in exponent form.
QString NumberText(double value) {
    return QString::number(value, 'g', 15);
}

// Saturates instead of overflowing the int cast: NaN gives 0 and 3e9 gives the int maximum.
// In-range values round half away from zero, so 2.5 gives 3 and -2.5 gives -3.
int ToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::lround(value));
}

// Trims surrounding spaces first. Text that is not a whole number in the C locale, such as "1,5",
// "12abc" or "", gives 0.
double TextToNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);  // QString::toDouble is C-locale
    return ok ? value : 0.0;
}

// A ring counts as valued as soon as any one item carries data; otherwise the item index serves as
// the value.
bool RingHasValues(const QComboBox* ring) {
    for (int i = 0; i < ring->count(); ++i) {
        if (ring->itemData(i).isValid()) return true;
    }
    return false;
}

// Without item data the value is taken as an index, so 5 on a three-item ring gives -1 (no
// choice). With data, the first item whose data equals the value wins, and a value no item carries
// also gives -1.
int RingIndexOfValue(const QComboBox* ring, int value) {
    if (!RingHasValues(ring)) return value >= 0 && value < ring->count() ? value : -1;
    for (int i = 0; i < ring->count(); ++i) {
        if (ring->itemData(i).isValid() && ring->itemData(i).toInt() == value) return i;
    }
    return -1;
}

// The property that carries a generic widget's value, if any.
QMetaProperty ValueProperty(const QWidget* control) {
    // A declared user property takes precedence; the "value" lookup serves widgets that declare
    // none, and an invalid result means the widget has no numeric access.
    const QMetaObject* meta = control->metaObject();
    QMetaProperty user = meta->userProperty();
    if (user.isValid()) return user;
    const int index = meta->indexOfProperty("value");
    return index >= 0 ? meta->property(index) : QMetaProperty();
}

// Writes a number (exact double kept for double spin boxes).
void SetNumber(QWidget* control, double value) {
    // The blocker covers the whole cascade, so the write raises no value signal that the event
    // binder would report as operator input.
    const QSignalBlocker block(control);
    // The first matching cast wins. QDoubleSpinBox and QLCDNumber take the double as it is, the
    // integer kinds round it through ToInt, and the text kinds show it through NumberText.
    if (auto* dspin = qobject_cast<QDoubleSpinBox*>(control)) {
        dspin->setValue(value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(ToInt(value));
    } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
        slider->setValue(ToInt(value));
    } else if (auto* bar = qobject_cast<QProgressBar*>(control)) {
        bar->setValue(ToInt(value));
    } else if (auto* lcd = qobject_cast<QLCDNumber*>(control)) {
        lcd->display(value);
    } else if (auto* ring = qobject_cast<QComboBox*>(control)) {
        // An editable ring shows the number as text. A fixed ring picks the item for the rounded
        // value, or clears the choice to -1 when none matches.
        if (ring->isEditable()) {
            ring->setEditText(NumberText(value));
        } else {
            ring->setCurrentIndex(RingIndexOfValue(ring, ToInt(value)));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Any nonzero value, NaN included, checks the button.
        button->setChecked(value != 0.0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(NumberText(value));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(NumberText(value));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(NumberText(value));
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->setPlainText(NumberText(value));
    } else if (QMetaProperty property = ValueProperty(control); property.isValid()) {
        // Qt tries to convert the double to the property's type; a widget with no usable property
        // is left unchanged.
        property.write(control, value);
    }
}

// Mirrors SetNumber kind by kind in the same order, so a value written through one reads back
// through the other. A checked button reads 1, and a widget of no known kind reads 0.
double GetNumber(const QWidget* control) {
    if (auto* dspin = qobject_cast<const QDoubleSpinBox*>(control)) return dspin->value();
    if (auto* spin = qobject_cast<const QSpinBox*>(control)) return spin->value();
    if (auto* slider = qobject_cast<const QAbstractSlider*>(control)) return slider->value();
    if (auto* bar = qobject_cast<const QProgressBar*>(control)) return bar->value();
    if (auto* lcd = qobject_cast<const QLCDNumber*>(control)) return lcd->value();
    if (auto* ring = qobject_cast<const QComboBox*>(control)) {
        if (ring->isEditable()) return TextToNumber(ring->currentText());
        // A fixed ring with nothing chosen reads 0. Otherwise it reads the chosen item's data as
        // an int, or its index when no item carries data.
        const int index = ring->currentIndex();
        if (index < 0) return 0;
        return RingHasValues(ring) ? ring->itemData(index).toInt() : index;
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->isChecked();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return TextToNumber(edit->text());
    if (auto* label = qobject_cast<const QLabel*>(control)) return TextToNumber(label->text());
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return TextToNumber(plain->toPlainText());
    if (auto* text = qobject_cast<const QTextEdit*>(control))
        return TextToNumber(text->toPlainText());
    if (QMetaProperty property = ValueProperty(control); property.isValid())
        return property.read(control).toDouble();
    return 0.0;
}

// Process-wide map from control address to its write watcher, created on first use. Entries leave
// when the watcher is cleared or the control is destroyed.
QHash<const QObject*, std::function<void()>>& WriteWatchers() {
    static QHash<const QObject*, std::function<void()>> watchers;
    return watchers;
}

// Returns at once when no watcher exists at all, so writes stay cheap in the common case;
// otherwise looks the control up by address.
void TellWriteWatcher(const QWidget* control) {
    const QHash<const QObject*, std::function<void()>>& watchers = WriteWatchers();
    if (watchers.isEmpty()) return;
    const auto it = watchers.constFind(control);
    if (it == watchers.constEnd()) return;
    const std::function<void()> onWrite = it.value();  // it may replace itself
    onWrite();
}

// Returns null for a null table or for a position outside the current row and column counts, so
// writes never grow the table. Inside it, an empty cell gets a new item handed to the table.
QTableWidgetItem* CellForWrite(QTableWidget* table, int row, int column) {
    if (!table || row < 0 || column < 0 || row >= table->rowCount() ||
        column >= table->columnCount())
        return nullptr;
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

}  // namespace

// The destroyed connection is made only when the control has no entry yet, so replacing a watcher
// adds no second connection. An empty onWrite only erases the entry.
void WatchControlWrites(QWidget* control, std::function<void()> onWrite) {
    if (!control) return;
    QHash<const QObject*, std::function<void()>>& watchers = WriteWatchers();
    if (!onWrite) {
        watchers.remove(control);
        return;
    }
    if (!watchers.contains(control)) {
        // A deleted control's address may come back as another widget's.
        QObject::connect(control, &QObject::destroyed,
                         [control] { WriteWatchers().remove(control); });
    }
    watchers.insert(control, std::move(onWrite));
}

// Both numeric overloads share SetNumber, so an int reaches the widget as a double and is rounded
// back through ToInt where the widget is integral.
void SetCtrlVal(QWidget* control, int value) {
    if (!control) return;
    SetNumber(control, value);
    TellWriteWatcher(control);
}

void SetCtrlVal(QWidget* control, double value) {
    if (!control) return;
    SetNumber(control, value);
    TellWriteWatcher(control);
}

// Text goes straight into the textual kinds under a signal blocker that is still active while the
// watcher runs.
void SetCtrlVal(QWidget* control, const QString& text) {
    if (!control) return;
    const QSignalBlocker block(control);
    if (auto* ring = qobject_cast<QComboBox*>(control)) {
        if (ring->isEditable()) {
            // Clearing the index first means GetCtrlIndex then reports -1 rather than an item
            // whose text no longer shows.
            ring->setCurrentIndex(-1);
            ring->setEditText(text);
        } else {
            // A fixed ring chooses the first item whose text matches exactly, case included; no
            // match clears the choice to -1.
            ring->setCurrentIndex(ring->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        rich->setPlainText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control);
               button && !button->isCheckable()) {
        button->setText(text);
    } else {
        // Checkable buttons and all non-text kinds get the text parsed as a C-locale number, so
        // "1" checks a check box and "abc" writes 0 to a spin box.
        SetNumber(control, TextToNumber(text));
    }
    TellWriteWatcher(control);
}

// A null control reads 0. The value is rounded and saturated through ToInt, so a double spin box
// at 2.5 reads 3.
int GetCtrlValInt(const QWidget* control) {
    return control ? ToInt(GetNumber(control)) : 0;
}

double GetCtrlValDouble(const QWidget* control) {
    return control ? GetNumber(control) : 0.0;
}

// Textual kinds return their shown text. Anything without a text of its own formats its number, so
// a checked box reads "1".
QString GetCtrlValText(const QWidget* control) {
    if (!control) return {};
    if (auto* ring = qobject_cast<const QComboBox*>(control)) return ring->currentText();
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->toPlainText();
    // A spin box returns its displayed text, prefix and suffix included, not a reformatted number.
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(control)) return spin->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control);
        button && !button->isCheckable())
        return button->text();
    return NumberText(GetNumber(control));
}

// An index outside 0..count-1 gives -1 and clears the choice. A widget that is not a combo box is
// left as it is, and its watcher is not called.
void SetCtrlIndex(QWidget* ring, int index) {
    auto* combo = qobject_cast<QComboBox*>(ring);
    if (!combo) return;
    {
        const QSignalBlocker block(combo);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
    TellWriteWatcher(combo);
}

int GetCtrlIndex(const QWidget* ring) {
    auto* combo = qobject_cast<const QComboBox*>(ring);
    return combo ? combo->currentIndex() : -1;
}

// Integers are written as plain decimal digits and doubles through NumberText; both end up as the
// cell's text.
void SetTableCellVal(QTableWidget* table, int row, int column, int value) {
    SetTableCellVal(table, row, column, QString::number(value));
}

void SetTableCellVal(QTableWidget* table, int row, int column, double value) {
    SetTableCellVal(table, row, column, NumberText(value));
}

void SetTableCellVal(QTableWidget* table, int row, int column, const QString& text) {
    if (!table) return;
    // Blocks the table's signals so the binder's itemChanged handler never sees a program write.
    const QSignalBlocker block(table);
    if (QTableWidgetItem* item = CellForWrite(table, row, column)) item->setText(text);
}

// Reads parse the cell text, so a missing cell, an empty one or one with non-numeric text reads 0.
int GetTableCellValInt(const QTableWidget* table, int row, int column) {
    return ToInt(GetTableCellValDouble(table, row, column));
}

double GetTableCellValDouble(const QTableWidget* table, int row, int column) {
    return TextToNumber(GetTableCellValText(table, row, column));
}

QString GetTableCellValText(const QTableWidget* table, int row, int column) {
    if (!table) return {};
    // A position outside the table also yields no item and so reads as an empty text.
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

void SetActiveTabPage(QTabWidget* tabs, int index) {
    if (!tabs) return;
    // Only the tab widget's own signals are blocked; its tab bar still signals, which keeps the
    // binder's record of the previous page current.
    const QSignalBlocker block(tabs);
    tabs->setCurrentIndex(index);
}

int GetActiveTabPage(const QTabWidget* tabs) {
    return tabs ? tabs->currentIndex() : -1;
}

void SetCtrlDimmed(QWidget* control, bool dimmed) {
    if (control) control->setEnabled(!dimmed);
}

// A null control reads as not dimmed. isEnabled is also false when an ancestor is disabled, so a
// control inside a disabled panel reads as dimmed.
bool IsCtrlDimmed(const QWidget* control) {
    return control && !control->isEnabled();
}

void SetCtrlVisible(QWidget* control, bool visible) {
    if (control) control->setVisible(visible);
}

void NameControl(QWidget* control, const QString& objectName, const QString& accessibleName) {
    if (!control) return;
    control->setObjectName(objectName);
    // An empty accessible name falls back to the object name, so every named control gets some
    // accessible name.
    control->setAccessibleName(accessibleName.isEmpty() ? objectName : accessibleName);
}

// With a root, the root itself is checked first and then all of its descendants. Without one, each
// top-level window is searched in turn, and the first match wins.
QWidget* FindControl(QWidget* root, const QString& objectName) {
    if (root) {
        if (root->objectName() == objectName) return root;
        return root->findChild<QWidget*>(objectName);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (QWidget* found = FindControl(top, objectName)) return found;
    }
    return nullptr;
}
