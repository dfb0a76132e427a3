#pragma once
// Page 3 of the main tab control: the teach table and the teach commands. The teach table
// itself is g_ui.teachTable.

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// Columns of the teach table, counted from 0.
inline constexpr int kTeachValueColumns = 5;  // columns 0..4: the five teach values
inline constexpr int kTeachColorColumn = 5;   // shows the row colour only
inline constexpr int kTeachRowCount = 64;
// The value cells of teach rows 3..63 rest on light grey, those of rows 0..2 on the table's
// own background; a cell marked for a while (an overlap) returns to its resting colour.
inline constexpr int kFirstGreyTeachRow = 3;
inline constexpr std::uint32_t kGreyTeachCell = 0xE0E0E0;

struct TeachPageUi {
    QSpinBox* rowNo = nullptr;  // "No.:" 0..63
    QCheckBox* autoInc = nullptr;
    QPushButton* teachDataTo = nullptr;
    QPushButton* resetTable = nullptr;
    QPushButton* teachMeanVal = nullptr;  // opens TEACHP1
    QPushButton* teachRecVal = nullptr;   // opens TEACHP2
    QLabel* overlaps = nullptr;           // the overlapping row pairs (empty when none)
    QPushButton* replay = nullptr;        // a record file classified with the table shown
    QPushButton* replayClear = nullptr;   // takes the replay's table and points away
    QLabel* replaySummary = nullptr;      // "N lines, M changed" and the file
    // The replay's lines per row: ROW, BEFORE (as recorded), AFTER (as replayed); hidden until
    // a replay ran.
    QTableWidget* replayTable = nullptr;
    QPushButton* statistics = nullptr;  // opens the STATISTICS window
};

inline constexpr int kReplayColumns = 3;
