#pragma once
// INI text store: builds a document of named sections holding named items, writes it to a
// file through a temporary file and reads it back. Standard library only.
// Every operation returns an integer status: negative is an error.

#include <cstddef>
#include <cstdint>

struct IniText;  // the document; create with Ini_New, free with Ini_Dispose

inline constexpr int kIniErrOutOfMemory = -12;
inline constexpr int kIniErrCannotOpen = -5001;
inline constexpr int kIniErrNotInteger = -5021;
// Our own codes for the failures the store reports beyond the three above.
inline constexpr int kIniErrBadArgument = -5002;  // null document, name, path or buffer
inline constexpr int kIniErrReadFailed = -5003;   // opened, but reading it failed
inline constexpr int kIniErrTargetNotWritable = -5004;
inline constexpr int kIniErrNoTempFile = -5005;   // no free "ini$$<n>.CVI" among 1000, or refused
inline constexpr int kIniErrWriteFailed = -5006;  // write, flush or sync of the temporary file
inline constexpr int kIniErrRenameFailed = -5007;
inline constexpr int kIniErrFileTooLarge = -5008;  // more than kIniMaxFileBytes: not read

// The largest file Ini_ReadFromFile reads. The program's own files hold a few kilobytes; a file
// beyond this bound is no file of the program and is refused before anything of it is read,
// so a stray huge file cannot take the memory and the minutes that reading it whole would.
inline constexpr std::uint64_t kIniMaxFileBytes = std::uint64_t{16} * 1024 * 1024;
// Why such a file was refused, in the operator's words (shown after the file's name).
inline constexpr const char* kIniFileTooLargeText =
    "The file is larger than 16 MB, far more than any file of this program holds.";
static_assert(kIniMaxFileBytes == 16 * 1024 * 1024, "kIniFileTooLargeText names the bound");

// Creates an empty document (automaticSorting: 0 keeps insertion/file order). nullptr when
// memory runs out.
IniText* Ini_New(int automaticSorting);
// Frees the document and everything in it. Accepts nullptr.
void Ini_Dispose(IniText* ini);

// Put rule (both Puts): a new section is appended with the item; in an existing section every
// item of that name is removed and the new one takes the first removed one's place, or is
// appended. Names compare case-insensitively, ignoring leading and trailing white space.

// Stores value as decimal text, unquoted.
int Ini_PutInt(IniText* ini, const char* section, const char* item, std::int32_t value);
// Escapes text and stores it as a quoted item.
int Ini_PutString(IniText* ini, const char* section, const char* item, const char* text);

// 1 and *value when the item is a decimal integer; 0 when absent or blank; -5021 otherwise.
int Ini_GetInt(IniText* ini, const char* section, const char* item, std::int32_t* value);
// Sets buffer to "" first; 1 and the unescaped text (cut to bufferSize - 1) when found, else 0.
int Ini_GetStringIntoBuffer(IniText* ini, const char* section, const char* item, char* buffer,
                            std::size_t bufferSize);

// Writes the document through a temporary file "ini$$<n>.CVI" in the target's folder, synced to
// disk and renamed over the target in one step: the target is replaced whole or left exactly
// as it was. 0 or a negative error.
int Ini_WriteToFile(IniText* ini, const char* path);
// Parses the file into the document; -5001 (document unchanged) when it cannot be opened,
// kIniErrFileTooLarge (document unchanged, nothing read) when it holds more than
// kIniMaxFileBytes, and any other negative error with the document unchanged as well.
int Ini_ReadFromFile(IniText* ini, const char* path);
