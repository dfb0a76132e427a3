/*
 * Keeps one indicator colour per teach row in g_rowColours and paints it into the teach table
 * model and into the colour column of the attributes, group and hold tables. In the hold table,
 * row r shows in row r + 1. Saving writes each row's colour and specification text into INI
 * sections after a file header. The colours are taken from the attributes table's cell
 * backgrounds, and g_rowColours is copied from them. Loading checks the header, fills g_rowColours
 * and the specification column, and reports rows that fell back to defaults. Only then do
 * ShowRowColours and PlotTaughtRegions show the result.
 */
#include "TableAttributes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <cstdio>

#include "AppState.h"
#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "FileText.h"
#include "IniFileHeader.h"
#include "IniText.h"
#include "Live.h"
#include "PanelControls.h"
#include "Panels.h"
#include "ParameterFile.h"
#include "ParameterFileDialogs.h"
#include "Popups.h"
#include "TeachTableModel.h"

std::array<std::int32_t, kRowColourCount> g_rowColours = {};
// The last path picked in the file dialogs; the next dialog starts there.
QString g_tableAttributesPath;

namespace {

QString S(const char* text) {
    return QString::fromLatin1(text);
}

// Written into the header on save and compared on load; a mismatch only asks before reading on.
constexpr const char* kProgramVersionText = "KOLVEX-Dodid V1.1";

// The page's popups carry this title, help included.
constexpr const char* kInfoTitle = "Info";
const QString kAttention = S("ATTENTION!");

constexpr const char* kMsgResetQuestion = "Do you really want to reset the table?";
constexpr const char* kMsgNoFile = "No file was selected!";
constexpr const char* kMsgNotAttributesFile =
    "Selected file is not a table attributes file! \nDo you want to proceed anyway?";
constexpr const char* kMsgVersionMismatch =
    "Selected file and scope version do not match! \nDo you want to proceed anyway?";
// The names of the defaulted sections follow this text, one per line.
constexpr const char* kMsgFailedRowsHead =
    "Following teach vectors could not be read \nand where set to default value:\n\n";

void SetCellBackground(QTableWidget* table, int row, int column, std::int32_t colour) {
    // Rows or columns outside the table are ignored.
    if (!table || row < 0 || row >= table->rowCount() || column >= table->columnCount()) return;
    // A colour is no edit of the row: the tables' callbacks (the GROUP table's switches the
    // page) must not see it.
    const QSignalBlocker blocker(table);
    QTableWidgetItem* item = table->item(row, column);
    // A cell without an item gets one so that it can carry the colour.
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setBackground(ColorFromRgb(static_cast<std::uint32_t>(colour)));
}

std::int32_t CellBackground(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table ? table->item(row, column) : nullptr;
    // A cell that was never coloured counts as the row's default colour, so saving it writes the
    // default.
    if (!item || item->background().style() == Qt::NoBrush) return DefaultRowColour(row);
    return static_cast<std::int32_t>(RgbFromColor(item->background().color()));
}

FileSelection SelectTableAttributesFile(bool save) {
    return RememberedFileSelectPopup(g_tableAttributesPath, g_app.projectDir,
                                     S(kTableAttrDefaultName), S("*.ini"), S("TableAttributes"),
                                     save);
}

}  // namespace

std::uint32_t RowColourLookup(int row) {
    if (row < 0 || row >= kRowColourCount) return 0;
    // Out-of-range rows give 0. The mask keeps the 24-bit RGB; for example, 0x12FF8000 gives
    // 0xFF8000.
    return static_cast<std::uint32_t>(g_rowColours[static_cast<std::size_t>(row)]) & 0xFFFFFFu;
}

void ResetRowColourList() {
    for (int r = 0; r < kRowColourCount; ++r)
        g_rowColours[static_cast<std::size_t>(r)] = DefaultRowColour(r);
}

void SetRowCellColours(int row, std::int32_t colour) {
    if (row < 0 || row >= kRowColourCount) return;
    // The teach table model takes the colour first; the three widget tables only mirror it.
    ShownTeachTable().SetRowColour(row, static_cast<std::uint32_t>(colour));
    SetCellBackground(g_ui.attr.table, row, 1, colour);
    SetCellBackground(g_ui.groupHold.groupTable, row, 1, colour);
    SetCellBackground(g_ui.groupHold.holdTable, row + 1, 1, colour);
}

void ShowRowColours() {
    for (int r = 0; r < kRowColourCount; ++r)
        SetRowCellColours(r, g_rowColours[static_cast<std::size_t>(r)]);
}

void ApplyColourMode() {
    const AttributesPageUi& a = g_ui.attr;
    // Value 1 is automatic: the manual row, colour and set controls are dimmed, and the colour
    // indicator on the data page is shown.
    const bool automatic = GetCtrlValInt(a.colorMode) == 1;
    SetCtrlDimmed(a.row, automatic);
    SetCtrlDimmed(a.color, automatic);
    SetCtrlDimmed(a.setRowColor, automatic);
    if (g_ui.data.colorIndicator) SetCtrlVisible(g_ui.data.colorIndicator, automatic);
}

void SetRowColour() {
    const int row = GetCtrlValInt(g_ui.attr.row);
    // Rows out of range leave everything unchanged.
    if (row < 0 || row >= kRowColourCount) return;
    const std::int32_t colour = GetCtrlValInt(g_ui.attr.color);
    SetRowCellColours(row, colour);
    // The stored colour changes only after the tables have been painted; the regions are then
    // redrawn with it.
    g_rowColours[static_cast<std::size_t>(row)] = colour;
    PlotTaughtRegions();
}

