#pragma once
// What the GO loop and the live callbacks ask of the live displays beyond Live.h.

// Writes every value still owed (LiveHold.h) and draws the graphs passed over; the loop that
// held the displays calls it when it lets go.
void WriteOwedDisplays();
// Writes every held display, the raw RGB displays, the graphs and the queued plot paints.
void FlushLiveDisplays();
// The raw RGB displays of the white calibration page from g_dataFrame and g_rawSpread.
void WriteRawRgbDisplays();

// The XY graphs of the 2D and 3D pages keep one unit the same number of pixels on both axes as
// their plot areas change size. Once per set of panels; a second call changes nothing.
void KeepXyGraphsSquare();
