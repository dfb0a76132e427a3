// Document life cycle, the put rule, look-ups and the string escapes.
#include "IniText.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "IniModel.h"

namespace ini_detail {

// Returns a view into the caller's storage, so it is valid only as long as that text; for example
// "  a b \t" gives "a b", and inner blanks stay.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {
// Only A–Z are folded, and bytes above 0x7F pass unchanged, so names differing in non-ASCII letter
// case count as different.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

// FNV-1a over the trimmed, lower-cased bytes, so " Key" and "KEY" hash alike, as SameName
// requires. The final xor folds high bits into the low ones, which NameIndex keeps with its
// power-of-two mask.
std::size_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : Trimmed(name)) {
        hash ^= static_cast<unsigned char>(LowerAscii(c));
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// Lengths are compared only after trimming, so "a " and " A" match.
bool SameName(std::string_view a, std::string_view b) {
    a = Trimmed(a);
    b = Trimmed(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace ini_detail

namespace {

using ini_detail::IniItem;
using ini_detail::IniSection;
using ini_detail::kNone;

// Captures the document by reference. The index stores only positions, and each name is read
// through the current vector.
auto SectionNames(const IniText& ini) {
    return [&ini](std::size_t i) -> std::string_view { return ini.sections[i]->name; };
}

auto ItemNames(const IniSection& section) {
    return [&section](std::size_t i) -> std::string_view { return section.items[i].name; };
}

// Brings the section index up to date with sections appended since the last look-up.
void ExtendSectionIndex(IniText& ini) {
    // Insert hands back the earlier position for a name already present, so a later section with a
    // duplicate name is never found by name.
    while (ini.indexedSections < ini.sections.size()) {
        const std::size_t i = ini.indexedSections;
        ini.sectionIndex.Insert(ini.sections[i]->name, i, SectionNames(ini));
        ini.indexedSections = i + 1;
    }
}

// The first section of that name, or nullptr.
IniSection* FindSection(IniText& ini, std::string_view name) {
    // Sections are held by unique_ptr, so this pointer stays valid when the vector grows. It is
    // set only from an index result, so it is always the first section of its name.
    if (ini.cachedSection && ini_detail::SameName(ini.cachedSection->name, name)) {
        return ini.cachedSection;
    }
    ExtendSectionIndex(ini);
    const std::size_t at = ini.sectionIndex.Find(name, SectionNames(ini));
    if (at == kNone) return nullptr;
    ini.cachedSection = ini.sections[at].get();
    return ini.cachedSection;
}

// Brings the item index up to date with items appended since the last look-up; duplicates
// (possible in files) are chained behind the first item of their name.
void ExtendItemIndex(IniSection& section) {
    // Duplicates are chained right behind the first item. Items 0, 3 and 5 sharing a name give the
    // chain 0→5→3. Removed items are skipped and never indexed.
    std::vector<IniItem>& items = section.items;
    while (section.indexedItems < items.size()) {
        const std::size_t i = section.indexedItems;
        if (!items[i].removed) {
            const std::size_t first = section.index.Insert(items[i].name, i, ItemNames(section));
            if (first != i) {
                items[i].nextSame = items[first].nextSame;
                items[first].nextSame = i;
            }
        }
        section.indexedItems = i + 1;
    }
}

// The first live item of that name, or nullptr.
const IniItem* FindItem(IniSection& section, std::string_view name) {
    // Pending items are indexed first, so an item put since the last look-up is found.
    ExtendItemIndex(section);
    const std::size_t at = section.index.Find(name, ItemNames(section));
    return at == kNone ? nullptr : &section.items[at];
}

// The put rule shared by both Put operations.
int PutValue(IniText* ini, const char* sectionName, const char* itemName, std::string value,
             bool quoted) {
    // Three cases. With no such section, one is appended and indexed lazily. With no such item,
    // the item is appended. Otherwise every duplicate is blanked and marked removed, and the first
    // is overwritten in place. Keeping these slots leaves every stored index position valid. The
    // new name may differ only in case, so its hash and index entry still fit. Comments attached
    // to the old item are dropped.
    if (!ini || !sectionName || !itemName) return kIniErrBadArgument;
    try {
        IniItem fresh;
        fresh.name = itemName;
        fresh.value = std::move(value);
        fresh.quoted = quoted;

        IniSection* section = FindSection(*ini, sectionName);
        if (!section) {
            auto created = std::make_unique<IniSection>();
            created->name = sectionName;
            created->items.push_back(std::move(fresh));
            ini->sections.push_back(std::move(created));
            return 0;
        }
        ExtendItemIndex(*section);
        std::vector<IniItem>& items = section->items;
        const std::size_t first = section->index.Find(itemName, ItemNames(*section));
        if (first == kNone) {
            // The index picks the new item up on the next look-up.
            items.push_back(std::move(fresh));
            return 0;
        }
        // Reads next before clearing items[j], because the reset wipes its nextSame.
        for (std::size_t j = items[first].nextSame; j != kNone;) {
            const std::size_t next = items[j].nextSame;
            items[j] = IniItem{};
            items[j].removed = true;
            j = next;
        }
        items[first] = std::move(fresh);
        return 0;
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}

// Escapes text for a quoted item: \\ \" \t \n \r, other control characters as \xhh.
std::string Escaped(const char* text) {
    // For example, a"b becomes a\"b, and byte 0x01 becomes \x01. Bytes of 0x80 and above are
    // copied unchanged.
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    // Four characters such as \x1f plus the terminating NUL.
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02x", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Returns -1 for anything but 0–9, a–f and A–F, which the \x case uses to reject the escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the escapes: \n \r \t, \x and two hex digits, backslash + anything else gives that
// character. A lone backslash at the very end stays.
std::string Unescaped(std::string_view value) {
    // An escaped quote or backslash falls to the default case, which restores the quote or
    // backslash.
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // When the backslash is the last character, it is copied as is.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char next = value[++i];
        switch (next) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x':
                // Needs two more characters. "\x4" at the end gives "x4", because the digit is
                // then copied by the next pass.
                if (i + 2 < value.size() && HexDigit(value[i + 1]) >= 0 &&
                    HexDigit(value[i + 2]) >= 0) {
                    out += static_cast<char>(HexDigit(value[i + 1]) * 16 + HexDigit(value[i + 2]));
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            default:
                out += next;
        }
    }
    return out;
}

// Parses a whole decimal int32 with optional surrounding white space and one sign.
bool ParseInt32(std::string_view text, std::int32_t* value) {
    text = ini_detail::Trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return false;
    // The magnitude is checked after each digit, so it never exceeds the limit by more than one
    // step and cannot overflow. "-2147483648" is accepted and gives INT32_MIN.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit) return false;
    }
    *value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

}  // namespace

// Returns nullptr when allocation fails, since this uses nothrow new.
IniText* Ini_New(int automaticSorting) {
    IniText* ini = new (std::nothrow) IniText;
    if (ini) ini->automaticSorting = automaticSorting;
    return ini;
}

void Ini_Dispose(IniText* ini) {
    delete ini;
}

int Ini_PutInt(IniText* ini, const char* section, const char* item, std::int32_t value) {
    char text[16];
    // 16 characters hold the widest value, "-2147483648" with its NUL. The value is stored
    // unquoted.
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    try {
        return PutValue(ini, section, item, std::string(text), false);
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}

int Ini_PutString(IniText* ini, const char* section, const char* item, const char* text) {
    if (!text) return kIniErrBadArgument;
    try {
        // The text is stored escaped and quoted, and Ini_GetStringIntoBuffer undoes the escapes.
        return PutValue(ini, section, item, Escaped(text), true);
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}

int Ini_GetInt(IniText* ini, const char* sectionName, const char* itemName, std::int32_t* value) {
    if (!ini || !sectionName || !itemName || !value) return kIniErrBadArgument;
    try {
        IniSection* section = FindSection(*ini, sectionName);
        if (!section) return 0;
        const IniItem* item = FindItem(*section, itemName);
        // A missing or blank item returns 0 and leaves *value unchanged; only a parsed value
        // returns 1.
        if (!item || ini_detail::Trimmed(item->value).empty()) return 0;
        return ParseInt32(item->value, value) ? 1 : kIniErrNotInteger;
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}

int Ini_GetStringIntoBuffer(IniText* ini, const char* sectionName, const char* itemName,
                            char* buffer, std::size_t bufferSize) {
    // The buffer is emptied before the other arguments are checked, so callers such as ItemIs see
    // "" on every failure.
    if (!buffer || bufferSize == 0) return kIniErrBadArgument;
    buffer[0] = '\0';
    if (!ini || !sectionName || !itemName) return kIniErrBadArgument;
    try {
        IniSection* section = FindSection(*ini, sectionName);
        if (!section) return 0;
        const IniItem* item = FindItem(*section, itemName);
        if (!item) return 0;
        // Unescapes every value, quoted or not, so a backslash in an unquoted value is also
        // treated as an escape.
        const std::string text = Unescaped(item->value);
        // Cuts the text silently to bufferSize - 1 characters and still returns 1. With bufferSize
        // 4, "hello" becomes "hel".
        const std::size_t n = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return 1;
    } catch (const std::bad_alloc&) {
        return kIniErrOutOfMemory;
    }
}
