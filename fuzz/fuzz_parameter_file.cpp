// Feeds arbitrary bytes as a parameter file to its reader (the core reader, no panels) and checks
// the reader's contract against the INI store itself: every general word is the low 16 bits of
// its key's integer when the key holds one its descriptor accepts, else the word's default, and
// the report lists parameters exactly when one was defaulted.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IniText.h"
#include "ParameterBlock.h"
#include "ParameterDescriptors.h"
#include "ParameterFile.h"
#include "WorkFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteWorkFile("Parameter.ini", data, size);
    IniText* ini = Ini_New(0);
    if (!ini) return 0;
    Ini_ReadFromFile(ini, path.c_str());
    ParameterBlock block = DefaultParameterBlock();
    const ParameterReadReport report = ReadParameterSections(ini, block);
    bool anyDefaulted = false;
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        std::int32_t value = 0;
        const bool present = Ini_GetInt(ini, "PARAMETER", GeneralWordName(w), &value) == 1;
        const auto low = static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
        const bool taken = present && DescriptorOfWord(w).Accepts(low);
        if (block.general[w] != (taken ? low : kGeneralDefaults[w])) std::abort();
        anyDefaulted |= !taken;
    }
    if (anyDefaulted == report.missingParameters.empty()) std::abort();
    Ini_Dispose(ini);
    return 0;
}
