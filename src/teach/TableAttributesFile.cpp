/*
 * Reads the 64 row sections of a table-attributes file into plain arrays. Each teach row gets the
 * integer under "Row color" when that read succeeds, or else a default taken in turn from a
 * 15-entry table. Each row also gets its "Row specification" text. Rows that fell back to a
 * default are listed in ascending order, so the caller can report them.
 */
#include "TableAttributesFile.h"

#include <cstdio>
#include <cstring>

#include "IniText.h"

namespace {

constexpr std::array<std::int32_t, 15> kDefaultColourTable = {
    0xFF0000, 0x80FF00, 0x0000FF, 0x000000, 0xFF80C0, 0xFFFF00, 0x808000, 0x800080,
    0x80FFFF, 0xFF0080, 0x400080, 0xFF00FF, 0x008000, 0x408080, 0x800000};

}  // namespace

void TableAttributeSectionName(int row, char (&name)[64]) {
    std::snprintf(name, sizeof name, "%s%d", kTableAttrSectionPrefix, row);
}

std::int32_t DefaultRowColour(int row) {
    // The double modulo keeps the index in 0..14 for negative rows too: row 17 gives 2, and row -1
    // gives (-1 + 15) % 15 = 14.
    const int index = ((row % 15) + 15) % 15;
    return kDefaultColourTable[static_cast<std::size_t>(index)];
}

TableAttributeRows ReadTableAttributeRows(IniText* ini) {
    TableAttributeRows rows;
    for (int r = 0; r < kRowColourCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        char section[64];
        TableAttributeSectionName(r, section);
        std::int32_t colour = 0;
        if (Ini_GetInt(ini, section, kRowColourKey, &colour) == 1) {
            rows.colours[i] = colour;
        } else {
            rows.colours[i] = DefaultRowColour(r);
            rows.defaulted.push_back(r);
        }
        // One byte more than the longest specification, so the read can end in a NUL; strnlen
        // below still stops at the buffer size.
        char specification[kRowSpecificationMax + 1];
        Ini_GetStringIntoBuffer(ini, section, kRowSpecificationKey, specification,
                                sizeof specification);
        rows.specifications[i].assign(specification, strnlen(specification, sizeof specification));
    }
    return rows;
}
