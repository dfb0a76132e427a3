#include "FileText.h"

#include <QStringDecoder>

namespace {

// Length of bytes without a UTF-8 sequence that a fixed-size read buffer cut off at its end.
qsizetype WithoutCutSequence(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
        const qsizetype needed = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return needed > back ? n - back : n;
    }
    return n;
}

}  // namespace

QString TextFromFile(const char* bytes, std::size_t bufferSize) {
    if (!bytes) return {};
    const QByteArrayView view(bytes);
    const bool full = bufferSize > 0 && static_cast<std::size_t>(view.size()) + 1 >= bufferSize;
    const QByteArrayView whole = full ? view.first(WithoutCutSequence(view)) : view;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(whole);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(view);
}
