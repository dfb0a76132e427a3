// Reading: one pass over the file's bytes cuts lines, one line parser sorts them into
// comments, section headers and items, then split long values are joined again.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "IniModel.h"
#include "IniText.h"

namespace {

using ini_detail::CommentBlock;
using ini_detail::IniItem;
using ini_detail::IniSection;

// What one file contributes; moved into the document only when the whole file was read.
struct ParsedFile {
    CommentBlock leadingComments;
    CommentBlock trailingComments;
    std::vector<std::unique_ptr<IniSection>> sections;
    CommentBlock pending;  // comment lines waiting for the next header or item
};

// A line that attaches no comments. Comments at the top of the file followed by such a line
// belong to the document rather than to the first section.
void LineTakesNoComments(ParsedFile& file) {
    if (!file.sections.empty() || file.pending.empty()) return;
    for (std::string& line : file.pending)
        file.leadingComments.push_back(std::move(line));
    file.pending.clear();
}

// "[" name "]" with only white space after the last "]"; false when the line is no header.
bool ParseSectionHeader(std::string_view line, std::string_view* name) {
    std::string_view rest = line.substr(1);
    while (!rest.empty() && ini_detail::IsBlank(rest.front()))
        rest.remove_prefix(1);
    const std::size_t close = rest.rfind(']');
    if (close == std::string_view::npos) return false;
    if (!ini_detail::Trimmed(rest.substr(close + 1)).empty()) return false;
    *name = ini_detail::Trimmed(rest.substr(0, close));
    return !name->empty();
}

// Sorts one line (at most kMaxLineLength characters, no line end) into the file.
void ParseLine(std::string_view line, ParsedFile& file) {
    while (!line.empty() && ini_detail::IsBlank(line.front()))
        line.remove_prefix(1);
    if (line.empty()) return LineTakesNoComments(file);
    if (line.front() == ';') {
        file.pending.emplace_back(line);
        return;
    }
    if (line.front() == '[') {
        std::string_view name;
        if (!ParseSectionHeader(line, &name)) return LineTakesNoComments(file);
        auto section = std::make_unique<IniSection>();
        section->name = name;
        section->comments = std::move(file.pending);
        file.pending.clear();
        file.sections.push_back(std::move(section));
        return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || file.sections.empty()) {
        return LineTakesNoComments(file);
    }
    const std::string_view name = ini_detail::Trimmed(line.substr(0, equals));
    std::string_view value = ini_detail::Trimmed(line.substr(equals + 1));
    if (name.empty() || value.empty()) return LineTakesNoComments(file);
    IniItem item;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        item.quoted = true;
    }
    item.name = name;
    item.value = value;
    if (!file.pending.empty()) {
        item.comments = std::make_unique<CommentBlock>(std::move(file.pending));
        file.pending.clear();
    }
    file.sections.back()->items.push_back(std::move(item));
}

// For a name ending in " Line" and digits: the length of the part before " Line" and whether
// the number is 1. False for any other name.
bool SplitLineSuffix(std::string_view name, std::size_t* baseLength, bool* isFirst) {
    std::size_t digitsAt = name.size();
    while (digitsAt > 0 && name[digitsAt - 1] >= '0' && name[digitsAt - 1] <= '9')
        --digitsAt;
    if (digitsAt == name.size()) return false;
    constexpr std::string_view kSuffix = " Line";
    if (!name.substr(0, digitsAt).ends_with(kSuffix)) return false;
    std::string_view digits = name.substr(digitsAt);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    *baseLength = digitsAt - kSuffix.size();
    *isFirst = digits == "1";
    return true;
}

