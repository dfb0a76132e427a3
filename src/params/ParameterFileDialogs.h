#pragma once
// The parameter file's dialogs: SEND and GET with the FILE target, and the question asked
// before reading a file that failed its checks.

// SEND with the FILE target: dialog, capture the controls, write the file.
void SaveParameterFile();
// GET with the FILE target: dialog, type and version checks, read, then show the block. A file
// the operator declines (wrong type or version) changes neither the block nor the controls.
void LoadParameterFile();

// Asks under "ATTENTION!" whether to read a file that failed its type or version check; when
// declined, says "No parameter where read!" and returns false. Shared by the file readers.
bool ConfirmReadAnyway(const char* question);
