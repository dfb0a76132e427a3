#pragma once
// How a failed expectation shows Qt's text types: as their text, not as a list of 16-bit code
// units. Found by GoogleTest through argument-dependent lookup (Qt's types live in the global
// namespace, as these functions do).

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
