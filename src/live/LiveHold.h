#pragma once
// The live displays held while a loop shows frames faster than a screen can, and the values
// that displays out of sight owe.

#include <QWidget>

#include "Controls.h"

// While a loop shows frames faster than a screen can, the live widgets are held: per frame
// only the data change (g_dataFrame, g_rawSpread, the histories, the current colour, the
// output LED state), and FlushLiveDisplays writes the latest of them into the displays,
// graphs and cursors. The loop flushes before each paced paint and when it ends, so at every
// paint and after the loop every display holds the latest frame. Not held: written at once.
extern bool g_liveDisplaysHeld;

// A held display out of sight (on a page not shown, in a closed window) is not written: it owes
// the value, which is written when it comes into view (its Show event, which also settles what
// it owed before a direct write could reach it) or by WriteOwedDisplays. Most displays are out
// of sight at any time, and writing one lays its text out anew.
void OweDisplayValue(QWidget* display, int value);
// Writes every value still owed.
void WriteOwedValues();

// Writes a display only when its value changes: an unchanged display costs no text
// formatting and no repaint.
inline void WriteDisplay(QWidget* display, int value) {
    if (GetCtrlValInt(display) != value) SetCtrlVal(display, value);
}

// WriteDisplay, or while held and out of sight OweDisplayValue.
inline void ShowValue(QWidget* display, int value) {
    if (!display) return;
    if (g_liveDisplaysHeld && !display->isVisible()) {
        OweDisplayValue(display, value);
        return;
    }
    WriteDisplay(display, value);
}
