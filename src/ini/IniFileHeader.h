#pragma once
// The identification every INI file of the program starts with: section "GENERAL INFO" with
// the file type and the program version as quoted strings. One writer and one check for the
// parameter file, the table-attributes file, the hardware initial file and the panel settings.

#include "IniText.h"

inline constexpr const char* kFileInfoSection = "GENERAL INFO";
inline constexpr const char* kFileTypeKey = "FILE TYPE:";
inline constexpr const char* kFileVersionKey = "SCOPE VERSION:";

// Puts "GENERAL INFO" with the two strings.
void PutFileHeader(IniText* ini, const char* fileType, const char* version);

// What a read file says of itself, against what the reader expects (exact, letter case
// included; a missing item matches nothing but an empty expectation).
struct FileHeaderCheck {
    bool typeMatches = false;
    bool versionMatches = false;
};
FileHeaderCheck CheckFileHeader(IniText* ini, const char* fileType, const char* version);
