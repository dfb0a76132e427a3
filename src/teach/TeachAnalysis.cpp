// What the teach table would do with measurements already taken: REPLAY on the teach page
// classifies a record file again with the table as shown, and the two teach panels warn before
// they write a row that would not accept the frames it was taught from.

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <string>
#include <vector>

#include "AppState.h"
#include "BusyCursor.h"
#include "Controls.h"
#include "Events.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "Popups.h"
#include "RecordReplay.h"
#include "RecorderFile.h"
#include "Teach.h"
#include "TeachInternal.h"

namespace {

// The record file is read in pieces of 1 << 20 bytes, so a large file reaches the replay parser a
// piece at a time instead of being loaded whole.
constexpr qint64 kReadPiece = 1 << 20;

// The record file the last replay read; the file dialog starts there.
QString g_replayFilePath;

// Right-aligned, vertically centred number cell; the table takes the item over once setItem is
// called with it.
QTableWidgetItem* ReplayCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Puts the file name and the tally's summary (plus the count of unreadable lines, when there are
// any) into the summary control. It then fills one table row per entry of ReplayRowCounts: the row
// number with its colour swatch, the lines BEFORE and the lines AFTER. Finally it shows both
// controls and undims the clear button.
void ShowReplayResult(const QString& path, const ReplayTally& tally) {
    TeachPageUi& t = g_ui.teach;
    QString summary = QFileInfo(path).fileName() + QStringLiteral(": ") +
                      QString::fromStdString(ReplaySummaryText(tally));
    if (tally.malformed > 0)
        summary += QStringLiteral(", %1 not read").arg(static_cast<qulonglong>(tally.malformed));
    SetCtrlVal(t.replaySummary, summary);
    const std::vector<ReplayRowCount> rows = ReplayRowCounts(tally);
    QTableWidget* table = t.replayTable;
    // Setting the row count first gives setItem rows to fill, and it drops rows left over from a
    // longer earlier replay.
    table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < table->rowCount(); ++r) {
        const ReplayRowCount& row = rows[static_cast<std::size_t>(r)];
        QTableWidgetItem* colour = ReplayCell(QString::number(row.color));
        // The row's colour as a swatch beside the number, as the graphs draw its lines.
        if (row.color < kTeachRows && g_rowColorLookup)
            colour->setData(Qt::DecorationRole, ColorFromRgb(g_rowColorLookup(row.color)));
        table->setItem(r, 0, colour);
        table->setItem(r, 1, ReplayCell(QString::number(static_cast<qulonglong>(row.before))));
        table->setItem(r, 2, ReplayCell(QString::number(static_cast<qulonglong>(row.after))));
    }
    SetCtrlVisible(t.replaySummary, true);
    SetCtrlVisible(t.replayTable, true);
    SetCtrlDimmed(t.replayClear, false);
}

// TOL in the three-dimensional modes; otherwise siTO in the si modes and CTO in the rest.
QString ColourTolCaption(int calcMode) {
    if (IsThreeDimensional(static_cast<std::uint16_t>(calcMode))) return QStringLiteral("TOL");
    return IsSiMode(static_cast<std::uint16_t>(calcMode)) ? QStringLiteral("siTO")
                                                          : QStringLiteral("CTO");
}

QString IntensityTolCaption(int calcMode) {
    return IsSiMode(static_cast<std::uint16_t>(calcMode)) ? QStringLiteral("MTO")
                                                          : QStringLiteral("ITO");
}

}  // namespace

bool OpenChosenRecordFile(QString& remembered, QFile& file, QString& chosen) {
    // With nothing remembered yet, the dialog starts at the recorder's file, and that path becomes
    // the remembered one.
    if (remembered.isEmpty()) remembered = g_recordFilePath;
    const FileSelection choice = RememberedFileSelectPopup(
        remembered, g_app.projectDir, QString::fromLatin1(kRecordFileName), QStringLiteral("*.dat"),
        QStringLiteral("FILENAME!"), false);
    // Cancelling returns false without a message; any other result goes on to open the chosen
    // path.
    if (choice.result == kFileSelectCancelled) return false;
    chosen = choice.path;
    file.setFileName(choice.path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("THE RECORD FILE CAN NOT BE READ \n") + choice.path);
        return false;
    }
    return true;
}

