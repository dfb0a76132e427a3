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

std::uint16_t Word(const QWidget* control) {
    return static_cast<std::uint16_t>(GetCtrlValInt(control));
}

std::uint16_t Cell(const QTableWidget* table, int row, int column) {
    return static_cast<std::uint16_t>(GetTableCellValInt(table, row, column));
}

void MirrorWord(std::size_t word) {
    const std::uint16_t value = word == kPwHoldFail ? Cell(g_ui.groupHold.holdTable, 0, 0)
                                                    : Word(GeneralWordControls()[word]);
    Model().ShowWord(word, value);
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
    const auto mirror = [word] { MirrorWord(word); };
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        QObject::connect(spin, &QSpinBox::valueChanged, spin, mirror);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        QObject::connect(slider, &QAbstractSlider::valueChanged, slider, mirror);
    else if (auto* ring = qobject_cast<QComboBox*>(control))
        QObject::connect(ring, &QComboBox::currentIndexChanged, ring, mirror);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QObject::connect(button, &QAbstractButton::toggled, button, mirror);
    WatchControlWrites(control, mirror);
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
    const std::array<QWidget*, kGeneralWords> controls = GeneralWordControls();
    for (std::size_t w = 0; w < kGeneralWords; ++w)
        MirrorControl(controls[w], w);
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
