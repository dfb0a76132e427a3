/*
 * Tracks parameter work not yet sent by comparing what the window's parameter model holds with the
 * block it remembers for the sensor, and shows the result on the SEND button. Remembering or
 * forgetting a block, and any change the model announces once WatchForUnsentWork listens, rebuild
 * the button's caption and tool tip. The confirmation questions take their text from the same
 * difference. The recovery pair writes the shown values beside the remembered block to an INI
 * file, then at the next start reads them back and offers to restore them.
 */
#include "UnsentWork.h"

#include <QFile>
#include <QPushButton>

#include "IniText.h"
#include "ModeRules.h"
#include "Panels.h"
#include "ParameterBlockControls.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "ParameterView.h"
#include "Popups.h"

namespace {

constexpr const char* kSendCaption = "SEND";
constexpr const char* kUnsentMark = " *";
constexpr const char* kSendShortcutTip = "F9";

// The sensor's block is the window's parameter model's: what the controls show is unsent
// where the two differ.
bool SensorKnown() {
    return ShownParameters().SensorKnown();
}

const ParameterBlock& SensorBlock() {
    return ShownParameters().SensorBlock();
}

BlockDifference ControlsDifference() {
    // Before the parameter panel exists (no POWER control) there is nothing to compare, and the
    // difference is empty.
    if (!g_ui.param.power) return {};
    return ShownParameters().Unsent();
}

void ShowMarker(const BlockDifference& difference) {
    QPushButton* send = g_ui.main.send;
    if (!send) return;
    // For example, with POWER unsent the caption reads "SEND *" and the tip is "F9" followed by
    // the description lines.
    const QString caption = QString::fromLatin1(kSendCaption) +
                            (difference.Any() ? QString::fromLatin1(kUnsentMark) : QString());
    QString tip = QString::fromLatin1(kSendShortcutTip);
    if (difference.Any()) {
        tip += QStringLiteral("\nNot sent to the sensor yet:\n") +
               QString::fromStdString(DescribeDifference(difference));
    }
    if (send->text() != caption) send->setText(caption);
    if (send->toolTip() != tip) send->setToolTip(tip);
}

}  // namespace

void RememberSensorBlock(const ParameterBlock& block) {
    ShownParameters().RememberSensorBlock(block);
    RefreshUnsentMarker();
}

void ForgetSensorBlock() {
    ShownParameters().ForgetSensorBlock();
    // An empty difference gives the plain SEND caption and the bare F9 tip.
    ShowMarker({});
}

QString UnsentWorkDescription() {
    return QString::fromStdString(DescribeDifference(ControlsDifference()));
}

void RefreshUnsentMarker() {
    ShowMarker(ControlsDifference());
}

bool ConfirmDiscardUnsentWork(DiscardReason reason) {
    const QString changes = UnsentWorkDescription();
    // An empty description means nothing differs or no block is remembered, which counts as
    // consent without a question.
    if (changes.isEmpty()) return true;
    const QString consequence =
        reason == DiscardReason::Connect
            ? QStringLiteral(
                  "TRY TO CONNECT reads the parameters of the sensor \nand discards "
                  "these changes.")
            : QStringLiteral("Closing the program discards these changes.");
    // Only an answer of 1 agrees; any other answer keeps the work.
    return ConfirmPopup(QStringLiteral("ATTENTION!"),
                        QStringLiteral("CHANGES NOT SENT TO THE SENSOR! \n\n") + changes +
                            QStringLiteral("\n\n") + consequence +
                            QStringLiteral(" \nDo you want to proceed anyway?")) == 1;
}

bool HasUnsentWork() {
    return ControlsDifference().Any();
}

