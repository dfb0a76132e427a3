#pragma once
// Teaching colours: the teach table with its context menu, the GROUP and HOLD table resets and
// TEACH DATA TO (teach page and group/hold page of MAINP), the mean-value teach panel TEACHP1
// and the recorded-value teach panel TEACHP2. Works on the panels of g_ui; the current values
// are those of g_dataFrame.

#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "ParameterBlock.h"
#include "TeachMath.h"

class QAction;
class QWidget;

// The teach table's own context menu: "Help", separator, "Set selection to", "Increment
// selection with", "Reset selection", separator, "Teach tolerance off", "Teach tolerance on".
struct TeachTableMenu {
    // Guarded: the menu belongs to the teach table and goes with the panels when they are
    // discarded, so a later start must see it gone and build a new one.
    QPointer<QMenu> menu;
    QAction* help = nullptr;
    QAction* setSelection = nullptr;
    QAction* incrementSelection = nullptr;
    QAction* resetSelection = nullptr;
    QAction* toleranceOff = nullptr;
    QAction* toleranceOn = nullptr;
};
extern TeachTableMenu g_teachTableMenu;

// Builds the menu (once per loaded panels) with the teach tolerance on: "Teach tolerance on"
// dimmed and g_app.teachTolerance = 1. The table keeps one rectangular selection.
void BuildTeachTableMenu();

// Binds every control of the teach page, the GROUP and HOLD resets, TEACHP1 and TEACHP2 (the
// menu's actions are connected when it is built).
void BindTeachCallbacks();

// Selection operations on the teach table's selected rectangle, visited row by row; only the
// five value columns change. Each refreshes the block and the graphs after a change.
void SetSelectionTo();            // prompts "VALUE!" for the value
void IncrementSelectionWith();    // prompts for the increment; the first cell keeps its value
void ResetSelection();            // every selected value cell = 1
void SetTeachTolerance(bool on);  // the menu pair and g_app.teachTolerance

// Writes the current values into teach row 'row' (0..63) with the default tolerances of the
// modes (when the teach tolerance is on) and advances "No.:" when auto increment is on; in the
// THD modes writes the two thresholds of rows 0 and 1 instead. In automatic colour mode the row
// gets the current colour.
void TeachCurrentValuesToRow(int row, int calcMode, int evalMode, int powerMode);

// "No.:" = 0 and every value cell = 1; the taught regions are redrawn from the reset table.
void ResetTeachTable();

// TEACHP1: the mean of the captured frames (RED, GREEN, BLUE, the three coordinates), kept by
// ComputeMeanValues while frames exist.
extern MeanRow g_meanRecord;
void CaptureMeanFrame();
void UndoMeanFrame();
void ResetMeanPanel();  // asks first
void ComputeMeanValues();
void ComputeMaxDistances();
void TeachMeanValuesToRow();

// TEACHP2: the recorded points since the last reset, in recording order. The counter display
// holds the number written (and the index of the next one).
inline constexpr int kMaxTeachRecords = 60000;
extern TeachRecord g_teachRecords[kMaxTeachRecords];
// Sets the GO-running flag and records data frames until a party clears it, the buffer is
// full, or an outcome other than a measurement ends the recording (cleared then too).
void RecordTeachValues();
// Shows, plots and stores the current values as the next record (a measured frame: STATUS
// names the sensor again after an earlier failure); clears the GO-running flag when the
// 60000th record is written.
void RecordOneFrame();
// Selects the record under cursor 1 of graph 0 (c1/c2), 1 (c1/ci) or 2 (c2/ci): record 0 when
// none matches exactly. Shows it and moves the three cursors to it.
void SelectRecordAtCursor(int graph);

// REPLAY: asks for a record file and classifies its lines again with the teach table as shown
// (the controls, sent or not); shows how many lines change, the lines per row before and after
// under the teach table, and the lines in the 2D/3D graphs in the colour of their new row. A
// file that is not a record file is refused under "ATTENTION!" and changes nothing.
void ReplayRecordFile();
// Asks for a record file (the dialog starts at remembered, or else at the recorder's file) and
// opens it for reading into file. false when the operator cancelled, or when it cannot be read
// (told under "ATTENTION!"). The chosen path is returned in chosen.
bool OpenChosenRecordFile(QString& remembered, QFile& file, QString& chosen);
// The parameter set as the operator sees it, sent or not.
ParameterBlock ShownParameterBlock();
// Takes the replay's table and points away.
void ClearReplay();
