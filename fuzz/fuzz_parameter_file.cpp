// Feeds arbitrary bytes as a parameter file to the reader, and checks its contract: every
// general word ends up a value its control can hold (the file's value or the word's default).
#include <cstdint>
#include <cstdlib>

#include "IniText.h"
#include "PanelsOnce.h"
#include "ParameterBlock.h"
#include "ParameterDescriptors.h"
#include "ParameterFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PanelsSetUp();
    const QByteArray path = WriteInputFile("Parameter.ini", data, size).toLocal8Bit();
    IniText* ini = Ini_New(0);
    if (!ini) return 0;
    Ini_ReadFromFile(ini, path.constData());
    ParameterBlock block = DefaultParameterBlock();
    ReadParameterSections(ini, block);
    Ini_Dispose(ini);
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        if (!DescriptorOfWord(w).Accepts(block.general[w])) std::abort();
    }
    return 0;
}
