#include "ParameterView.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <vector>

#include "Controls.h"
#include "Panels.h"

namespace {

constexpr const char* kMirrorProperty = "kolvexParameterMirror";

ParameterModel& Model() {
    static ParameterModel model;
    return model;
}

// The control the binding was made for; a new set of panels is bound anew.
const QWidget* g_boundTo = nullptr;

// The control whose own change signal (the operator's hand) is being taken into the model, and
// its word, while it is; null while a change comes from the program.
const QWidget* g_operatorSource = nullptr;
std::size_t g_operatorWord = 0;

std::uint16_t Word(const QWidget* control) {
    return static_cast<std::uint16_t>(GetCtrlValInt(control));
}

std::uint16_t Cell(const QTableWidget* table, int row, int column) {
    return static_cast<std::uint16_t>(GetTableCellValInt(table, row, column));
}

// Every control that shows the word: POWER has the slider and the number beside it.
std::vector<QWidget*> ViewsOf(std::size_t word) {
    if (word == kPwHoldFail) return {};  // a table cell, bound with its table
    std::vector<QWidget*> views{GeneralWordControls()[word]};
    if (word == kPwPower) views.push_back(g_ui.param.powerValue);
    return views;
}

void MirrorWord(std::size_t word) {
    const std::uint16_t value = word == kPwHoldFail ? Cell(g_ui.groupHold.holdTable, 0, 0)
                                                    : Word(GeneralWordControls()[word]);
    Model().ShowWord(word, value);
}

// A control's value, written into the model: by the operator when it is the control's own
// change signal, so that the word's other controls follow as the operator's hand would move them.
void TakeFromControl(QWidget* control, std::size_t word, bool byOperator) {
    const QWidget* outerSource = g_operatorSource;
    const std::size_t outerWord = g_operatorWord;
    g_operatorSource = byOperator ? control : nullptr;
    g_operatorWord = word;
    Model().ShowWord(word, Word(control));
    g_operatorSource = outerSource;
    g_operatorWord = outerWord;
}

// The word's other controls follow the model. After an operator's edit they move with their
// signals on, so whatever is bound to them runs as on a move of their own; after a change by the
// program they are written quietly, as the program writes every control.
void ShowInViews(std::size_t word) {
    const int value = Model().Word(word);
    const QWidget* source = word == g_operatorWord ? g_operatorSource : nullptr;
    for (QWidget* view : ViewsOf(word)) {
        if (!view || view == source || GetCtrlValInt(view) == value) continue;
        if (auto* ring = qobject_cast<QComboBox*>(view)) {
            // A ring shows only values it has an item for.
            if (ring->findData(value) < 0) continue;
        }
        if (!source) {
            SetCtrlVal(view, value);
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(view)) {
            slider->setValue(value);
        } else if (auto* spin = qobject_cast<QSpinBox*>(view)) {
            spin->setValue(value);
        } else if (auto* ring = qobject_cast<QComboBox*>(view)) {
            ring->setCurrentIndex(ring->findData(value));
        } else if (auto* button = qobject_cast<QAbstractButton*>(view)) {
            button->setChecked(value != 0);
        }
    }
}

void MirrorCell(const QTableWidget* table, int row, int column) {
    if (row < 0 || column < 0) return;
    const GroupHoldPageUi& g = g_ui.groupHold;
    const auto r = static_cast<std::size_t>(row);
    if (table == g_ui.teachTable) {
        if (r < kTeachRows && column < static_cast<int>(kTeachValuesPerRow))
            Model().ShowCell(r, kRwValue0 + static_cast<std::size_t>(column),
                             Cell(table, row, column));
    } else if (table == g.groupTable) {
        if (r < kTeachRows && column == 0) Model().ShowCell(r, kRwGroup, Cell(table, row, 0));
    } else if (table == g.holdTable && column == 0) {
        if (row == 0)
            MirrorWord(kPwHoldFail);
        else if (r - 1 < kTeachRows)
            Model().ShowCell(r - 1, kRwHold, Cell(table, row, 0));
    }
}

// Once per control: its own change signal (the operator's edits; the mirror must be bound
// before the pages' callbacks so that it hears first) and the quiet writes.
void MirrorControl(QWidget* control, std::size_t word) {
    if (!control || control->property(kMirrorProperty).toBool()) return;
    control->setProperty(kMirrorProperty, true);
    const auto byOperator = [control, word] { TakeFromControl(control, word, true); };
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        QObject::connect(spin, &QSpinBox::valueChanged, spin, byOperator);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, byOperator);
    else if (auto* ring = qobject_cast<QComboBox*>(control))
        QObject::connect(ring, &QComboBox::currentIndexChanged, ring, byOperator);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::toggled, button, byOperator);
    WatchControlWrites(control, [control, word] { TakeFromControl(control, word, false); });
}