UnsentWorkChoice AskBeforeReadingOverUnsentWork(ReadOverWork reading) {
    const QString changes = UnsentWorkDescription();
    if (changes.isEmpty()) return UnsentWorkChoice::Discard;
    QString question = QStringLiteral("CHANGES NOT SENT TO THE SENSOR! \n\n") + changes;
    QStringList choices;
    if (reading == ReadOverWork::Connect) {
        question += QStringLiteral(
            "\n\nREAD PARAMETERS: connect and read the parameters of the sensor; \nthese "
            "changes are discarded. \nKEEP CHANGES: connect and identify the sensor only; \nthe "
            "changes stay in the controls, not sent. \nCANCEL: do not connect.");
        choices = {QStringLiteral("READ PARAMETERS"), QStringLiteral("KEEP CHANGES"),
                   QStringLiteral("CANCEL")};
    } else {
        question += QStringLiteral(
            "\n\nREAD PARAMETERS: GET reads the parameters of the sensor; \nthese changes are "
            "discarded. \nKEEP CHANGES: no GET; the changes stay in the controls, not sent.");
        choices = {QStringLiteral("READ PARAMETERS"), QStringLiteral("KEEP CHANGES")};
    }
    // The last choice is the popup's safe answer: index 2, CANCEL, for a connect, and index 1,
    // KEEP CHANGES, for GET.
    const int safe = static_cast<int>(choices.size()) - 1;
    switch (ChoicePopup(QStringLiteral("ATTENTION!"), question, choices, safe)) {
        case 0:
            return UnsentWorkChoice::Discard;
        case 1:
            return UnsentWorkChoice::Keep;
        // Any answer other than 0 or 1, including index 2 of the connect question, is Cancel.
        default:
            return UnsentWorkChoice::Cancel;
    }
}

bool KeepUnsentWorkForRecovery(const QString& path) {
    // Without a known sensor block, or before the panel exists, there is nothing to measure unsent
    // work against.
    if (!SensorKnown() || !g_ui.param.power) return false;
    // Reserved words are never shown; take them from the sensor's block.
    ParameterBlock shown = SensorBlock();
    TakeShownParameters(shown);
    if (!CompareParameterBlocks(shown, SensorBlock()).Any()) return false;
    IniText* ini = Ini_New(0);
    PutUnsentWorkFile(ini, shown, SensorBlock());
    // The work counts as kept only when Ini_WriteToFile returns 0; the INI object is disposed
    // either way.
    const int written = Ini_WriteToFile(ini, QFile::encodeName(path).constData());
    Ini_Dispose(ini);
    return written == 0;
}

void OfferKeptUnsentWork(const QString& path, bool sensorRead) {
    if (!QFile::exists(path)) return;
    // Reserved row words are not kept: they stay those of the block the program holds.
    ParameterBlock shown = g_parameterBlock;
    ParameterBlock keptSensor = g_parameterBlock;
    IniText* ini = Ini_New(0);
    // The read succeeds only when the file parses and ReadUnsentWorkFile fills both blocks; a
    // failed read asks nothing and goes on to remove the file.
    const bool read = Ini_ReadFromFile(ini, QFile::encodeName(path).constData()) == 0 &&
                      ReadUnsentWorkFile(ini, shown, keptSensor);
    Ini_Dispose(ini);
    // What the kept values are unsent against: the sensor as read at this start, or as it was
    // known when the work was kept.
    const ParameterBlock sensor = sensorRead && SensorKnown() ? SensorBlock() : keptSensor;
    const BlockDifference difference = CompareParameterBlocks(shown, sensor);
    if (read && difference.Any()) {
        const QString question =
            QStringLiteral(
                "CHANGES NOT SENT TO THE SENSOR WERE KEPT \nWHEN THE PROGRAM WAS ENDED! \n\n") +
            QString::fromStdString(DescribeDifference(difference)) +
            QStringLiteral(
                "\n\nRESTORE: show these changes in the controls again, not sent. \nDISCARD: "
                "delete them.");
        const int choice = ChoicePopup(QStringLiteral("ATTENTION!"), question,
                                       {QStringLiteral("RESTORE"), QStringLiteral("DISCARD")}, 0);
        if (choice == 0) {
            // The block is set, pushed into the controls, then the mode rules and graphs follow
            // the controls. The sensor block is remembered last, so the marker compares the
            // restored values against it.
            g_parameterBlock = shown;
            ParameterBlockToControls();
            ApplyModeRules();
            if (g_graphActions.plotTaughtRegions) g_graphActions.plotTaughtRegions();
            if (g_graphActions.refreshGraphs) g_graphActions.refreshGraphs();
            RememberSensorBlock(sensor);
        }
    }
    // The file is removed whatever was read or chosen, so kept work is offered at most once.
    QFile::remove(path);
}

void WatchForUnsentWork() {
    // The marker follows the model, whatever changed it: an edit in a control, a quiet write by
    // the program, a forced value of the mode rules, a remembered block.
    static const int listening = ShownParameters().Listen(
        {{}, {}, {}, [](const BlockDifference&) { RefreshUnsentMarker(); }});
    (void)listening;
    ForgetSensorBlock();
}