// Joins each run "<name> Line<1>", "<any> Line<n != 1>"... back into one item "<name>".
void JoinSplitValues(IniSection& section) {
    std::vector<IniItem>& items = section.items;
    std::size_t out = 0;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t baseLength = 0;
        bool isFirst = false;
        if (!SplitLineSuffix(items[i].name, &baseLength, &isFirst) || !isFirst) {
            if (out != i) items[out] = std::move(items[i]);
            ++out;
            ++i;
            continue;
        }
        IniItem joined = std::move(items[i]);
        joined.name.resize(baseLength);
        for (++i; i < items.size(); ++i) {
            if (!SplitLineSuffix(items[i].name, &baseLength, &isFirst) || isFirst) break;
            joined.value += items[i].value;
            if (!items[i].comments) continue;
            if (!joined.comments) joined.comments = std::make_unique<CommentBlock>();
            for (std::string& line : *items[i].comments) {
                joined.comments->push_back(std::move(line));
            }
        }
        items[out++] = std::move(joined);
    }
    items.resize(out);
}

// Feeds the bytes of an open file to ParseLine. Line ends: CR, LF, NUL; a CR LF or LF CR pair
// is one end. Of a longer line only the first kMaxLineLength characters are kept. 0, or
// kIniErrReadFailed, or kIniErrFileTooLarge once more than kIniMaxFileBytes have come (a
// device or a pipe has no size to check beforehand, and a file may grow while it is read).
int CutLines(std::FILE* stream, ParsedFile& file) {
    static constexpr std::size_t kChunk = 65536;
    // One byte more for a NUL behind the bytes read, where strcspn stops at the latest.
    std::unique_ptr<char[]> chunk(new char[kChunk + 1]);
    std::string line;
    line.reserve(ini_detail::kMaxLineLength);
    char lastEnd = 0;  // the CR or LF that just ended a line, whose partner is swallowed
    std::uint64_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.get(), 1, kChunk, stream);
        total += got;
        if (total > kIniMaxFileBytes) return kIniErrFileTooLarge;
        chunk[got] = '\0';
        for (std::size_t i = 0; i < got;) {
            // The run of ordinary characters up to the next line end (or the end of the chunk)
            // goes in whole: a file of long lines costs no work per character here.
            const std::size_t run = std::strcspn(chunk.get() + i, "\r\n");
            if (run > 0) {
                lastEnd = 0;
                const std::size_t room = ini_detail::kMaxLineLength - line.size();
                line.append(chunk.get() + i, run < room ? run : room);
                i += run;
                if (i == got) break;
            }
            const char c = chunk[i++];
            if (c == '\r' || c == '\n') {
                if (lastEnd != 0 && lastEnd != c) {
                    lastEnd = 0;
                    continue;
                }
                ParseLine(line, file);
                line.clear();
                lastEnd = c;
            } else {  // NUL
                ParseLine(line, file);
                line.clear();
                lastEnd = 0;
            }
        }
        if (got < kChunk) break;
    }
    if (std::ferror(stream)) return kIniErrReadFailed;
    if (!line.empty()) ParseLine(line, file);
    return 0;
}

// Whether the file at path is known to be larger than the reader takes. Only a regular file
// has a size to ask for; anything else is bounded while it is read.
bool KnownTooLarge(const char* path) {
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size > kIniMaxFileBytes;
}

}  // namespace

int Ini_ReadFromFile(IniText* ini, const char* path) {
    if (!ini || !path) return kIniErrBadArgument;
    std::FILE* stream = std::fopen(path, "rb");
    if (!stream) return kIniErrCannotOpen;
    try {
        if (KnownTooLarge(path)) {
            std::fclose(stream);
            return kIniErrFileTooLarge;
        }
        ParsedFile file;
        const int cut = CutLines(stream, file);
        std::fclose(stream);
        stream = nullptr;
        if (cut != 0) return cut;
        file.trailingComments = std::move(file.pending);
        for (auto& section : file.sections)
            JoinSplitValues(*section);

        ini->sections.reserve(ini->sections.size() + file.sections.size());
        for (std::string& line : file.leadingComments) {
            ini->leadingComments.push_back(std::move(line));
        }
        for (auto& section : file.sections)
            ini->sections.push_back(std::move(section));
        for (std::string& line : file.trailingComments) {
            ini->trailingComments.push_back(std::move(line));
        }
        return 0;
    } catch (const std::bad_alloc&) {
        if (stream) std::fclose(stream);
        return kIniErrOutOfMemory;
    }
}
