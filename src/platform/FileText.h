#pragma once
// Text read from the program's files. The program writes UTF-8; a file written by another tool
// may hold single-byte Latin-1 text ("Bl\xe4u"). Such text is read as Latin-1, so that a load
// followed by a save keeps every character instead of turning it into U+FFFD.

#include <QString>
#include <cstddef>

// bytes up to the first NUL: UTF-8 when they are valid UTF-8, Latin-1 otherwise. With the size
// of the buffer the bytes were read into, a text that fills it may end in a UTF-8 sequence
// the buffer cut off; that partial character is dropped instead of the text read as Latin-1.
QString TextFromFile(const char* bytes, std::size_t bufferSize = 0);
