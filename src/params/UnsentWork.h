#pragma once
// Work not yet sent to the sensor. The window's parameter model (ParameterView.h) remembers the
// parameter block last read from or written to the sensor (until then, the one the controls
// showed at start-up). While the
// controls differ from it, the SEND button says so, and the steps that would throw the
// difference away (TRY TO CONNECT, closing the main window) ask first.

#include <QString>

#include "ParameterBlock.h"

// The block the sensor now holds, after a completed read or write.
void RememberSensorBlock(const ParameterBlock& block);
// Nothing is known about the sensor: nothing counts as unsent until the next remember.
void ForgetSensorBlock();

// What in the controls differs from the remembered block, as "parameters: POWER" and
// "teach rows: 3-5" lines; empty when nothing does or nothing is remembered.
QString UnsentWorkDescription();

// Shows on the SEND button whether the controls differ from the remembered block: a marker in
// its caption and a tool tip naming what differs.
void RefreshUnsentMarker();

// Why unsent work would be lost.
enum class DiscardReason { Connect, Close };
// True when nothing is unsent, or when the operator agrees, under "ATTENTION!", to lose it.
bool ConfirmDiscardUnsentWork(DiscardReason reason);

// True when the controls differ from the remembered block.
bool HasUnsentWork();

// What the operator wants done with unsent work before the sensor's parameters are read over
// it: read them and lose the work, keep the work (connect without reading; no GET), or
// nothing at all.
enum class UnsentWorkChoice { Discard, Keep, Cancel };
// The question TRY TO CONNECT and GET ask under "ATTENTION!" when something is unsent (Discard
// without a question when nothing is). TRY TO CONNECT offers all three answers, GET the first
// two; the one Escape gives loses nothing.
enum class ReadOverWork { Connect, Get };
UnsentWorkChoice AskBeforeReadingOverUnsentWork(ReadOverWork reading);

// The recovery file: unsent work that nobody could be asked about (the program was told to
// end by the system) is kept in it, and offered back at the next start.
inline constexpr const char* kRecoveryFileName = "UnsentParameters.ini";
// Writes the controls and the remembered block to path when something is unsent, atomically
// (the file is whole or not there). True when written; false when nothing was unsent or the
// write failed.
bool KeepUnsentWorkForRecovery(const QString& path);
// When path holds kept work, offers it under "ATTENTION!" with the choices "RESTORE" and
// "DISCARD" and removes the file either way. RESTORE shows the kept values in the controls,
// unsent: against the block read from the sensor when sensorRead, else against the block
// remembered when the work was kept. A file that cannot be read is removed without a word.
void OfferKeptUnsentWork(const QString& path, bool sensorRead);

// Keeps the marker current while the operator edits the parameter controls and the teach,
// GROUP and HOLD tables. Called when the parameter callbacks are bound to freshly built panels;
// it forgets any remembered block.
void WatchForUnsentWork();
