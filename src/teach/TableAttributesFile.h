#pragma once
// The rows of a table-attributes file: one indicator colour and one free-text specification per
// teach row, read from the file's 64 row sections. Standard library only; the page shows what
// is read (TableAttributes.h).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IniText;

inline constexpr int kRowColourCount = 64;

inline constexpr const char* kTableAttrFileType = "Table Attributes";
inline constexpr const char* kTableAttrDefaultName = "TableAttributes.ini";
// Section of teach row r: this prefix followed by r in decimal.
inline constexpr const char* kTableAttrSectionPrefix = "TABLE ATTR OF TEACH VECTOR ";
inline constexpr const char* kRowColourKey = "Row color";
inline constexpr const char* kRowSpecificationKey = "Row specification";
inline constexpr int kRowSpecificationMax = 99;  // characters of a row specification

// The section name of teach row r.
void TableAttributeSectionName(int row, char (&name)[64]);

// Default colour of teach row r (entry r mod 15 of the default colour table).
std::int32_t DefaultRowColour(int row);

struct TableAttributeRows {
    std::array<std::int32_t, kRowColourCount> colours{};
    // The bytes of each row's specification as the file holds them, up to the first NUL and
    // at most kRowSpecificationMax; empty where the key is missing.
    std::array<std::string, kRowColourCount> specifications;
    // Rows whose "Row color" was missing or not an integer, ascending: they got their default.
    std::vector<int> defaulted;
};

// Reads the 64 row sections of ini.
TableAttributeRows ReadTableAttributeRows(IniText* ini);
