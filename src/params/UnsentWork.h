#pragma once
// Work not yet sent to the sensor. The program remembers the parameter block it last read from
// or wrote to the sensor (until then, the one the controls showed at start-up). While the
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

// Shows on the SEND button whether the controls (or shown, the block just captured from them)
// differ from the remembered block: a marker in its caption and a tool tip naming what differs.
void RefreshUnsentMarker();
void RefreshUnsentMarker(const ParameterBlock& shown);

// Why unsent work would be lost.
enum class DiscardReason { Connect, Close };
// True when nothing is unsent, or when the operator agrees, under "ATTENTION!", to lose it.
bool ConfirmDiscardUnsentWork(DiscardReason reason);

// Keeps the marker current while the operator edits the parameter controls and the teach,
// GROUP and HOLD tables. Called when the parameter callbacks are bound to freshly built panels;
// it forgets any remembered block.
void WatchForUnsentWork();
