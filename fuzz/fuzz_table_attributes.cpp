// Feeds arbitrary bytes as a table-attributes file to the reader of its 64 row sections, with
// the report of defaulted rows on, as loading the file does.
#include <cstdint>

#include "IniText.h"
#include "PanelsOnce.h"
#include "TableAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PanelsSetUp();
    const QByteArray path = WriteInputFile("TableAttributes.ini", data, size).toLocal8Bit();
    IniText* ini = Ini_New(0);
    if (!ini) return 0;
    Ini_ReadFromFile(ini, path.constData());
    ReadTableAttributeSections(ini, true);
    Ini_Dispose(ini);
    return 0;
}
