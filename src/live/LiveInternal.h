#pragma once
// Helpers shared by the live display files.

#include <QWidget>

#include "Controls.h"

// Writes a display only when its value changes: an unchanged display costs no text
// formatting and no repaint.
inline void ShowValue(QWidget* display, int value) {
    if (display && GetCtrlValInt(display) != value) SetCtrlVal(display, value);
}

// While a loop shows frames faster than a screen can, the live widgets are held: per frame
// only the data change (g_dataFrame, g_rawSpread, the histories, the current colour, the
// output LED state), and FlushLiveDisplays writes the latest of them into the displays,
// graphs and cursors. The loop flushes before each paced paint and when it ends, so at every
// paint and after the loop every display holds the latest frame. Not held: written at once.
extern bool g_liveDisplaysHeld;

// Writes every held display, the raw RGB displays, the graphs and the queued plot paints.
void FlushLiveDisplays();
// The raw RGB displays of the white calibration page from g_dataFrame and g_rawSpread.
void WriteRawRgbDisplays();
