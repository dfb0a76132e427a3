// Table attributes on the real panels: the default colours, manual and automatic colour
// mode, SetRowColour, reset, and the table-attributes file with its checks and its report.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <memory>

#include "AppState.h"
#include "Controls.h"
#include "Events.h"
#include "IniText.h"
#include "Link.h"
#include "PanelControls.h"
#include "Panels.h"
#include "Popups.h"
#include "TableAttributes.h"
#include "Wiring.h"
#include "support/RowColourCells.h"
#include "support/ScriptedPanelsFixture.h"

namespace {

// Default row colours the tests expect: rows 0 and 15 red, row 14 maroon, row 7 purple, row 63
// black.
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kMaroon = 0x800000;
constexpr std::uint32_t kPurple = 0x800080;
constexpr std::uint32_t kBlack = 0x000000;

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // An ASSERT here leaves only this helper; the calling test carries on, and its later
    // expectations fail instead.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A table-attributes file as an operator's earlier save would have left it: row r has colour
// 0x010000 + r and the row specification "item r"; rows listed in noColour lack "Row color".
QByteArray AttributesFile(const char* fileType, std::initializer_list<int> noColour = {}) {
    // Example: with noColour {7}, section 3 gets "Row color = 65539" (0x010003), while section 7
    // keeps only its "Row specification" line.
    QByteArray text = "[GENERAL INFO]\r\nFILE TYPE: = \"" + QByteArray(fileType) +
                      "\"\r\nSCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n";
    for (int r = 0; r < 64; ++r) {
        text += "[TABLE ATTR OF TEACH VECTOR " + QByteArray::number(r) + "]\r\n";
        if (std::find(noColour.begin(), noColour.end(), r) == noColour.end())
            text += "Row color = " + QByteArray::number(0x010000 + r) + "\r\n";
        text += "Row specification = \"item " + QByteArray::number(r) + "\"\r\n\r\n";
    }
    return text;
}

// link is needed by WireSubsystems; dir receives every file a test saves or loads.
class AttributesTest : public ScriptedPanelsFixture<> {
  protected:
    Link link;
    QTemporaryDir dir;

    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        // Stops here if the base fixture could not build the panels.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        g_app.projectDir = dir.path();
        WireSubsystems(link);
        BindTableAttributeCallbacks();
        // Resets the colour list and then shows it, so every test starts with the default colour
        // in all four cells of every row. The checks against DefaultRowColour rely on this.
        ResetRowColourList();
        ShowRowColours();
        // Points the stored attributes path into the temporary folder.
        g_tableAttributesPath = dir.filePath(QStringLiteral("TableAttributes.ini"));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void Press(QPushButton* button) { FireEvent(button, EVENT_COMMIT); }

    // Queues the file choice and then the confirmations, in the order the load asks for them,
    // before the press starts the load.
    void LoadAnswering(const QString& path, std::initializer_list<int> confirms = {}) {
        popups->AnswerFile(path, kFileSelectExisting);
        for (int yes : confirms)
            popups->AnswerConfirm(yes);
        Press(g_ui.attr.load);
    }

    // Joins title and text as "title / text", so a whole popup compares with one string.
    QStringList Popups(PopupKind kind) const {
        QStringList list;
        for (const PopupRecord& call : popups->calls())
            if (call.kind == kind) list << call.title + QStringLiteral(" / ") + call.text;
        return list;
    }
};

TEST_F(AttributesTest, ResetGivesEveryRowItsDefaultColourAndClearsTheSpecifications) {
    // Row 14 differs in both the colour list and the cells, row 15 only in its cells: the reset
    // must restore both.
    g_rowColours[14] = 0x123456;
    SetRowCellColours(14, 0x123456);
    SetRowCellColours(15, 0x123456);
    SetTableCellVal(g_ui.attr.table, 14, 0, QStringLiteral("sky"));

    popups->AnswerConfirm(0);
    Press(g_ui.attr.reset);
    EXPECT_EQ(RowCells(14), Four(0x123456)) << "declined: nothing changes";
    EXPECT_EQ(g_rowColours[14], 0x123456);

    popups->AnswerConfirm(1);
    Press(g_ui.attr.reset);
    // Two confirmations in all, one per press: the declined reset also asked.
    EXPECT_EQ(
        Popups(PopupKind::Confirm),
        QStringList(2, QStringLiteral("ATTENTION! / Do you really want to reset the table?")));
    EXPECT_EQ(RowCells(14), Four(kMaroon));
    EXPECT_EQ(RowCells(15), Four(kRed));
    EXPECT_EQ(g_rowColours[14], static_cast<std::int32_t>(kMaroon));
    EXPECT_EQ(g_rowColours[15], static_cast<std::int32_t>(kRed));
    EXPECT_EQ(RowCells(63), Four(kBlack));
    // The reset also empties the row specification.
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 14, 0), QString());
}

