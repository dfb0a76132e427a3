#pragma once
// The teach table as a Qt model over the window's parameter model: per row the five teach
// values and the row's colour cell, and as roles the backgrounds and tips of those cells. The
// colour cell shows the row's colour (the table attributes' indicator colour). A value cell's
// background comes from two layers that never reset each other: where the cell rests (light grey in
// rows 3..63, the table's own background in rows 0..2) and whether its row overlaps another (the
// marking shows over the resting colour and gives way to it when it ends). The teach table's
// items show what the window's model holds; no other code colours its cells.

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "ParameterModel.h"

class TeachTableModel : public QAbstractTableModel {
  public:
    // The background of the value cells of a row that overlaps another.
    static constexpr std::uint32_t kOverlapCell = 0xFFC870;

    explicit TeachTableModel(ParameterModel& parameters, QObject* parent = nullptr);
    ~TeachTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // Value cells: DisplayRole and EditRole the teach value; BackgroundRole a QColor, or nothing
    // where the cell rests on the table's own background; ToolTipRole the rows the cell's row
    // overlaps. The colour cell: BackgroundRole the row's colour once it has one, nothing else.
    QVariant data(const QModelIndex& index, int role) const override;

    // The rows marked as overlapping and each row's tip (empty: none). Announces the
    // backgrounds and tips of every value cell, so a view shows each cell as the layers say,
    // whatever it showed before.
    void MarkOverlaps(const std::array<bool, kTeachRows>& marked,
                      const std::array<QString, kTeachRows>& tips);
    bool Marked(int row) const;

    // The colour of a row's colour cell as 0xRRGGBB, announced for that one cell. Until a row
    // is given one it has none here and its cell keeps the colour the panel was built with. A
    // row out of range changes nothing.
    void SetRowColour(int row, std::uint32_t rgb);
    std::optional<std::uint32_t> RowColour(int row) const;

  private:
    ParameterModel& parameters_;
    int listening_ = 0;
    std::array<bool, kTeachRows> marked_{};
    std::array<QString, kTeachRows> tips_;
    std::array<std::optional<std::uint32_t>, kTeachRows> rowColours_{};
};

// The window's teach table model, over ShownParameters(). Every announced change of a
// background or tip is written into the teach table's items (g_ui.teachTable) at once.
TeachTableModel& ShownTeachTable();

// Writes every cell's background and every value cell's tip into the teach table's items: at
// start-up and for panels built anew.
void ShowTeachTableColours();
