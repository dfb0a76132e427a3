#pragma once
// The reference the analysis benchmarks measure against: reading a record file in pieces and
// splitting every line at its tabs, with nothing classified. Shared so every benchmark compares
// with the same plain read.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Reads in pieces of pieceSize bytes and splits every line at its (first 16) tabs, adding the
// field count and the last field's start to checksum so the work is not optimised away. With
// out, every piece read is also written there (what a replay that changes nothing writes).
inline void SplitRecordLines(std::FILE* in, std::FILE* out, std::size_t pieceSize,
                             std::size_t& checksum) {
    std::string piece(pieceSize, '\0');
    std::string pending;
    std::size_t fields[16];
    const auto split = [&](std::string_view line) {
        std::size_t n = 0, begin = 0;
        while (n < 16) {
            fields[n++] = begin;
            const void* tab = std::memchr(line.data() + begin, '\t', line.size() - begin);
            if (!tab) break;
            begin = static_cast<std::size_t>(static_cast<const char*>(tab) - line.data()) + 1;
        }
        checksum += n + fields[n - 1];
    };
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
        if (got == 0) break;
        if (out) std::fwrite(piece.data(), 1, got, out);
        std::string_view rest(piece.data(), got);
        if (!pending.empty()) {
            const std::size_t lf = rest.find('\n');
            pending += rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
            if (lf == std::string_view::npos) continue;
            split(pending);
            pending.clear();
            rest.remove_prefix(lf + 1);
        }
        for (;;) {
            const void* lf = std::memchr(rest.data(), '\n', rest.size());
            if (!lf) break;
            const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - rest.data());
            split(rest.substr(0, end));
            rest.remove_prefix(end + 1);
        }
        pending.assign(rest);
    }
    if (!pending.empty()) split(pending);
}
