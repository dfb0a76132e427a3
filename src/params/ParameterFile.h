#pragma once
// The parameter file: an INI text with the identification, the 17 general parameters and one
// section per teach row. The text half works on a document and a block only (no widgets), so
// it is shared by the parameter file, the hardware initial file and the tests.

#include <QString>
#include <string>
#include <vector>

#include "IniFileHeader.h"
#include "IniText.h"
#include "ParameterBlock.h"
#include "ParameterModel.h"

inline constexpr const char* kParamFileType = "Parameter File";
inline constexpr const char* kProgramVersion = "KOLVEX-Dodid V1.1";
inline constexpr const char* kParamFileDefaultName = "Parameter.ini";

inline constexpr const char* kMsgMissingParametersHead =
    "Following parameter could not be read \nand where set to default value:\n\n";
inline constexpr const char* kMsgMissingVectorsHead =
    "Following teach vectors could not be read \nand where set to default value:\n\n";

// Puts "GENERAL INFO" with the file type and the program version (two quoted strings).
void PutParameterFileInfo(IniText* ini);

// Puts the "PARAMETER" section and the 64 "TEACH VECTOR r" sections of block into ini, in
// file order. Reserved row words are not stored.
void PutParameterSections(IniText* ini, const ParameterBlock& block);
// The same from the program's block as it is (the controls are not captured first).
void PutParameterSections(IniText* ini);
// The same with every section name preceded by prefix ("SENSOR PARAMETER").
void PutParameterSections(IniText* ini, const ParameterBlock& block, const char* prefix);

// What a read fell back to defaults for: the listing texts of the missing general keys and
// the names of the teach sections with any miss, each ended by "\n". Empty when complete.
struct ParameterReadReport {
    std::string missingParameters;
    std::string missingTeachVectors;
};

// Reads the general keys and the teach sections from ini into block: a present integer
// stores its low 16 bits when the word's control can hold them (ParameterDescriptors.h);
// a missing, unreadable or refused item stores its default. Reserved row words stay as they
// were. Never fails; the report lists what was defaulted.
ParameterReadReport ReadParameterSections(IniText* ini, ParameterBlock& block);
ParameterReadReport ReadParameterSections(IniText* ini, ParameterBlock& block, const char* prefix);

// The recovery file of unsent work: "GENERAL INFO" with kUnsentFileType, the block the
// controls showed in the parameter file's sections, and the block the sensor was known to hold
// in the same sections named with "SENSOR " before them ("SENSOR PARAMETER",
// "SENSOR TEACH VECTOR 0"). Reserved row words are not stored.
inline constexpr const char* kUnsentFileType = "Unsent Parameters";
void PutUnsentWorkFile(IniText* ini, const ParameterBlock& shown, const ParameterBlock& sensor);
// True only for a file of that type in which every item of the shown block was read (an item
// of the sensor's block that is missing or refused takes its default); what was read is in
// shown and sensor either way, reserved row words left as they were.
bool ReadUnsentWorkFile(IniText* ini, ParameterBlock& shown, ParameterBlock& sensor);

// The key name of general word `word` in the "PARAMETER" section ("POWER", "EXTERN TEACH").
const char* GeneralWordName(std::size_t word);

// The path every parameter file dialog starts in and stores its choice back into; kept across
// runs by the panel settings file.
extern QString g_parameterFilePath;