TEST_F(AttributesTest, SetRowColourColoursTheChosenRowOnly) {
    SetCtrlVal(g_ui.attr.row, 7);
    SetCtrlVal(g_ui.attr.color, 0x00FFFF);
    Press(g_ui.attr.setRowColor);
    EXPECT_EQ(RowCells(7), Four(0x00FFFF));
    EXPECT_EQ(g_rowColours[7], 0x00FFFF);
    // Neighbouring rows keep their defaults: row 6's cells are 0x808000 and row 8's list entry is
    // 0x80FFFF.
    EXPECT_EQ(RowCells(6), Four(0x808000));
    EXPECT_EQ(g_rowColours[8], 0x80FFFF);
}

TEST_F(AttributesTest, AutomaticModeDimsTheManualControlsAndShowsTheIndicator) {
    const AttributesPageUi& a = g_ui.attr;
    SetCtrlVal(a.colorMode, 1);
    FireEvent(a.colorMode, EVENT_COMMIT);
    EXPECT_TRUE(IsCtrlDimmed(a.row));
    EXPECT_TRUE(IsCtrlDimmed(a.color));
    EXPECT_TRUE(IsCtrlDimmed(a.setRowColor));
    // Automatic mode also shows the colour indicator on the data page. Returning to manual hides
    // it again.
    EXPECT_FALSE(g_ui.data.colorIndicator->isHidden());

    SetCtrlVal(a.colorMode, 0);
    FireEvent(a.colorMode, EVENT_COMMIT);
    EXPECT_FALSE(IsCtrlDimmed(a.row));
    EXPECT_FALSE(IsCtrlDimmed(a.color));
    EXPECT_FALSE(IsCtrlDimmed(a.setRowColor));
    EXPECT_TRUE(g_ui.data.colorIndicator->isHidden());
}

TEST_F(AttributesTest, SaveThenLoadRestoresColoursAndSpecifications) {
    SetCtrlVal(g_ui.attr.row, 2);
    SetCtrlVal(g_ui.attr.color, 0xFF8000);
    Press(g_ui.attr.setRowColor);
    // Text with a quote and a line break survives the escaping of the file.
    const QString rowText = QStringLiteral("blue \"cap\"\nlot 7");
    SetTableCellVal(g_ui.attr.table, 2, 0, rowText);

    const QString path = Path("saved.ini");
    popups->AnswerFile(path, kFileSelectNew);
    Press(g_ui.attr.save);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(g_tableAttributesPath, path);

    // Reads the saved file with the INI reader directly, not through the panel's load.
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, path.toUtf8().constData()), 0);
    char text[100];
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "GENERAL INFO", "FILE TYPE:", text, sizeof text), 1);
    EXPECT_STREQ(text, "Table Attributes");
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "GENERAL INFO", "SCOPE VERSION:", text, sizeof text), 1);
    EXPECT_STREQ(text, "KOLVEX-Dodid V1.1");
    std::int32_t colour = 0;
    EXPECT_EQ(Ini_GetInt(ini, "TABLE ATTR OF TEACH VECTOR 0", "Row color", &colour), 1);
    // 16711680 is 0xFF0000: row 0 keeps its default red.
    EXPECT_EQ(colour, 16711680);
    EXPECT_EQ(Ini_GetInt(ini, "TABLE ATTR OF TEACH VECTOR 63", "Row color", &colour), 1);
    EXPECT_EQ(colour, 0);
    Ini_Dispose(ini);

    // The reset turns row 2 back to its default 0x0000FF, so the load that follows must be what
    // brings the orange back.
    popups->AnswerConfirm(1);
    Press(g_ui.attr.reset);
    ASSERT_EQ(RowCells(2), Four(0x0000FF));

    LoadAnswering(path);
    EXPECT_EQ(RowCells(2), Four(0xFF8000));
    EXPECT_EQ(g_rowColours[2], 0xFF8000);
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 2, 0), rowText);
    // No message popup: every section was read without fallback.
    EXPECT_TRUE(Popups(PopupKind::Message).isEmpty());
}

