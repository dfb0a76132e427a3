#include <cstdio>
#include <string>
#include <vector>

#include "ParameterFile.h"

namespace {

struct GeneralKey {
    const char* name;  // key in the "PARAMETER" section
    std::size_t word;
    const char* listing;  // text appended to the missing-keys message
};

// File order of the "PARAMETER" section.
constexpr GeneralKey kGeneralKeys[kGeneralWords] = {
    {"POWER", kPwPower, "POWER\n"},
    {"POWER MODE", kPwPowerMode, "POWER MODE\n"},
    {"AVERAGE", kPwAverage, "AVERAGE\n"},
    {"EVALUATION MODE", kPwEvalMode, "EVALUATION MODE\n"},
    {"HOLD FAIL", kPwHoldFail, "HOLD FAIL\n"},
    {"INTLIM", kPwIntlim, "INTLIM\n"},
    {"MAX VEC NO", kPwMaxVecNo, "MAX VEC NO\n"},
    {"DIGITAL OUTMODE", kPwDigOutmode, "DIGITAL OUTMODE\n"},
    {"TRIGGER", kPwTrigger, "TRIGGER\n"},
    {"EXTERN TEACH", kPwExteach, "EXTEACH\n"},
    {"CALCULATION MODE", kPwCalcMode, "CALCULATION MODE\n"},
    {"DYNWIN LO", kPwDynWinLo, "DYNWIN LO\n"},
    {"DYNWIN HI", kPwDynWinHi, "DYNWIN HI\n"},
    {"COLOR GROUP", kPwColorGroup, "COLOR GROUP\n"},
    {"LED MODE", kPwLedMode, "LED MODE\n"},
    {"GAIN", kPwGain, "GAIN\n"},
    {"INTEGRAL", kPwIntegral, "INTEGRAL\n"},
};

constexpr const char* kParameterSection = "PARAMETER";
// The trailing blanks belong to the written names; look-ups ignore them.
constexpr const char* kGroupKey = "GROUP ";
constexpr const char* kHoldKey = "HOLD ";

void TeachSectionName(std::size_t row, char (&name)[32]) {
    std::snprintf(name, sizeof name, "%s%d", "TEACH VECTOR ", static_cast<int>(row));
}

void CellKey(std::size_t column, char (&name)[16]) {
    std::snprintf(name, sizeof name, "%s%d", "CELL ", static_cast<int>(column));
}

// Reads one integer item into word; false (and the default stored) when it is not there.
bool ReadWord(IniText* ini, const char* section, const char* key, std::uint16_t fallback,
              std::uint16_t& word) {
    std::int32_t value = 0;
    if (Ini_GetInt(ini, section, key, &value) == 1) {
        word = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
        return true;
    }
    word = fallback;
    return false;
}

}  // namespace

const char* GeneralWordName(std::size_t word) {
    for (const GeneralKey& key : kGeneralKeys) {
        if (key.word == word) return key.name;
    }
    return "";
}

void PutParameterFileInfo(IniText* ini) {
    Ini_PutString(ini, kParamFileSection, kParamFileTypeKey, kParamFileType);
    Ini_PutString(ini, kParamFileSection, kParamFileVersionKey, kProgramVersion);
}

void PutParameterSections(IniText* ini, const ParameterBlock& block) {
    for (const GeneralKey& key : kGeneralKeys) {
        Ini_PutInt(ini, kParameterSection, key.name, block.general[key.word]);
    }
    char section[32];
    char cell[16];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        TeachSectionName(r, section);
        for (std::size_t c = 0; c < kTeachValuesPerRow; ++c) {
            CellKey(c, cell);
            Ini_PutInt(ini, section, cell, block.row(r, kRwValue0 + c));
        }
        Ini_PutInt(ini, section, kGroupKey, block.row(r, kRwGroup));
        Ini_PutInt(ini, section, kHoldKey, block.row(r, kRwHold));
    }
}

ParameterReadReport ReadParameterSections(IniText* ini, ParameterBlock& block,
                                          GeneralWordCheck accepts) {
    ParameterReadReport report;
    for (const GeneralKey& key : kGeneralKeys) {
        std::uint16_t& word = block.general[key.word];
        const std::uint16_t fallback = kGeneralDefaults[key.word];
        bool read = ReadWord(ini, kParameterSection, key.name, fallback, word);
        if (read && accepts && !accepts(key.word, word)) {
            word = fallback;
            read = false;
        }
        if (!read) report.missingParameters += key.listing;
    }
    char section[32];
    char cell[16];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        TeachSectionName(r, section);
        bool complete = true;
        for (std::size_t c = 0; c < kTeachValuesPerRow; ++c) {
            CellKey(c, cell);
            complete &= ReadWord(ini, section, cell, kDefaultTeachValue, block.row(r, c));
        }
        complete &= ReadWord(ini, section, kGroupKey, kDefaultGroup, block.row(r, kRwGroup));
        complete &= ReadWord(ini, section, kHoldKey, kDefaultHold, block.row(r, kRwHold));
        if (!complete) {
            report.missingTeachVectors += section;
            report.missingTeachVectors += '\n';
        }
    }
    return report;
}

BlockDifference CompareParameterBlocks(const ParameterBlock& shown, const ParameterBlock& sensor) {
    BlockDifference difference;
    for (const GeneralKey& key : kGeneralKeys) {
        if (shown.general[key.word] != sensor.general[key.word])
            difference.generalWords.push_back(key.word);
    }
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < kRowWords; ++w) {
            if (w == kRwReserved) continue;
            if (shown.row(r, w) != sensor.row(r, w)) {
                difference.teachRows.push_back(static_cast<int>(r));
                break;
            }
        }
    }
    return difference;
}

std::string DescribeDifference(const BlockDifference& difference) {
    std::string text;
    if (!difference.generalWords.empty()) {
        text += "parameters: ";
        for (std::size_t i = 0; i < difference.generalWords.size(); ++i) {
            if (i > 0) text += ", ";
            text += GeneralWordName(difference.generalWords[i]);
        }
    }
    if (!difference.teachRows.empty()) {
        if (!text.empty()) text += '\n';
        text += "teach rows: ";
        // Runs of consecutive rows as "first-last".
        const std::vector<int>& rows = difference.teachRows;
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            if (i > 0) text += ", ";
            text += std::to_string(rows[i]);
            if (j > i) text += "-" + std::to_string(rows[j]);
            i = j + 1;
        }
    }
    return text;
}
