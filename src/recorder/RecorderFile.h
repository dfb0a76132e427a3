#pragma once
// The record file: a tab-separated text file with a header and one line per recorded data
// frame. The file is opened, appended and closed for every line, so a crash or a lost link
// costs at most the line being written.

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "DataFrame.h"

inline constexpr const char* kRecordFileName = "RecordFile.dat";
// Longest record-file path the program keeps (it is stored in a 260-byte buffer).
inline constexpr int kRecordPathMax = 259;

// The record file in use; kept across runs with the panel settings.
extern QString g_recordFilePath;

// projectDir + "/" + kRecordFileName.
QString DefaultRecordFilePath(const QString& projectDir);

// Pieces of the header: the start of the title line and of the identification line, and the
// column titles line (tab-separated), each without its line end.
inline constexpr std::string_view kRecordTitlePrefix = "RECORD RESULTS OF: ";
inline constexpr std::string_view kRecordPanelIdPrefix = "PANEL ID: ";
inline constexpr std::string_view kRecordColumnTitles =
    "DATE\tTIME\tRED\tGREEN\tBLUE\tX s\tY i\tINT M\tdelta C\tCOLOR\tGROUP\tTRIGGER\tTEMP";
// Columns of a line: the date, the time, then data-frame word w in column kRecordFirstWordColumn
// + w, for words 0..10.
inline constexpr std::size_t kRecordFirstWordColumn = 2;
inline constexpr std::size_t kRecordColumns = 13;

// Header: a lone LF, "RECORD RESULTS OF: " + title, a "PANEL ID: " line only when panelId is
// not empty, an empty line and the tab-separated column titles; every line but the first
// ends with CR LF.
std::string RecordHeaderText(std::string_view title, std::string_view panelId);

// One line: date, time, words 0..10 of the frame (word 6, delta C, signed; the others
// unsigned), separated by tabs and ended by CR LF.
std::string RecordLineText(const DataFrame& frame, std::string_view date, std::string_view time);

// Opens path for appending (binary), writes text whole and closes it. True only when every
// byte reached the file; the file is never truncated or replaced.
bool AppendToRecordFile(const QString& path, std::string_view text);

// Starts a record file: with replace, an existing file at path is deleted first; then the
// header is appended. True when the header is in the file.
bool WriteRecordHeader(const QString& path, std::string_view title, std::string_view panelId,
                       bool replace);

// Whether lines can be appended to path: an existing file opens for appending, or a new one
// can be created in its folder. Leaves no trace (a file made to find out is removed again).
bool RecordFileWritable(const QString& path);

// Before the first line of a recording: a record file that does not exist yet, or is empty,
// gets the header, so no line stands without its titles. False when the header was needed and
// could not be written.
bool StartRecordLines(const QString& path, std::string_view title, std::string_view panelId);

// The warning when RecordFileWritable fails: nothing is recorded.
QString RecordFileNotWritableText(const QString& path);

// One recording into one file: every frame appended with the date and time of the moment it
// is written; lines that could not be written are counted, and the recording goes on.
struct RecordSession {
    QString path;
    std::uint32_t linesWritten = 0;
    std::uint32_t linesFailed = 0;
};

// Appends the line of frame to the session's file; true when it was written.
bool AppendRecordLine(RecordSession& session, const DataFrame& frame);

// The warning shown instead of the save confirmation when lines were lost, and when a header
// could not be written.
QString LinesNotWrittenText(const QString& path, std::uint32_t failed);
QString HeaderNotWrittenText(const QString& path);