void ResetTableAttributes() {
    // Only answer 1 resets; the specification texts are cleared as well.
    if (ConfirmPopup(kAttention, S(kMsgResetQuestion)) != 1) return;
    for (int r = 0; r < kRowColourCount; ++r) {
        SetRowCellColours(r, DefaultRowColour(r));
        SetTableCellVal(g_ui.attr.table, r, 0, QString());
    }
    ResetRowColourList();
    PlotTaughtRegions();
}

void WriteTableAttributeSections(IniText* ini) {
    for (int r = 0; r < kRowColourCount; ++r) {
        char section[64];
        TableAttributeSectionName(r, section);
        // The colour comes from the table's cell background, not from g_rowColours, and overwrites
        // the stored value so that both agree after a save.
        const std::int32_t colour = CellBackground(g_ui.attr.table, r, 1);
        g_rowColours[static_cast<std::size_t>(r)] = colour;
        Ini_PutInt(ini, section, kRowColourKey, colour);
        const QByteArray specification = GetTableCellValText(g_ui.attr.table, r, 0).toUtf8();
        Ini_PutString(ini, section, kRowSpecificationKey, specification.constData());
    }
}

int ReadTableAttributeSections(IniText* ini, bool report) {
    const TableAttributeRows rows = ReadTableAttributeRows(ini);
    // All colours are replaced, and the defaulted rows get the colour that ReadTableAttributeRows
    // gave them. The tables are not repainted here.
    g_rowColours = rows.colours;
    for (int r = 0; r < kRowColourCount; ++r) {
        const std::string& specification = rows.specifications[static_cast<std::size_t>(r)];
        SetTableCellVal(g_ui.attr.table, r, 0,
                        TextFromFile(specification.c_str(), kRowSpecificationMax + 1));
    }
    QString failed;
    for (const int r : rows.defaulted) {
        char section[64];
        TableAttributeSectionName(r, section);
        failed += S(section) + QLatin1Char('\n');
    }
    if (report && !rows.defaulted.empty())
        MessagePopup(S("Attention!"), S(kMsgFailedRowsHead) + failed);
    // The count of defaulted rows, whether or not it was reported.
    return static_cast<int>(rows.defaulted.size());
}

void SaveTableAttributes() {
    const FileSelection choice = SelectTableAttributesFile(true);
    // Cancelling and an empty path both end in the same message, and nothing is written.
    if (choice.result == kFileSelectCancelled || choice.path.isEmpty()) {
        MessagePopup(kAttention, S(kMsgNoFile));
        return;
    }
    IniText* ini = Ini_New(0);
    if (!ini) return;
    PutFileHeader(ini, kTableAttrFileType, kProgramVersionText);
    WriteTableAttributeSections(ini);
    const int written = Ini_WriteToFile(ini, QFile::encodeName(choice.path).constData());
    Ini_Dispose(ini);
    // A negative result means the file was not written; the INI text is disposed of either way.
    if (written < 0) FileNotSavedPopup(choice.path);
}

void LoadTableAttributes() {
    const FileSelection choice = SelectTableAttributesFile(false);
    // Only an existing file is read.
    if (choice.result != kFileSelectExisting || choice.path.isEmpty()) {
        MessagePopup(kAttention, S(kMsgNoFile));
        return;
    }
    IniText* ini = Ini_New(0);
    if (!ini) return;
    // A file that is too large changes nothing.
    if (Ini_ReadFromFile(ini, choice.path.toUtf8().constData()) == kIniErrFileTooLarge) {
        Ini_Dispose(ini);
        FileNotReadPopup(choice.path,
                         S(kIniFileTooLargeText) + S("\nNo table attribute was changed."));
        return;
    }
    const FileHeaderCheck header = CheckFileHeader(ini, kTableAttrFileType, kProgramVersionText);
    // A declined type question skips the version question, because of the short-circuit. Either
    // refusal leaves the attributes as they were.
    const bool proceed = (header.typeMatches || ConfirmReadAnyway(kMsgNotAttributesFile)) &&
                         (header.versionMatches || ConfirmReadAnyway(kMsgVersionMismatch));
    if (proceed) {
        // Reading only fills g_rowColours and the texts; ShowRowColours then paints the tables.
        ReadTableAttributeSections(ini, true);
        ShowRowColours();
        PlotTaughtRegions();
    }
    Ini_Dispose(ini);
}

void BindTableAttributeCallbacks() {
    const AttributesPageUi& a = g_ui.attr;
    // Popups on this page, help included, carry the title Info.
    BindPage(
        g_ui.main.pages[kPageAttributes],
        {
            CommandRow(a.colorMode,
                       "Set mode for the row indicator colors. \n\nManually: Indicator colors can "
                       "be set manually. \n\nAutomatically: Indicator colors will be set "
                       "automatically, \naccording to the color detected from the sensor.",
                       &ApplyColourMode),
            CommandRow(a.row, "Select a row, which should be set.", &ApplyColourMode),
            CommandRow(a.color, "Select a indicator color.", &ApplyColourMode),
            CommandRow(a.setRowColor, "Assign selected color to row.", &SetRowColour),
            CommandRow(a.save,
                       "Indicator colors and row specifications \nwill be saved to a selectable "
                       "file. \nAttention! The table attributes will be stored \nat the hard disk "
                       "and NOT in the sensor.",
                       &SaveTableAttributes),
            CommandRow(
                a.load,
                "Indicator colors and row specifications will be \nread from a selectable file "
                "from the hard disk \nand assigned to the teach table and specification table.",
                &LoadTableAttributes),
            CommandRow(a.reset, "Set default row colors.", &ResetTableAttributes),
        },
        kInfoTitle);
}
