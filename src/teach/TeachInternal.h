#pragma once
// Helpers shared by the teach page and the two teach panels.

#include <cstdint>
#include <span>

#include "TeachClassify.h"

class QWidget;

// Integer value of a control; 0 when the control is not built.
int ControlValue(const QWidget* control);

// The automatic row colour: the four row cells and the row's entry of the row colour list.
void SetRowColourAutomatically(int row, std::uint32_t rgb);

// Before a teach panel writes row from frames (the captured or the recorded ones): when the
// cells about to be written would not accept every frame, asks under "ATTENTION!" whether to
// teach the row anyway, naming how many lie outside and the tolerances that would hold them
// all. True when all fit or the operator keeps the row; no question in the threshold modes.
bool ConfirmTaughtRowHoldsFrames(int row, std::span<const std::uint16_t, kTeachValuesPerRow> cells,
                                 std::span<const Measurement> frames, int calcMode, int evalMode,
                                 bool recorded);

// The teach page with the resets of the GROUP and HOLD tables, and the two teach panels, each
// bound where its work is done.
void BindTeachPage();
void BindMeanTeachPanel();
void BindRecordTeachPanel();

// The buttons of the teach page that open the two panels.
void OpenMeanTeachPanel();
void OpenRecordTeachPanel();

// Teaches the current values of g_dataFrame into the row chosen in "No.:", then captures the
// block and redraws the taught regions.
void TeachValuesToSelectedRow();

// CLOSE of either teach panel: ends a running loop and shows DATAP.
void CloseTeachPanel();
