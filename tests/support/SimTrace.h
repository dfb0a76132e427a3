#pragma once
// Reading the simulator's trace (started with trace on): the frames it sent, as words.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "support/SimProcess.h"

// The first four data words of every frame traced with tag ("REP cmd=8", "FRM cmd=8", ...),
// from the little-endian data bytes after "data=".
template <class Word>
std::vector<std::array<Word, 4>> TracedFrameWords(SimProcess& sim, const QString& tag) {
    std::vector<std::array<Word, 4>> words;
    for (const QString& line : sim.traceLines()) {
        if (!line.startsWith(tag)) continue;
        const QStringList hex =
            line.mid(line.indexOf(QStringLiteral("data=")) + 5).split(QLatin1Char(' '));
        std::array<Word, 4> w{};
        for (int i = 0; i < 4 && 2 * i + 1 < hex.size(); ++i)
            w[static_cast<std::size_t>(i)] = static_cast<Word>(
                hex[2 * i].toUInt(nullptr, 16) | (hex[2 * i + 1].toUInt(nullptr, 16) << 8));
        words.push_back(w);
    }
    return words;
}