// A table's cells change through its item model, whose signals stay on while the table's own
// are blocked: every write of a cell text reaches the mirror, colours do not. The model tells the
// table's own item signal first, so an operator's edit is also taken from that signal, where the
// mirror is the first to hear as long as it was bound before the pages' callbacks.
void MirrorTable(QTableWidget* table) {
    if (!table || table->property(kMirrorProperty).toBool()) return;
    table->setProperty(kMirrorProperty, true);
    QObject::connect(table, &QTableWidget::itemChanged, table, [table](QTableWidgetItem* item) {
        MirrorCell(table, item->row(), item->column());
    });
    QObject::connect(
        table->model(), &QAbstractItemModel::dataChanged, table,
        [table](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) &&
                !roles.contains(Qt::EditRole))
                return;
            for (int r = from.row(); r <= to.row(); ++r) {
                for (int c = from.column(); c <= to.column(); ++c)
                    MirrorCell(table, r, c);
            }
        });
}

void Bind() {
    g_boundTo = g_ui.param.power;
    if (!g_boundTo) return;
    QObject::connect(g_ui.param.power, &QObject::destroyed, [] { g_boundTo = nullptr; });
    static const int listening = Model().Listen({&ShowInViews, {}, {}, {}});
    (void)listening;
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        for (QWidget* view : ViewsOf(w))
            MirrorControl(view, w);
    }
    const GroupHoldPageUi& g = g_ui.groupHold;
    for (QTableWidget* table : {g_ui.teachTable, g.groupTable, g.holdTable})
        MirrorTable(table);
    // What the new controls show now.
    for (std::size_t w = 0; w < kGeneralWords; ++w)
        MirrorWord(w);
    for (int n = 0; n < static_cast<int>(kTeachRows); ++n) {
        MirrorCell(g.groupTable, n, 0);
        MirrorCell(g.holdTable, n + 1, 0);
        for (int c = 0; c < static_cast<int>(kTeachValuesPerRow); ++c)
            MirrorCell(g_ui.teachTable, n, c);
    }
}

}  // namespace

std::array<QWidget*, kGeneralWords> GeneralWordControls() {
    const ParameterPageUi& p = g_ui.param;
    const GroupHoldPageUi& g = g_ui.groupHold;
    return {p.power,    p.powerMode,  p.average, p.evalMode, nullptr,    p.intlim,
            p.maxVecNo, p.digOutmode, p.trigger, p.exteach,  p.calcMode, p.dynWinLo,
            p.dynWinHi, g.colorGroup, p.ledMode, p.gain,     p.integral};
}

ParameterModel& ShownParameters() {
    if (!g_boundTo || g_boundTo != g_ui.param.power) Bind();
    return Model();
}

void TakeShownParameters(ParameterBlock& block) {
    const ParameterBlock& shown = ShownParameters().Block();
    for (std::size_t w = 0; w < kGeneralWords; ++w)
        block.general[w] = shown.general[w];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < kRowWords; ++w) {
            if (w != kRwReserved) block.row(r, w) = shown.row(r, w);
        }
    }
}

void ShowPower(std::uint16_t power) {
    ParameterModel& model = ShownParameters();
    model.ShowWord(kPwPower, power);
    ShowInViews(kPwPower);  // also when the model held it already but a control did not
}
