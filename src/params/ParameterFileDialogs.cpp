// SEND and GET with the FILE target: the dialogs, the confirmations and the reports around
// the parameter file's text.

#include <QDir>

#include "AppState.h"
#include "ModeRules.h"
#include "ParameterBlockControls.h"
#include "ParameterFile.h"
#include "ParameterFileDialogs.h"
#include "ParameterTransfer.h"
#include "Popups.h"

namespace {

QString S(const char* text) {
    return QString::fromLatin1(text);
}

const QString kAttention = S("ATTENTION!");
constexpr const char* kMsgNoFile = "No file was selected!";
constexpr const char* kMsgNotParameterFile =
    "Selected file is not a parameter file! \nDo you want to proceed anyway?";
constexpr const char* kMsgVersionMismatch =
    "Selected file and scope version do not match! \nDo you want to proceed anyway?";
constexpr const char* kMsgNothingRead = "No parameter where read!";

FileSelection SelectParameterFile(bool save) {
    return RememberedFileSelectPopup(g_parameterFilePath, g_app.projectDir,
                                     S(kParamFileDefaultName), S("*.ini"), S("Parameter"), save);
}

// True when the file was read into the block (after any confirmation it needed).
bool ReadParameterFile(IniText* ini) {
    const FileHeaderCheck header = CheckFileHeader(ini, kParamFileType, kProgramVersion);
    if (!header.typeMatches && !ConfirmReadAnyway(kMsgNotParameterFile)) return false;
    if (!header.versionMatches && !ConfirmReadAnyway(kMsgVersionMismatch)) return false;
    const ParameterReadReport report = ReadParameterSections(ini, g_parameterBlock);
    if (!report.missingParameters.empty()) {
        MessagePopup(S("Attention!"), S(kMsgMissingParametersHead) +
                                          QString::fromStdString(report.missingParameters));
    }
    if (!report.missingTeachVectors.empty()) {
        MessagePopup(S("Attention!"), S(kMsgMissingVectorsHead) +
                                          QString::fromStdString(report.missingTeachVectors));
    }
    return true;
}

}  // namespace

void PutParameterSections(IniText* ini) {
    PutParameterSections(ini, g_parameterBlock);
}

void SaveParameterFile() {
    const FileSelection choice = SelectParameterFile(true);
    if (choice.result != kFileSelectExisting && choice.result != kFileSelectNew) {
        MessagePopup(kAttention, S(kMsgNoFile));
        return;
    }
    ControlsToParameterBlock();
    IniText* ini = Ini_New(0);
    if (!ini) return;
    PutParameterFileInfo(ini);
    PutParameterSections(ini);
    const QByteArray path = QDir::toNativeSeparators(choice.path).toLocal8Bit();
    const int written = Ini_WriteToFile(ini, path.constData());
    Ini_Dispose(ini);
    // The store replaces the file only once the whole text is written, so a failure leaves
    // the previous file as it was; say so rather than let the operator rely on the new one.
    if (written < 0) FileNotSavedPopup(choice.path);
}

void LoadParameterFile() {
    const FileSelection choice = SelectParameterFile(false);
    if (choice.result != kFileSelectExisting) {
        MessagePopup(kAttention, S(kMsgNoFile));
        return;
    }
    IniText* ini = Ini_New(0);
    if (!ini) return;
    const QByteArray path = QDir::toNativeSeparators(choice.path).toLocal8Bit();
    if (Ini_ReadFromFile(ini, path.constData()) == kIniErrFileTooLarge) {
        Ini_Dispose(ini);
        FileNotReadPopup(choice.path, S(kIniFileTooLargeText) + S("\nNo parameter was changed."));
        return;
    }
    const bool read = ReadParameterFile(ini);
    Ini_Dispose(ini);
    // Declined: the controls keep what the operator has, edits not yet sent included.
    if (!read) return;
    ParameterBlockToControls();
    ApplyModeRules();
    if (g_graphActions.plotTaughtRegions) g_graphActions.plotTaughtRegions();
    if (g_graphActions.refreshGraphs) g_graphActions.refreshGraphs();
}

bool ConfirmReadAnyway(const char* question) {
    if (ConfirmPopup(kAttention, S(question)) == 1) return true;
    MessagePopup(kAttention, S(kMsgNothingRead));
    return false;
}
