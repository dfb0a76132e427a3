/*
 * Keeps the teach table's items in step with a Qt model over the window's parameter model. The
 * model reads each value cell from the parameter model's row words and holds its own overlap
 * marks, tips and row colours. The parameter model's cell listener turns a changed teach value
 * into dataChanged for that one cell. ShownTeachTable connects dataChanged to WriteCells, which
 * copies backgrounds and tips into the QTableWidget items, so MarkOverlaps, SetRowColour and
 * ShowTeachTableColours all reach the items by that one path.
 */
#include "TeachTableModel.h"

#include <QBrush>
#include <QColor>
#include <QSignalBlocker>
#include <QTableWidget>

#include "PanelControls.h"
#include "Panels.h"
#include "ParameterView.h"
#include "TeachPage.h"

namespace {

// A cell is in the table when its row is below kTeachRows and its column is at most
// kTeachColorColumn, the last column; data answers nothing for any other index.
bool InTable(const QModelIndex& index) {
    return index.isValid() && index.row() >= 0 && index.row() < static_cast<int>(kTeachRows) &&
           index.column() >= 0 && index.column() <= kTeachColorColumn;
}

// The items of the teach table follow the model's cells from..to. Backgrounds and tips are no
// edits: the table's change signal must not run.
void WriteCells(const TeachTableModel& model, const QModelIndex& from, const QModelIndex& to) {
    QTableWidget* table = g_ui.teachTable;
    if (!table) return;
    // The blocker lifts when the function returns, on every path.
    const QSignalBlocker block(table);
    // Rows stop at the widget's own row count, so a table with fewer rows than the model is
    // written only as far as it reaches; a missing item is skipped.
    for (int r = from.row(); r <= to.row() && r < table->rowCount(); ++r) {
        for (int c = from.column(); c <= to.column(); ++c) {
            QTableWidgetItem* item = table->item(r, c);
            if (!item) continue;
            const QModelIndex index = model.index(r, c);
            const QVariant colour = model.data(index, Qt::BackgroundRole);
            // A colour cell no row colour was given for keeps the colour it was built with.
            if (c == kTeachColorColumn && !colour.isValid()) continue;
            // A value cell with no colour gets a default QBrush, which clears an earlier marking
            // or grey, so the item always shows what data gives.
            const QBrush brush = colour.isValid() ? QBrush(colour.value<QColor>()) : QBrush();
            // Writing only on a difference spares repaints when a whole-table announcement leaves
            // most cells as they were.
            if (item->background() != brush) item->setBackground(brush);
            if (c == kTeachColorColumn) continue;  // a colour and nothing else
            const QString tip = model.data(index, Qt::ToolTipRole).toString();
            if (item->toolTip() != tip) item->setToolTip(tip);
        }
    }
}

}  // namespace

TeachTableModel::TeachTableModel(ParameterModel& parameters, QObject* parent)
    : QAbstractTableModel(parent), parameters_(parameters) {
    ParameterModel::Listener listener;
    // Only the five teach value words of a row reach the view; a change to a row's group, hold or
    // reserved words is dropped. For example, rowWord kRwValue0 + 2 in row 7 announces cell (7,
    // 2).
    listener.cellChanged = [this](std::size_t row, std::size_t rowWord) {
        if (rowWord < kRwValue0 || rowWord >= kRwValue0 + kTeachValuesPerRow) return;
        const QModelIndex cell =
            index(static_cast<int>(row), static_cast<int>(rowWord - kRwValue0));
        // Announced with the value roles only, so the connection in ShownTeachTable does not
        // rewrite the items for it.
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    };
    listening_ = parameters_.Listen(std::move(listener));
}

// Removes the listener whose lambda captures this, so the parameter model does not call into a
// destroyed table model.
TeachTableModel::~TeachTableModel() {
    parameters_.StopListening(listening_);
}

int TeachTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kTeachRows);
}

int TeachTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kTeachColorColumn + 1;
}

QVariant TeachTableModel::data(const QModelIndex& index, int role) const {
    if (!InTable(index)) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The colour column answers only BackgroundRole, and only after SetRowColour has given that
    // row a colour.
    if (index.column() == kTeachColorColumn) {
        const std::optional<std::uint32_t>& colour = rowColours_[row];
        if (role == Qt::BackgroundRole && colour) return ColorFromRgb(*colour);
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return static_cast<int>(
                parameters_.Cell(row, kRwValue0 + static_cast<std::size_t>(index.column())));
        // The overlap mark is tested first, so it covers the grey of rows from kFirstGreyTeachRow,
        // and the grey comes back once the mark is cleared.
        case Qt::BackgroundRole:
            if (marked_[row]) return ColorFromRgb(kOverlapCell);
            if (index.row() >= kFirstGreyTeachRow) return ColorFromRgb(kGreyTeachCell);
            return {};
        case Qt::ToolTipRole:
            return tips_[row];
        default:
            return {};
    }
}

void TeachTableModel::MarkOverlaps(const std::array<bool, kTeachRows>& marked,
                                   const std::array<QString, kTeachRows>& tips) {
    marked_ = marked;
    tips_ = tips;
    // Announces the whole rectangle with both roles, so WriteCells rewrites every cell, including
    // cells whose mark was just cleared.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
}

bool TeachTableModel::Marked(int row) const {
    return row >= 0 && row < static_cast<int>(kTeachRows) && marked_[static_cast<std::size_t>(row)];
}

void TeachTableModel::SetRowColour(int row, std::uint32_t rgb) {
    if (row < 0 || row >= static_cast<int>(kTeachRows)) return;
    rowColours_[static_cast<std::size_t>(row)] = rgb;
    const QModelIndex cell = index(row, kTeachColorColumn);
    emit dataChanged(cell, cell, {Qt::BackgroundRole});
}

std::optional<std::uint32_t> TeachTableModel::RowColour(int row) const {
    if (row < 0 || row >= static_cast<int>(kTeachRows)) return std::nullopt;
    return rowColours_[static_cast<std::size_t>(row)];
}

TeachTableModel& ShownTeachTable() {
    // Lives as long as the program: the teach table's items follow it to the end.
    static TeachTableModel* model = [] {
        auto* m = new TeachTableModel(ShownParameters());
        QObject::connect(
            m, &QAbstractItemModel::dataChanged, m,
            [m](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // An empty role list means every role changed, so it writes too; announcements
                // carrying only DisplayRole and EditRole leave the items alone.
                if (roles.isEmpty() || roles.contains(Qt::BackgroundRole) ||
                    roles.contains(Qt::ToolTipRole))
                    WriteCells(*m, from, to);
            });
        return m;
    }();
    return *model;
}

void ShowTeachTableColours() {
    TeachTableModel& model = ShownTeachTable();
    WriteCells(model, model.index(0, 0),
               model.index(model.rowCount() - 1, model.columnCount() - 1));
}
