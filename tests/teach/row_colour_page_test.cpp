// A row colour is no edit of the tables it tints: whichever way a colour changes (teaching
// with automatic colours, SET, RESET, LOAD), the page the operator is on stays in front and
// the GROUP table's own rules do not run.

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

#include "Popups.h"
#include "TableAttributes.h"
#include "support/RowColourCells.h"
#include "teach_fixture.h"

namespace {

// SetUp makes this the live colour, so teaching with automatic colours must give the taught row
// exactly this value.
constexpr std::uint32_t kTaught = 0x102030;  // the live colour when the row is taught

// One way of changing a row colour: the page it starts on, the action, and the row and colour the
// cells must show afterwards.
struct ColourChange {
    const char* name;
    int page;  // the page the operator works on
    // The action gets the scripted popups so it can queue answers before it presses a button, and
    // the path of a file in the temporary directory.
    std::function<void(ScriptedPopups&, const QString& file)> act;
    int row;              // the row whose colour changes
    std::uint32_t after;  // its colour afterwards
};

void PrintTo(const ColourChange& c, std::ostream* os) {
    *os << c.name;
}

class RowColourKeepsThePage : public TeachUiTest,
                              public ::testing::WithParamInterface<ColourChange> {
  protected:
    QTemporaryDir dir;
    ScriptedPopups popups;

    // The current colour is set last, after the row colour list is reset and shown, so every case
    // starts from the same colours.
    void SetUp() override {
        TeachUiTest::SetUp();
        BindTableAttributeCallbacks();
        ResetRowColourList();
        ShowRowColours();
        g_currentColor = kTaught;
    }
    // The automatic-colour case switches the colour mode to 1; setting it back to 0 keeps that
    // from leaking into later tests.
    void TearDown() override { SetCtrlVal(g_ui.attr.colorMode, 0); }
};

TEST_P(RowColourKeepsThePage, NoColourChangeSwitchesThePage) {
    const ColourChange& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("TableAttributes.ini"));
    // The page is chosen before the action so that any switch made by the action shows in the
    // check below.
    SetActiveTabPage(g_ui.main.tab, c.page);
    c.act(popups, file);
    EXPECT_EQ(RowCells(c.row), Four(c.after));
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), c.page);
    // Any popup titled INFO! fails the case, and its text is printed.
    for (const PopupRecord& call : popups.calls())
        EXPECT_NE(call.title, QStringLiteral("INFO!")) << call.text.toStdString();
}

// An ASSERT in a void helper only returns from the helper, so a failed commit is reported but the
// case goes on to its checks.
void Press(QWidget* button) {
    ASSERT_TRUE(FireEvent(button, EVENT_COMMIT));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfColouring, RowColourKeepsThePage,
    ::testing::Values(ColourChange{"TeachDataToWithAutomaticColours", kPageTeach,
                                   [](ScriptedPopups&, const QString&) {
                                       SetCtrlVal(g_ui.attr.colorMode, 1);
                                       SetCtrlVal(g_ui.teach.rowNo, 4);
                                       Press(g_ui.teach.teachDataTo);
                                   },
                                   4, kTaught},
                      ColourChange{"Set", kPageAttributes,
                                   [](ScriptedPopups&, const QString&) {
                                       SetCtrlVal(g_ui.attr.row, 2);
                                       SetCtrlVal(g_ui.attr.color, 0xFFFFFF);
                                       Press(g_ui.attr.setRowColor);
                                   },
                                   2, 0xFFFFFF},
                      ColourChange{"Reset", kPageAttributes,
                                   [](ScriptedPopups& popups, const QString&) {
                                       // Row 14 is first tinted 0x123456 so the reset has
                                       // something to undo, and the confirmation is queued as 1
                                       // before RESET asks for it.
                                       SetRowCellColours(14, 0x123456);
                                       popups.AnswerConfirm(1);
                                       Press(g_ui.attr.reset);
                                   },
                                   14, 0x800000},
                      ColourChange{"Load", kPageAttributes,
                                   [](ScriptedPopups& popups, const QString& file) {
                                       // The file has CRLF line ends, a GENERAL INFO section and
                                       // one section per teach row, 64 in all, each with the same
                                       // row colour.
                                       QByteArray text =
                                           "[GENERAL INFO]\r\nFILE TYPE: = \"Table Attributes\"\r\n"
                                           "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n";
                                       for (int r = 0; r < 64; ++r)
                                           text += "[TABLE ATTR OF TEACH VECTOR " +
                                                   QByteArray::number(r) +
                                                   "]\r\nRow color = 1193046\r\n\r\n";  // 0x123456
                                       QFile out(file);
                                       ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                                       out.write(text);
                                       out.close();
                                       // The file dialog's answer is queued before LOAD is pressed
                                       // so that the load reads the file just written.
                                       popups.AnswerFile(file, kFileSelectExisting);
                                       Press(g_ui.attr.load);
                                   },
                                   9, 0x123456}),
    [](const ::testing::TestParamInfo<ColourChange>& info) {
        // The case name becomes the test name suffix.
        return std::string(info.param.name);
    });

}  // namespace
