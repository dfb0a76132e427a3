/*
 * Writes the hardware initial file as an INI document. In order, it puts the file header, the
 * firmware version, the hardware information words as hex text, one calibration factor and one
 * offset per colour channel, and the parameter sections.
 */
#include "CalibFile.h"

#include "ParameterFile.h"

QString g_hardwareFilePath;

namespace {

constexpr const char* kInfo = "GENERAL INFO";
constexpr const char* kHardware = "HARDWARE INFO";
constexpr const char* kFactors = "CALIBRATION FACTOR";
constexpr const char* kOffsets = "OFFSET";
constexpr const char* kChannelKeys[3] = {"RED", "GREEN", "BLUE"};

}  // namespace

// Each word becomes four uppercase hex digits, most significant first: {0x0001, 0xFFFF} gives
// "0001FFFF", and the text is always 4 × kHardwareInfoWords characters.
std::string HardwareInfoText(const std::array<std::uint16_t, kHardwareInfoWords>& words) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(4 * words.size());
    for (std::uint16_t w : words) {
        for (int shift = 12; shift >= 0; shift -= 4)
            text.push_back(kDigits[(w >> shift) & 0xF]);
    }
    return text;
}

void PutHardwareFile(IniText* ini, const HardwareFileRecord& record) {
    PutFileHeader(ini, kHardwareFileType, kProgramVersion);
    Ini_PutString(ini, kInfo, "FIRMWARE VERSION:", record.firmwareVersion.c_str());
    Ini_PutString(ini, kHardware, "DATA", HardwareInfoText(record.hardwareInfo).c_str());
    // Index 0, 1 and 2 of factors and offsets are stored under RED, GREEN and BLUE.
    for (std::size_t c = 0; c < 3; ++c)
        Ini_PutInt(ini, kFactors, kChannelKeys[c], record.factors[c]);
    for (std::size_t c = 0; c < 3; ++c)
        Ini_PutInt(ini, kOffsets, kChannelKeys[c], record.offsets[c]);
    PutParameterSections(ini, record.parameters);
}

int WriteHardwareFile(const std::string& path, const HardwareFileRecord& record) {
    IniText* ini = Ini_New(0);
    // When the document cannot be made, the out-of-memory code is returned; otherwise the write's
    // own result is returned, after the document is disposed.
    if (!ini) return kIniErrOutOfMemory;
    PutHardwareFile(ini, record);
    const int result = Ini_WriteToFile(ini, path.c_str());
    Ini_Dispose(ini);
    return result;
}