TEST_F(AttributesTest, MissingRowColourFallsBackToTheDefaultAndIsReported) {
    const QString path = Path("partial.ini");
    WriteText(path, AttributesFile("Table Attributes", {7}));
    LoadAnswering(path);

    // The row without a colour takes its default purple. The rows around it take the file's
    // colours, and its specification is still read.
    EXPECT_EQ(RowCells(7), Four(kPurple));
    EXPECT_EQ(g_rowColours[7], static_cast<std::int32_t>(kPurple));
    EXPECT_EQ(RowCells(6), Four(0x010006));
    EXPECT_EQ(RowCells(8), Four(0x010008));
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 7, 0), QStringLiteral("item 7"));
    EXPECT_EQ(Popups(PopupKind::Message),
              QStringList(QStringLiteral("Attention! / Following teach vectors could not be read "
                                         "\nand where set to default value:\n\n"
                                         "TABLE ATTR OF TEACH VECTOR 7\n")));
}

TEST_F(AttributesTest, WrongFileTypeDeclinedChangesNothing) {
    const QString path = Path("params.ini");
    WriteText(path, AttributesFile("Parameter File"));
    SetTableCellVal(g_ui.attr.table, 3, 0, QStringLiteral("kept"));

    // The file-type question is declined. The load then reports that nothing was read, and the
    // colours and the "kept" specification stay unchanged.
    LoadAnswering(path, {0});
    EXPECT_EQ(Popups(PopupKind::Confirm),
              QStringList(QStringLiteral("ATTENTION! / Selected file is not a table attributes "
                                         "file! \nDo you want to proceed anyway?")));
    EXPECT_EQ(Popups(PopupKind::Message),
              QStringList(QStringLiteral("ATTENTION! / No parameter where read!")));
    for (int r : {0, 3, 14, 63}) {
        EXPECT_EQ(RowCells(r), Four(static_cast<std::uint32_t>(DefaultRowColour(r)))) << r;
        EXPECT_EQ(g_rowColours[static_cast<std::size_t>(r)], DefaultRowColour(r)) << r;
    }
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 3, 0), QStringLiteral("kept"));

    // Accepting the same file reads it.
    popups->clear();
    LoadAnswering(path, {1});
    EXPECT_EQ(RowCells(3), Four(0x010003));
}

// A file far beyond the size of a table-attributes file is refused unread: said so, no question
// asked, no colour or specification changed. Sparse, so its size costs no disk.
TEST_F(AttributesTest, FileOverTheSizeBoundIsRefusedAndChangesNothing) {
    const QString path = Path("huge.ini");
    WriteText(path, AttributesFile("Table Attributes"));
    // 268 MiB is far over the 16 MB bound that the message names.
    ASSERT_TRUE(QFile::resize(path, 268LL * 1024 * 1024));
    SetTableCellVal(g_ui.attr.table, 3, 0, QStringLiteral("kept"));

    LoadAnswering(path);
    // No question is asked: the size check refuses the file before its type is ever examined.
    EXPECT_EQ(Popups(PopupKind::Confirm), QStringList());
    EXPECT_EQ(Popups(PopupKind::Message),
              QStringList("ATTENTION! / THE FILE COULD NOT BE READ! \n" + path +
                          "\nThe file is larger than 16 MB, far more than any file of this "
                          "program holds.\nNo table attribute was changed."));
    for (int r : {0, 3, 63}) {
        EXPECT_EQ(RowCells(r), Four(static_cast<std::uint32_t>(DefaultRowColour(r)))) << r;
        EXPECT_EQ(g_rowColours[static_cast<std::size_t>(r)], DefaultRowColour(r)) << r;
    }
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 3, 0), QStringLiteral("kept"));
}

TEST_F(AttributesTest, UnreadableFileReadAnywayReportsAllRows) {
    // A directory selected as "existing": the read fails and the document stays empty.
    popups->AnswerFile(dir.path(), kFileSelectExisting);
    // Both questions answered yes, so the load goes on with an empty document.
    popups->AnswerConfirm(1);  // not a table attributes file: proceed
    popups->AnswerConfirm(1);  // version: proceed
    SetRowCellColours(5, 0x123456);
    Press(g_ui.attr.load);
    ASSERT_EQ(Popups(PopupKind::Message).size(), 1);
    const QString report = Popups(PopupKind::Message).front();
    EXPECT_TRUE(
        report.endsWith(QStringLiteral("TABLE ATTR OF TEACH VECTOR 62\n"
                                       "TABLE ATTR OF TEACH VECTOR 63\n")));
    // Every one of the 64 sections is reported as falling back to its default.
    EXPECT_EQ(report.count(QStringLiteral("TABLE ATTR OF TEACH VECTOR ")), 64);
    // Row 5's cells, set to 0x123456 before the load, are back at its default 0xFFFF00.
    EXPECT_EQ(RowCells(5), Four(0xFFFF00));
}

