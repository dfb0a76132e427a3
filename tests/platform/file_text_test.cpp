// Text read from files: UTF-8 when it is UTF-8, Latin-1 otherwise, and a UTF-8 character cut
// by the end of a read buffer dropped rather than the whole text misread.

#include <gtest/gtest.h>

#include "FileText.h"

namespace {

TEST(FileTextTest, DecodesUtf8OrLatin1) {
    struct Row {
        const char* name;
        const char* bytes;
        std::size_t bufferSize;
        QString text;
    };
    const Row rows[] = {
        {"plain ASCII", "PRESS 2", 0, QStringLiteral("PRESS 2")},
        {"UTF-8", "Bl\xc3\xa4u", 0, QStringLiteral("Bl\u00e4u")},
        {"Latin-1", "Bl\xe4u", 0, QStringLiteral("Bl\u00e4u")},
        {"Latin-1 ending in a lead-like byte", "Bl\xe4", 0, QStringLiteral("Bl\u00e4")},
        // A buffer of 5 bytes holds 4: "ab" and the first two of the three bytes of U+20AC.
        {"UTF-8 cut at the buffer's end", "ab\xe2\x82", 5, QStringLiteral("ab")},
        // The same bytes in a larger buffer were not cut: they are Latin-1.
        {"short text is not cut", "ab\xe2\x82", 100, QStringLiteral("ab\u00e2\u0082")},
        {"empty", "", 0, QString()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TextFromFile(row.bytes, row.bufferSize), row.text) << row.name;
    EXPECT_EQ(TextFromFile(nullptr), QString());
}

}  // namespace
