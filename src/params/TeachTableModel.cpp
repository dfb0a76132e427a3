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

bool InTable(const QModelIndex& index) {
    return index.isValid() && index.row() >= 0 && index.row() < static_cast<int>(kTeachRows) &&
           index.column() >= 0 && index.column() < static_cast<int>(kTeachValuesPerRow);
}

// The items of the teach table follow the model's cells from..to. Backgrounds and tips are no
// edits: the table's change signal must not run.
void WriteCells(const TeachTableModel& model, const QModelIndex& from, const QModelIndex& to) {
    QTableWidget* table = g_ui.teachTable;
    if (!table) return;
    const QSignalBlocker block(table);
    for (int r = from.row(); r <= to.row() && r < table->rowCount(); ++r) {
        for (int c = from.column(); c <= to.column(); ++c) {
            QTableWidgetItem* item = table->item(r, c);
            if (!item) continue;
            const QModelIndex index = model.index(r, c);
            const QVariant colour = model.data(index, Qt::BackgroundRole);
            const QBrush brush = colour.isValid() ? QBrush(colour.value<QColor>()) : QBrush();
            const QString tip = model.data(index, Qt::ToolTipRole).toString();
            if (item->background() != brush) item->setBackground(brush);
            if (item->toolTip() != tip) item->setToolTip(tip);
        }
    }
}

}  // namespace

TeachTableModel::TeachTableModel(ParameterModel& parameters, QObject* parent)
    : QAbstractTableModel(parent), parameters_(parameters) {
    ParameterModel::Listener listener;
    listener.cellChanged = [this](std::size_t row, std::size_t rowWord) {
        if (rowWord < kRwValue0 || rowWord >= kRwValue0 + kTeachValuesPerRow) return;
        const QModelIndex cell =
            index(static_cast<int>(row), static_cast<int>(rowWord - kRwValue0));
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    };
    listening_ = parameters_.Listen(std::move(listener));
}

TeachTableModel::~TeachTableModel() {
    parameters_.StopListening(listening_);
}

int TeachTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kTeachRows);
}

int TeachTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kTeachValuesPerRow);
}

QVariant TeachTableModel::data(const QModelIndex& index, int role) const {
    if (!InTable(index)) return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return static_cast<int>(
                parameters_.Cell(row, kRwValue0 + static_cast<std::size_t>(index.column())));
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
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
}

bool TeachTableModel::Marked(int row) const {
    return row >= 0 && row < static_cast<int>(kTeachRows) && marked_[static_cast<std::size_t>(row)];
}

TeachTableModel& ShownTeachTable() {
    // Lives as long as the program: the teach table's items follow it to the end.
    static TeachTableModel* model = [] {
        auto* m = new TeachTableModel(ShownParameters());
        QObject::connect(
            m, &QAbstractItemModel::dataChanged, m,
            [m](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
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