TEST_F(AttributesTest, CancelledOrMissingFileSelectionSaysNoFileWasSelected) {
    popups->AnswerFile(QString(), kFileSelectCancelled);
    Press(g_ui.attr.save);
    // The load accepts only a choice of an existing file. This answer says the file is new, so the
    // load treats it as no selection.
    popups->AnswerFile(Path("absent.ini"), kFileSelectNew);  // load needs an existing file
    Press(g_ui.attr.load);
    EXPECT_EQ(Popups(PopupKind::Message),
              QStringList(2, QStringLiteral("ATTENTION! / No file was selected!")));
    // The refused load creates no file.
    EXPECT_FALSE(QFile::exists(Path("absent.ini")));
}

// A specification another tool wrote in Latin-1 keeps its characters through LOAD and SAVE.
TEST_F(AttributesTest, LatinOneSpecificationSurvivesLoadAndSave) {
    QByteArray text = AttributesFile("Table Attributes");
    // The single byte 0xE4 is "ä" in Latin-1 and is not valid UTF-8 here.
    text.replace("\"item 4\"", "\"Bl\xe4u\"");
    WriteText(Path("latin1.ini"), text);
    LoadAnswering(Path("latin1.ini"));
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 4, 0), QStringLiteral("Bl\u00e4u"));

    popups->AnswerFile(Path("saved.ini"), kFileSelectNew);
    Press(g_ui.attr.save);
    QFile saved(Path("saved.ini"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray written = saved.readAll();
    // On save, "ä" is written as its UTF-8 bytes C3 A4.
    EXPECT_TRUE(written.contains("Row specification = \"Bl\xc3\xa4u\"\r\n"));
    EXPECT_FALSE(written.contains("\xef\xbf\xbd")) << "no replacement character";
}

// The operator's editor stops at 99 characters, so what the file keeps is what the screen shows.
TEST_F(AttributesTest, TypedRowSpecificationStopsAtNinetyNineCharacters) {
    QTableWidget* table = g_ui.attr.table;
    const QModelIndex index = table->model()->index(6, 0);
    QAbstractItemDelegate* delegate = table->itemDelegateForIndex(index);
    QStyleOptionViewItem option;
    // The editor comes from the table's own delegate, so its length limit is the one the operator
    // meets.
    std::unique_ptr<QWidget> editor(delegate->createEditor(table->viewport(), option, index));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    delegate->setEditorData(line, index);
    // 120 characters are inserted, but the line edit keeps only the first 99.
    line->insert(QString(120, QLatin1Char('x')));
    delegate->setModelData(line, table->model(), index);
    const QString typed(99, QLatin1Char('x'));
    EXPECT_EQ(GetTableCellValText(table, 6, 0), typed);

    popups->AnswerFile(Path("typed.ini"), kFileSelectNew);
    Press(g_ui.attr.save);
    // Clearing the cell before the load proves that the load is what restores the 99 characters.
    SetTableCellVal(table, 6, 0, QString());
    LoadAnswering(Path("typed.ini"));
    EXPECT_EQ(GetTableCellValText(table, 6, 0), typed);
}

TEST_F(AttributesTest, RightClickShowsHelpUnderInfo) {
    struct Row {
        QWidget* control;
        const char* help;
    };
    const AttributesPageUi& a = g_ui.attr;
    const Row rows[] = {
        {a.colorMode,
         "Set mode for the row indicator colors. \n\nManually: Indicator colors can be set "
         "manually. \n\nAutomatically: Indicator colors will be set automatically, \naccording "
         "to the color detected from the sensor."},
        {a.row, "Select a row, which should be set."},
        {a.color, "Select a indicator color."},
        {a.setRowColor, "Assign selected color to row."},
        {a.save,
         "Indicator colors and row specifications \nwill be saved to a selectable file. "
         "\nAttention! The table attributes will be stored \nat the hard disk and NOT in the "
         "sensor."},
        {a.load,
         "Indicator colors and row specifications will be \nread from a selectable file from "
         "the hard disk \nand assigned to the teach table and specification table."},
        {a.reset, "Set default row colors."},
    };
    // Each control's right-click shows exactly one Info popup with that control's help text.
    for (const Row& row : rows) {
        popups->clear();
        FireEvent(row.control, EVENT_RIGHT_CLICK);
        ASSERT_EQ(popups->calls().size(), 1u) << row.help;
        EXPECT_EQ(popups->calls()[0].title, QStringLiteral("Info"));
        EXPECT_EQ(popups->calls()[0].text, QString::fromLatin1(row.help));
    }
    // Help only: the reset asked nothing, the colours stay.
    EXPECT_EQ(RowCells(0), Four(kRed));
}

}  // namespace
