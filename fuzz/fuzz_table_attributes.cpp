// Feeds arbitrary bytes as a table-attributes file to the reader of its 64 row sections (the core
// reader, no panels) and checks its contract against the INI store itself: a row's colour is its
// "Row color" integer where the key holds one, else the row's default and the row is listed as
// defaulted; a specification is the key's text up to its first NUL, at most 99 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IniText.h"
#include "TableAttributesFile.h"
#include "WorkFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteWorkFile(kTableAttrDefaultName, data, size);
    IniText* ini = Ini_New(0);
    if (!ini) return 0;
    Ini_ReadFromFile(ini, path.c_str());
    const TableAttributeRows rows = ReadTableAttributeRows(ini);
    std::size_t listed = 0;
    for (int r = 0; r < kRowColourCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        char section[64];
        TableAttributeSectionName(r, section);
        std::int32_t colour = 0;
        const bool present = Ini_GetInt(ini, section, kRowColourKey, &colour) == 1;
        if (rows.colours[i] != (present ? colour : DefaultRowColour(r))) std::abort();
        if (!present) {
            if (listed >= rows.defaulted.size() || rows.defaulted[listed] != r) std::abort();
            ++listed;
        }
        const std::string& specification = rows.specifications[i];
        if (specification.size() > static_cast<std::size_t>(kRowSpecificationMax) ||
            std::memchr(specification.data(), 0, specification.size()))
            std::abort();
    }
    if (listed != rows.defaulted.size()) std::abort();
    Ini_Dispose(ini);
    return 0;
}
