/*
 * Turns a parameter block into INI sections and back, driven by the descriptor tables: each
 * general word and each teach column supplies a key, a default and an acceptance check. Writing
 * and reading walk the same order, general section first, then teach rows 0 to 63. A prefix lets
 * one document hold two blocks, which is how the unsent-work file keeps the shown and the sensor's
 * block side by side. Reading never fails: ReadWord falls back to the default item by item, and
 * the report collects the names of whatever was defaulted.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "ParameterDescriptors.h"
#include "ParameterFile.h"

namespace {

constexpr const char* kParameterSection = "PARAMETER";

constexpr const char* kSensorPrefix = "SENSOR ";

// With the longest prefix, "SENSOR TEACH VECTOR 63" is 22 characters plus the terminator, well
// inside the 32-byte buffer.
void TeachSectionName(std::size_t row, char (&name)[32], const char* prefix = "") {
    std::snprintf(name, sizeof name, "%s%s%d", prefix, "TEACH VECTOR ", static_cast<int>(row));
}

std::string ParameterSectionName(const char* prefix) {
    return std::string(prefix) + kParameterSection;
}

// Reads one integer item into word: its low 16 bits when it is there and the word's control
// can hold them; otherwise the default, and false.
template <typename Descriptor>
bool ReadWord(IniText* ini, const char* section, const Descriptor& d, std::uint16_t& word) {
    std::int32_t value = 0;
    if (Ini_GetInt(ini, section, d.key, &value) == 1) {
        // Only the low 16 bits are kept before the check; for example 70000 becomes 4464 and -1
        // becomes 0xFFFF, and Accepts then decides whether the word's control can show it.
        word = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
        if (d.Accepts(word)) return true;
    }
    // A present value that the control refuses also lands here, so the block never holds a value
    // its control cannot show.
    word = d.defaultValue;
    return false;
}

}  // namespace

const char* GeneralWordName(std::size_t word) {
    // An out-of-range word yields an empty name instead of a descriptor lookup.
    return word < kGeneralWords ? DescriptorOfWord(word).key : "";
}

void PutParameterFileInfo(IniText* ini) {
    PutFileHeader(ini, kParamFileType, kProgramVersion);
}

void PutParameterSections(IniText* ini, const ParameterBlock& block) {
    PutParameterSections(ini, block, "");
}

void PutParameterSections(IniText* ini, const ParameterBlock& block, const char* prefix) {
    const std::string general = ParameterSectionName(prefix);
    for (const WordDescriptor& d : kGeneralDescriptors)
        Ini_PutInt(ini, general.c_str(), d.key, block.general[d.word]);
    char section[32];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        TeachSectionName(r, section, prefix);
        for (const ColumnDescriptor& column : kTeachColumns)
            Ini_PutInt(ini, section, column.key, block.row(r, column.rowWord));
    }
}

ParameterReadReport ReadParameterSections(IniText* ini, ParameterBlock& block) {
    return ReadParameterSections(ini, block, "");
}

ParameterReadReport ReadParameterSections(IniText* ini, ParameterBlock& block, const char* prefix) {
    ParameterReadReport report;
    const std::string general = ParameterSectionName(prefix);
    for (const WordDescriptor& d : kGeneralDescriptors) {
        if (!ReadWord(ini, general.c_str(), d, block.general[d.word]))
            report.missingParameters += d.listing;
    }
    char section[32];
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        TeachSectionName(r, section, prefix);
        bool complete = true;
        for (const ColumnDescriptor& column : kTeachColumns)
            complete &= ReadWord(ini, section, column, block.row(r, column.rowWord));
        if (!complete) {
            report.missingTeachVectors += section;
            report.missingTeachVectors += '\n';
        }
    }
    return report;
}

void PutUnsentWorkFile(IniText* ini, const ParameterBlock& shown, const ParameterBlock& sensor) {
    PutFileHeader(ini, kUnsentFileType, kProgramVersion);
    PutParameterSections(ini, shown, "");
    PutParameterSections(ini, sensor, kSensorPrefix);
}

bool ReadUnsentWorkFile(IniText* ini, ParameterBlock& shown, ParameterBlock& sensor) {
    // Only the type is checked, so a file from a different program version is still read.
    if (!CheckFileHeader(ini, kUnsentFileType, kProgramVersion).typeMatches) return false;
    const ParameterReadReport shownReport = ReadParameterSections(ini, shown, "");
    // The sensor's half is only what the kept values are compared against: a value the
    // controls could not hold takes its default there and costs nothing of the kept work.
    ReadParameterSections(ini, sensor, kSensorPrefix);
    return shownReport.missingParameters.empty() && shownReport.missingTeachVectors.empty();
}