// Works on a copy of g_parameterBlock that TakeShownParameters fills from the controls; the block
// itself is left as it was.
ParameterBlock ShownParameterBlock() {
    ParameterBlock shown = g_parameterBlock;
    TakeShownParameters(shown);
    return shown;
}

// Feeds the file piece by piece to FeedRecordReplay until the file ends or a piece shows it is not
// a record file, then lets FinishRecordReplay close the replay. Only a file accepted all the way
// through gets its tally shown and its points plotted; otherwise only the ATTENTION popup appears.
void ReplayRecordFile() {
    QFile file;
    QString chosen;
    if (!OpenChosenRecordFile(g_replayFilePath, file, chosen)) return;
    // The table as the operator sees it, sent or not.
    const EvaluationTable table = PrepareEvaluation(ShownParameterBlock());
    RecordReplay replay = StartRecordReplay(table);
    std::vector<ClassifiedPoint> points;
    // The replay stores its classified points through this pointer, so points must outlive every
    // feed and finish call below.
    replay.points = &points;
    std::string discarded;
    bool recordFile = true;
    ShowBusyCursor(true);
    while (recordFile) {
        const QByteArray piece = file.read(kReadPiece);
        if (piece.isEmpty()) break;
        recordFile =
            FeedRecordReplay(replay, std::string_view(piece.constData(), piece.size()), discarded);
        // The discarded text from each piece is not used here and is emptied before the next
        // piece.
        discarded.clear();
    }
    // Finish runs only when every piece was accepted; an empty file skips the loop and goes
    // straight to Finish, which decides whether it counts as a record file.
    if (recordFile) recordFile = FinishRecordReplay(replay, discarded);
    // The busy cursor is restored before any popup is shown.
    ShowBusyCursor(false);
    if (!recordFile) {
        MessagePopup(QStringLiteral("ATTENTION!"),
                     QStringLiteral("Selected file is not a record file! \n") + chosen);
        return;
    }
    ShowReplayResult(chosen, replay.tally);
    PlotReplayedPoints(points, table);
}

void ClearReplay() {
    ClearReplayResult();
}

// Builds the row from cells at offset 0 and lets CheckSpread count the frames outside it. When
// some lie outside, it lists the tolerances the check reports as needed, with the mode's captions,
// for example "3 OF 20 CAPTURED FRAMES LIE OUTSIDE THE TOLERANCE OF ROW 5. CTO 12 AND ITO 40 WOULD
// HOLD THEM ALL."
bool ConfirmTaughtRowHoldsFrames(int row, std::span<const std::uint16_t, kTeachValuesPerRow> cells,
                                 std::span<const Measurement> frames, int calcMode, int evalMode,
                                 bool recorded) {
    const auto calc = static_cast<std::uint16_t>(calcMode);
    const auto eval = static_cast<std::uint16_t>(evalMode);
    // No frames, or a threshold mode: there is nothing to check, so the row is written without
    // asking.
    if (frames.empty() || IsThresholdMode(eval)) return true;
    const SpreadCheck check = CheckSpread(RowFromCells(cells, 0, calc), frames, eval, calc);
    if (check.outside == 0) return true;
    QStringList needed;
    if (check.colourTolUsed)
        needed << ColourTolCaption(calcMode) + QStringLiteral(" %1").arg(check.colourTol);
    if (check.intensityTolUsed)
        needed << IntensityTolCaption(calcMode) + QStringLiteral(" %1").arg(check.intensityTol);
    const QString text =
        QStringLiteral(
            "%1 OF %2 %3 LIE OUTSIDE THE TOLERANCE OF ROW %4. \n"
            "%5 WOULD HOLD THEM ALL. \n\nDo you want to teach the row anyway?")
            .arg(check.outside)
            .arg(frames.size())
            .arg(recorded ? QStringLiteral("RECORDED VALUES") : QStringLiteral("CAPTURED FRAMES"))
            .arg(row)
            .arg(needed.join(QStringLiteral(" AND ")));
    // Only an answer of 1 from the popup keeps the row; any other answer stops the panel from
    // writing it.
    return ConfirmPopup(QStringLiteral("ATTENTION!"), text) == 1;
}
