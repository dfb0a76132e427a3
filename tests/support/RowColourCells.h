#pragma once
// Reading back the row colours the panels show: a teach row's colour stands in four cells
// (teach table, table attributes, GROUP table, HOLD table), and a test expects all four alike.

#include <QTableWidget>
#include <array>
#include <cstdint>

#include "PanelControls.h"
#include "Panels.h"

// The background colour of one table cell as 0xRRGGBB; the cell must exist.
inline std::uint32_t CellColour(QTableWidget* table, int row, int column) {
    return RgbFromColor(table->item(row, column)->background().color());
}

// The colours of teach row r in its four cells: teach, attributes, GROUP, HOLD (whose row 0 is
// HOLD FAIL, so teach row r is its row r + 1).
inline std::array<std::uint32_t, 4> RowCells(int r) {
    return {CellColour(g_ui.teachTable, r, kTeachColorColumn), CellColour(g_ui.attr.table, r, 1),
            CellColour(g_ui.groupHold.groupTable, r, 1),
            CellColour(g_ui.groupHold.holdTable, r + 1, 1)};
}

// The same colour in all four cells.
inline std::array<std::uint32_t, 4> Four(std::uint32_t c) {
    return {c, c, c, c};
}
