/*
 * Formats the record file's text and appends it to disk, opening and closing the file on every
 * call. RecordHeaderText and RecordLineText build strings; AppendToRecordFile writes them.
 * WriteRecordHeader and StartRecordLines decide whether a header goes in first, and
 * AppendRecordLine counts each line of a session as written or failed. The message functions build
 * the warnings shown when the file, a header or a line could not be written.
 */
#include "RecorderFile.h"

#include <QFile>
#include <QFileInfo>

#include "Clock.h"

QString g_recordFilePath;

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

QString DefaultRecordFilePath(const QString& projectDir) {
    return projectDir + QLatin1Char('/') + QLatin1String(kRecordFileName);
}

std::string RecordHeaderText(std::string_view title, std::string_view panelId) {
    // The leading LF puts the title on a line of its own even when the header is appended after
    // text whose last line has no line end.
    std::string text = "\n";
    text += kRecordTitlePrefix;
    text += title;
    text += kLineEnd;
    if (!panelId.empty()) {
        text += kRecordPanelIdPrefix;
        text += panelId;
        text += kLineEnd;
    }
    text += kLineEnd;
    text += kRecordColumnTitles;
    text += kLineEnd;
    return text;
}

std::string RecordLineText(const DataFrame& frame, std::string_view date, std::string_view time) {
    std::string text;
    text.reserve(96);
    text += date;
    text += '\t';
    text += time;
    // Word indices kDwRed through kDwTemp inclusive give the eleven word columns after date and
    // time, each preceded by a tab; delta C comes from frame.deltaC() so it is written signed.
    for (std::size_t w = kDwRed; w <= kDwTemp; ++w) {
        text += '\t';
        if (w == kDwDeltaC)
            text += std::to_string(frame.deltaC());
        else
            text += std::to_string(frame.words[w]);
    }
    text += kLineEnd;
    return text;
}

bool AppendToRecordFile(const QString& path, std::string_view text) {
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const auto size = static_cast<qint64>(text.size());
    // Success needs the full byte count and a successful flush; the error state is checked again
    // after close, which also writes buffered data.
    bool ok = file.write(text.data(), size) == size && file.flush();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

bool WriteRecordHeader(const QString& path, std::string_view title, std::string_view panelId,
                       bool replace) {
    // A file that cannot be deleted must not get a second header in its middle.
    if (replace && QFileInfo::exists(path) && !QFile::remove(path)) return false;
    return AppendToRecordFile(path, RecordHeaderText(title, panelId));
}

bool RecordFileWritable(const QString& path) {
    if (path.isEmpty()) return false;
    // Existence must be read before open, because opening for append creates a missing file.
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    file.close();
    if (!existed) file.remove();
    return true;
}

bool StartRecordLines(const QString& path, std::string_view title, std::string_view panelId) {
    // Any existing content counts as started, so no header is added; a missing file reports size 0
    // and gets the header.
    if (QFileInfo(path).size() > 0) return true;
    return AppendToRecordFile(path, RecordHeaderText(title, panelId));
}

bool AppendRecordLine(RecordSession& session, const DataFrame& frame) {
    const QDateTime now = QDateTime::currentDateTime();
    const bool ok = AppendToRecordFile(
        session.path,
        RecordLineText(frame, DateStr(now).toStdString(), TimeStr(now).toStdString()));
    // Exactly one counter rises per call, so written plus failed equals the frames offered to the
    // session.
    ++(ok ? session.linesWritten : session.linesFailed);
    return ok;
}

QString LinesNotWrittenText(const QString& path, std::uint32_t failed) {
    // The word is LINE only for a count of exactly 1, and LINES otherwise, 0 included.
    return QStringLiteral(
               "%1 %2 COULD NOT BE WRITTEN TO THE RECORD FILE \n%3 \n"
               "Make sure, that the folder exists and can be written \nand that the "
               "file is not opened by any other program.")
        .arg(failed)
        .arg(failed == 1 ? QStringLiteral("LINE") : QStringLiteral("LINES"))
        .arg(path);
}

QString RecordFileNotWritableText(const QString& path) {
    return QStringLiteral(
               "THE RECORD FILE CAN NOT BE WRITTEN \n%1 \n"
               "Make sure, that the folder exists and can be written \nand that the "
               "file is not opened by any other program. \nRecording will not be done! ")
        .arg(path);
}

QString HeaderNotWrittenText(const QString& path) {
    return QStringLiteral(
               "THE HEADER COULD NOT BE WRITTEN TO THE RECORD FILE \n%1 \n"
               "Make sure, that the folder exists and can be written \nand that the "
               "file is not opened by any other program.")
        .arg(path);
}
