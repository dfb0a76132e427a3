#pragma once
// The window's history: every frame GO and the recordings read is kept in the history store of
// the user's data folder (shared with kolvex-cli), one session per run.

#include "DataFrame.h"

class QString;

// Opens the store in folder (the program's start passes DefaultHistoryFolder()); a store that
// had to be set aside is reported once in a popup. Until it is opened GO keeps nothing, so a
// test that runs GO without it leaves no history behind.
void OpenWindowHistory(const QString& folder);
// The HISTORY window over the open store, made on first use and brought to the front; the
// main panel opens it with Ctrl+H. Nothing when no store is open.
void ShowHistoryWindow();
// Commits and closes the store (at the end of the program).
void CloseWindowHistory();
// The actions GO and the recordings call (installed by WireSubsystems).
void KeepFrameInHistory(const DataFrame& frame);
void EndRunInHistory();
