// The panel settings file: defaults, the fallbacks for missing keys, a file of another type,
// the IP history limits, a save then load of every key, and two starts of the program against
// the simulated sensor where the second one comes back as the first one was left.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>

#include "AppState.h"
#include "Application.h"
#include "CalibFile.h"
#include "Connection.h"
#include "Controls.h"
#include "Events.h"
#include "HistoryCombo.h"
#include "IniText.h"
#include "Link.h"
#include "PanelControls.h"
#include "PanelSettings.h"
#include "Panels.h"
#include "ParameterFile.h"
#include "Popups.h"
#include "RecorderFile.h"
#include "TableAttributes.h"
#include "support/RowColourCells.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

namespace {

// The colour the defaults give the value cells of teach rows 3 to 63, compared as a 0xRRGGBB
// number; the value cells of rows 0 to 2 must differ from it.
constexpr std::uint32_t kGrey = 0xE0E0E0;

// Builds the general-info section every settings file starts with, in CRLF line ends. The file
// type defaults to the one the loader accepts; passing another type, such as "Parameter File",
// makes the loader ignore the whole file.
QByteArray PanelSettingsHead(const char* fileType = "Panel Settings") {
    return QByteArray("[GENERAL INFO]\r\nFILE TYPE: = \"") + fileType + "\"\r\n\r\n";
}

// Reads the IP address history from the connection page's combo in its order, index 0 first; an
// empty list when the combo holds no items.
QStringList History() {
    QStringList list;
    for (int i = 0; i < Combo_GetItemCount(g_ui.conn.ipAddress); ++i)
        list << Combo_GetItemText(g_ui.conn.ipAddress, i);
    return list;
}

// Each test gets its own temporary project folder and settings path. The panels and the simulated
// link come from the two fixtures it derives from, so what a test writes never reaches another
// test.
class SettingsTest : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    // QTemporaryDir removes the folder and everything the test wrote into it when the fixture is
    // destroyed.
    QTemporaryDir home;
    // The absolute project folder, from which every expected path in these tests is built.
    QString dir;

    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        // Made absolute so that string comparisons with the paths the loaders build from
        // g_app.projectDir match exactly.
        dir = QDir(home.path()).absolutePath();
        // Set by hand because most tests call the loaders and SavePanelSettings directly, without
        // InitApplication.
        g_app.projectDir = dir;
        g_app.panelSettingsPath = dir + QStringLiteral("/PanelSettings.cfg");
    }

    void TearDown() override {
        // Resets a global hook so that nothing set while this fixture ran stays reachable after
        // its panels are torn down.
        g_connectionActions.savePanelSettings = nullptr;
        ScriptedPanelsFixture::TearDown();
    }

    // Truncate is needed: a shorter text written in a later table row must replace a longer
    // earlier one completely. The file is closed when QFile goes out of scope, before any loader
    // opens it.
    void WriteSettings(const QByteArray& text) {
        QFile file(g_app.panelSettingsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Panel settings first, then the communication settings into link.settings, both from the same
    // file at g_app.panelSettingsPath.
    void LoadBoth() {
        LoadPanelSettings();
        LoadCommunicationSettings(link.settings);
    }

    // The panels as a fresh start finds them, before any settings are read.
    void ReloadPanels() {
        // Drops the panels and clears every global the loaders fill, so a second load in the same
        // test starts as a fresh program would and cannot pass on values left from the first.
        DiscardPanels();
        link.settings = LinkSettings{};
        g_parameterFilePath.clear();
        g_recordFilePath.clear();
        g_hardwareFilePath.clear();
        g_tableAttributesPath.clear();
        // Zeroed so a check of g_rowColours after a load sees only what that load put there.
        g_rowColours.fill(0);
        // LoadPanels reports success as 0.
        ASSERT_EQ(LoadPanels(), 0);
    }
};

// With no settings file, every path defaults to a named file in the project folder, the window
// stays where it was, and nothing is reported.
TEST_F(SettingsTest, WithoutAFileEverythingTakesItsDefault) {
    const QRect before = g_ui.mainp->geometry();
    LoadBoth();

    EXPECT_EQ(g_parameterFilePath, dir + QStringLiteral("/Parameter.ini"));
    EXPECT_EQ(g_recordFilePath, dir + QStringLiteral("/RecordFile.dat"));
    EXPECT_EQ(g_hardwareFilePath, dir + QStringLiteral("/HardwareInitialFile.ini"));
    EXPECT_EQ(g_tableAttributesPath, dir + QStringLiteral("/TableAttributes.ini"));
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.filePath), dir + QStringLiteral("/RecordFile.dat"));
    // The geometry is compared with the one taken before the load, so a load without the position
    // section must leave the window untouched.
    EXPECT_EQ(g_ui.mainp->geometry(), before);
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), QString());

    // The communication defaults: RS232 on port 1 with baud index 4, no IP address, port text
    // "10001"; the page's controls show the same values.
    EXPECT_EQ(link.settings.protocol, kProtocolRs232);
    EXPECT_EQ(link.settings.comPort, 1);
    EXPECT_EQ(link.settings.baudIndex, 4);
    EXPECT_STREQ(link.settings.ipAddress, "");
    EXPECT_STREQ(link.settings.portText, "10001");
    // Protocol index 0 on the page matches kProtocolRs232 in the link settings.
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.protocol), 0);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.comPort), 1);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.baudRate), 4);
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), QStringLiteral("10001"));

    // Rows 0, 15, 30, 45, 60 red; 3, 18, ... 63 black; 14 maroon.
    for (int r : {0, 15, 30, 45, 60})
        EXPECT_EQ(RowCells(r), Four(0xFF0000)) << r;
    for (int r : {3, 18, 33, 48, 63})
        EXPECT_EQ(RowCells(r), Four(0x000000)) << r;
    EXPECT_EQ(RowCells(14), Four(0x800000));
    // The value cells of teach rows 3..63 are light grey, those of rows 0..2 are not.
    for (int c = 0; c < kTeachValueColumns; ++c) {
        EXPECT_EQ(CellColour(g_ui.teachTable, 3, c), kGrey);
        EXPECT_EQ(CellColour(g_ui.teachTable, 63, c), kGrey);
        EXPECT_NE(CellColour(g_ui.teachTable, 2, c), kGrey);
    }
    // A missing file is normal on a first start and raises no popup.
    EXPECT_TRUE(popups->calls().empty());
}

TEST_F(SettingsTest, FileOfAnotherTypeIsIgnored) {
    // The file carries a position, a directory, an IP address, a communication section and a table
    // section, each of which would change something if read. Every check below finds the default,
    // so the file type must be checked before any section is applied.
    WriteSettings(PanelSettingsHead("Parameter File") +
                  "PANEL ID: = \"X\"\r\n\r\n"
                  "[PANEL POSITION]\r\nMAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 300\r\n\r\n"
                  "[DIRECTORIES]\r\nPARAMETER FILE = \"/elsewhere/p.ini\"\r\n\r\n"
                  "[IP ADDRESSES]\r\nLIST ITEMS = 1\r\nIP ADDR 1 = \"127.0.0.5\"\r\n\r\n"
                  "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nPORT NUMBER = \"7\"\r\n\r\n"
                  "[TABLE ATTR OF TEACH VECTOR 0]\r\nRow color = 255\r\n\r\n");
    // Taken before the load, because the ignored file names MAINPANEL LEFT = 300 and the window
    // must not move.
    const QRect before = g_ui.mainp->geometry();
    LoadBoth();
    EXPECT_EQ(g_parameterFilePath, dir + QStringLiteral("/Parameter.ini"));
    EXPECT_EQ(g_ui.mainp->geometry(), before);
    EXPECT_TRUE(History().isEmpty());
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), QString());
    EXPECT_EQ(link.settings.protocol, kProtocolRs232);
    EXPECT_STREQ(link.settings.portText, "10001");
    // The file's Row color for row 0 is ignored too; row 0 keeps its default red.
    EXPECT_EQ(RowCells(0), Four(0xFF0000));
    EXPECT_TRUE(popups->calls().empty());
}

// A settings file far beyond any the program writes is refused unread (sparse: no disk spent):
// the defaults hold, and the operator is told once although the file is opened twice.
TEST_F(SettingsTest, FileOverTheSizeBoundIsRefusedOnceAndTheDefaultsHold) {
    // Valid content first: if the size check were skipped, the file would set the parameter path,
    // the protocol and the port, and the checks below would see them.
    WriteSettings(PanelSettingsHead() +
                  "PANEL ID: = \"X\"\r\n\r\n"
                  "[DIRECTORIES]\r\nPARAMETER FILE = \"/elsewhere/p.ini\"\r\n\r\n"
                  "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\nPORT NUMBER = \"7\"\r\n\r\n");
    // QFile::resize extends the file to 268 MiB, far past the 16 MB bound in the message. On a
    // filesystem that supports holes, the added bytes take no disk space.
    ASSERT_TRUE(QFile::resize(g_app.panelSettingsPath, 268LL * 1024 * 1024));
    LoadBoth();
    EXPECT_EQ(g_parameterFilePath, dir + QStringLiteral("/Parameter.ini"));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), QString());
    EXPECT_EQ(link.settings.protocol, kProtocolRs232);
    EXPECT_STREQ(link.settings.portText, "10001");
    // Exactly one popup, although LoadBoth opens the file once in each loader; the second refusal
    // must stay silent.
    ASSERT_EQ(popups->calls().size(), 1u);
    EXPECT_EQ(popups->calls()[0].title, QStringLiteral("ATTENTION!"));
    EXPECT_EQ(popups->calls()[0].text,
              "THE FILE COULD NOT BE READ! \n" + g_app.panelSettingsPath +
                  "\nThe file is larger than 16 MB, far more than any file of this program "
                  "holds.\nThe program starts with its default settings and saves its own when "
                  "it closes.");
}

// The history keeps the order of the file's positions, stops after ten entries, skips absent
// positions and reads nothing without a usable count.
TEST_F(SettingsTest, IpHistoryKeepsTheFilesOrderUpToTenEntries) {
    QByteArray twentyFive = "[IP ADDRESSES]\r\nLIST ITEMS = 25\r\n";
    for (int i = 1; i <= 25; ++i)
        twentyFive +=
            "IP ADDR " + QByteArray::number(i) + " = \"127.0.0." + QByteArray::number(i) + "\"\r\n";
    struct Row {
        const char* name;
        QByteArray body;
        QStringList expected;
    };
    QStringList firstTen;
    for (int i = 1; i <= 10; ++i)
        firstTen << QStringLiteral("127.0.0.%1").arg(i);
    // With LIST ITEMS = 3 and position 2 absent, the history holds two entries, "a" and "c", with
    // no empty entry between them.
    const Row rows[] = {
        {"25 listed, 10 read", twentyFive, firstTen},
        {"a missing position is skipped",
         "[IP ADDRESSES]\r\nLIST ITEMS = 3\r\nIP ADDR 1 = \"a\"\r\nIP ADDR 3 = \"c\"\r\n",
         {QStringLiteral("a"), QStringLiteral("c")}},
        {"no LIST ITEMS, no history", "[IP ADDRESSES]\r\nIP ADDR 1 = \"a\"\r\n", {}},
        {"a negative count reads nothing",
         "[IP ADDRESSES]\r\nLIST ITEMS = -4\r\nIP ADDR 1 = \"a\"\r\n",
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteSettings(PanelSettingsHead() + row.body);
        // Only LoadPanelSettings, because the IP history lives in the panel settings. No panels
        // are reloaded between rows, so the exact lists expected here require each load to replace
        // the history rather than add to it.
        LoadPanelSettings();
        EXPECT_EQ(History(), row.expected);
    }
}

TEST_F(SettingsTest, WindowStateAndGeometry) {
    struct Row {
        const char* name;
        QByteArray body;
        bool maximised;
        QRect geometry;  // expected when not maximised
    };
    // FULLSCREEN 2 maximises; any other value, 1 included, applies the four keys, and each missing
    // key takes its default: left 10, top 40, width 790, height 548.
    const Row rows[] = {
        {"2 maximises and applies nothing else",
         "MAINPANEL FULLSCREEN = 2\r\nMAINPANEL LEFT = 5\r\nMAINPANEL TOP = 6\r\n"
         "MAINPANEL WIDTH = 1000\r\nMAINPANEL HEIGHT = 700\r\n",
         true,
         {}},
        {"0 alone gives the default place and size", "MAINPANEL FULLSCREEN = 0\r\n", false,
         QRect(10, 40, 790, 548)},
        {"each missing key takes its default",
         "MAINPANEL FULLSCREEN = 1\r\nMAINPANEL LEFT = 120\r\nMAINPANEL HEIGHT = 600\r\n", false,
         QRect(120, 40, 790, 600)},
        {"all four",
         "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 31\r\nMAINPANEL TOP = 52\r\n"
         "MAINPANEL WIDTH = 730\r\nMAINPANEL HEIGHT = 540\r\n",
         false, QRect(31, 52, 730, 540)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh panels for each row, so the maximised state from the first row does not carry over
        // into the next ones.
        ReloadPanels();
        WriteSettings(PanelSettingsHead() + "[PANEL POSITION]\r\n" + row.body);
        LoadPanelSettings();
        EXPECT_EQ(g_ui.mainp->windowState().testFlag(Qt::WindowMaximized), row.maximised);
        if (!row.maximised) {
            EXPECT_EQ(g_ui.mainp->geometry(), row.geometry);
        }
    }

    // Without "MAINPANEL FULLSCREEN" the other four keys are not applied.
    ReloadPanels();
    const QRect before = g_ui.mainp->geometry();
    // MAINPANEL LEFT = 300 alone, without the FULLSCREEN key, must leave both the geometry and the
    // window state as they were.
    WriteSettings(PanelSettingsHead() + "[PANEL POSITION]\r\nMAINPANEL LEFT = 300\r\n");
    LoadPanelSettings();
    EXPECT_EQ(g_ui.mainp->geometry(), before);
    EXPECT_FALSE(g_ui.mainp->windowState().testFlag(Qt::WindowMaximized));
}

// The file has a single communication key and two table sections, one of them without a Row color
// key.
TEST_F(SettingsTest, MissingKeysOfASettingsFileFallBack) {
    // A settings file with only an IP address and a table section lacking its colour.
    WriteSettings(PanelSettingsHead() +
                  "[COMMUNICATION SETTINGS]\r\nIP ADRESS = \"127.0.0.9\"\r\n\r\n"
                  "[TABLE ATTR OF TEACH VECTOR 1]\r\nRow color = 255\r\n\r\n"
                  "[TABLE ATTR OF TEACH VECTOR 2]\r\nRow specification = \"no colour\"\r\n");
    LoadBoth();
    // Directories: the bare project directory, except the record file.
    EXPECT_EQ(g_parameterFilePath, dir);
    EXPECT_EQ(g_recordFilePath, dir + QStringLiteral("/RecordFile.dat"));
    EXPECT_EQ(g_hardwareFilePath, dir);
    EXPECT_EQ(g_tableAttributesPath, dir);
    // Communication: defaults beside the one key present.
    EXPECT_EQ(link.settings.protocol, kProtocolRs232);
    EXPECT_EQ(link.settings.comPort, 1);
    EXPECT_EQ(link.settings.baudIndex, 4);
    EXPECT_STREQ(link.settings.ipAddress, "127.0.0.9");
    EXPECT_STREQ(link.settings.portText, "10001");
    // The one address read from the file becomes the combo's text as well as
    // link.settings.ipAddress.
    EXPECT_EQ(Combo_GetText(g_ui.conn.ipAddress), QStringLiteral("127.0.0.9"));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), QStringLiteral("10001"));
    // Row colours: the file's where present, the default elsewhere, and no report.
    EXPECT_EQ(RowCells(1), Four(0x0000FF));
    // Row 2 has no Row color key and takes its default, which is the same blue, while row 4 keeps
    // its own default.
    EXPECT_EQ(RowCells(2), Four(0x0000FF));
    EXPECT_EQ(RowCells(4), Four(0xFF80C0));
    // Row 2's specification is read although its colour key is missing.
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 2, 0), QStringLiteral("no colour"));
    EXPECT_TRUE(popups->calls().empty());
}

TEST_F(SettingsTest, SaveWritesAtMostTenAddresses) {
    for (int i = 12; i >= 1; --i)
        Combo_InsertItem(g_ui.conn.ipAddress, 0, QStringLiteral("127.0.1.%1").arg(i));
    SavePanelSettings(link.settings);

    // The file is read back through the same INI reader the program uses; Ini_ReadFromFile reports
    // success as 0.
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, g_app.panelSettingsPath.toUtf8().constData()), 0);
    std::int32_t n = 0;
    // Ini_GetInt and Ini_GetStringIntoBuffer return 1 when the key exists and 0 when it does not,
    // as the checks on IP ADDR 11 show.
    EXPECT_EQ(Ini_GetInt(ini, "IP ADDRESSES", "LIST ITEMS", &n), 1);
    EXPECT_EQ(n, 10);
    char text[64];
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "IP ADDRESSES", "IP ADDR 1", text, sizeof text), 1);
    EXPECT_STREQ(text, "127.0.1.1");
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "IP ADDRESSES", "IP ADDR 10", text, sizeof text), 1);
    EXPECT_STREQ(text, "127.0.1.10");
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "IP ADDRESSES", "IP ADDR 11", text, sizeof text), 0);
    Ini_Dispose(ini);
}

// Every key is given a value different from its default, is saved, and must come back after fresh
// panels are loaded.
TEST_F(SettingsTest, SaveThenLoadKeepsEveryKey) {
    g_ui.mainp->setGeometry(123, 77, 640, 480);
    // Quotes inside a value test that the writer and the reader agree on how a quoted string holds
    // a quote.
    SetCtrlVal(g_ui.conn.sensorId, QStringLiteral("Line \"4\" sensor"));
    // A space and a backslash in a path must survive the quoting of the DIRECTORIES keys.
    g_parameterFilePath = dir + QStringLiteral("/with space/p\\1.ini");
    g_recordFilePath = dir + QStringLiteral("/rec/out.dat");
    g_hardwareFilePath = dir + QStringLiteral("/hw");
    g_tableAttributesPath = dir + QStringLiteral("/attr/t.ini");
    for (const char* address : {"127.0.0.3", "127.0.0.2", "sensor.example"})
        Combo_InsertItem(g_ui.conn.ipAddress, -1, QString::fromLatin1(address));
    // Edited on the page but never used for a connection: saved all the same.
    SetCtrlVal(g_ui.conn.protocol, 1);
    SetCtrlVal(g_ui.conn.comPort, 3);
    SetCtrlVal(g_ui.conn.baudRate, 2);
    Combo_SetText(g_ui.conn.ipAddress, QStringLiteral("127.0.0.3"));
    SetCtrlVal(g_ui.conn.portNumber, QStringLiteral("10002"));
    SetCtrlVal(g_ui.conn.serialDevice, QStringLiteral("/dev/ttyUSB1"));
    // Row 0 is given its colour only through the table's cells; g_rowColours[0] is not set here.
    SetRowCellColours(0, 0x00FFFF);
    SetTableCellVal(g_ui.attr.table, 0, 0, QStringLiteral("turquoise cap"));

    SavePanelSettings(link.settings);
    // The writer reads the colour back from the cells and stores it in g_rowColours before
    // writing.
    EXPECT_EQ(g_rowColours[0], 0x00FFFF) << "the writer takes the cell's colour into the list";

    // The file's sections and keys in the order they are written.
    QFile file(g_app.panelSettingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Split on '\n' only, so each line keeps its '\r'; the later contains() checks therefore
    // include the '\r'.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QStringList layout;
    for (const QByteArray& line : lines) {
        const QByteArray l = line.trimmed();
        // A line counts either as a section header or as a key, taken up to " = ". The keys "FILE
        // TYPE:" and "PANEL ID:" keep their colon because the separator follows it.
        if (l.startsWith('['))
            layout << QString::fromLatin1(l);
        else if (l.contains(" = "))
            layout << QString::fromLatin1(l.left(l.indexOf(" = ")));
        // Twenty-seven entries reach the end of the communication section; the 64 table sections
        // that follow are checked only through contains().
        if (layout.size() == 27) break;
    }
    EXPECT_EQ(layout,
              QStringList({"[GENERAL INFO]",   "FILE TYPE:",        "SCOPE VERSION:",
                           "PANEL ID:",        "[PANEL POSITION]",  "MAINPANEL FULLSCREEN",
                           "MAINPANEL LEFT",   "MAINPANEL TOP",     "MAINPANEL WIDTH",
                           "MAINPANEL HEIGHT", "[DIRECTORIES]",     "PARAMETER FILE",
                           "RECORDER FILE",    "HARDWARE INI FILE", "TABLE ATTRIBUTES FILE",
                           "[IP ADDRESSES]",   "LIST ITEMS",        "IP ADDR 1",
                           "IP ADDR 2",        "IP ADDR 3",         "[COMMUNICATION SETTINGS]",
                           "COMPROTOCOL",      "COMPORT",           "BAUDRATE",
                           "IP ADRESS",        "PORT NUMBER",       "SERIAL DEVICE"}));
    EXPECT_TRUE(lines.contains("SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r"));
    EXPECT_TRUE(lines.contains("[TABLE ATTR OF TEACH VECTOR 63]\r"));
    // The Row color is written as a decimal number.
    EXPECT_TRUE(lines.contains("Row color = 8453888\r"));  // row 1: 0x80FF00

    // Fresh panels and cleared globals, so each value checked below can only have come from the
    // saved file.
    ReloadPanels();
    LoadBoth();
    EXPECT_FALSE(g_ui.mainp->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(g_ui.mainp->geometry(), QRect(123, 77, 640, 480));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), QStringLiteral("Line \"4\" sensor"));
    // The recorder page shows the same sensor identification as the connection page after a load.
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.sensorId), QStringLiteral("Line \"4\" sensor"));
    EXPECT_EQ(g_parameterFilePath, dir + QStringLiteral("/with space/p\\1.ini"));
    EXPECT_EQ(g_recordFilePath, dir + QStringLiteral("/rec/out.dat"));
    EXPECT_EQ(GetCtrlValText(g_ui.recorder.filePath), dir + QStringLiteral("/rec/out.dat"));
    EXPECT_EQ(g_hardwareFilePath, dir + QStringLiteral("/hw"));
    EXPECT_EQ(g_tableAttributesPath, dir + QStringLiteral("/attr/t.ini"));
    EXPECT_EQ(History(), QStringList({"127.0.0.3", "127.0.0.2", "sensor.example"}));
    // Protocol 1 in the file is read as kProtocolTcp, and the connection page shows index 1.
    EXPECT_EQ(link.settings.protocol, kProtocolTcp);
    EXPECT_EQ(link.settings.comPort, 3);
    EXPECT_EQ(link.settings.baudIndex, 2);
    EXPECT_STREQ(link.settings.ipAddress, "127.0.0.3");
    EXPECT_STREQ(link.settings.portText, "10002");
    EXPECT_EQ(link.settings.serialDevice, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.protocol), 1);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.comPort), 3);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.baudRate), 2);
    EXPECT_EQ(Combo_GetText(g_ui.conn.ipAddress), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), QStringLiteral("10002"));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.serialDevice), QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(RowCells(0), Four(0x00FFFF));
    EXPECT_EQ(g_rowColours[0], 0x00FFFF);
    EXPECT_EQ(RowCells(1), Four(0x80FF00));
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 0, 0), QStringLiteral("turquoise cap"));
}

// A maximised window is saved with MAINPANEL FULLSCREEN = 2, the value a load turns back into a
// maximised window.
TEST_F(SettingsTest, MaximisedWindowIsSavedAsTwo) {
    g_ui.mainp->setWindowState(Qt::WindowMaximized);
    SavePanelSettings(link.settings);
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, g_app.panelSettingsPath.toUtf8().constData()), 0);
    std::int32_t state = -1;
    EXPECT_EQ(Ini_GetInt(ini, "PANEL POSITION", "MAINPANEL FULLSCREEN", &state), 1);
    EXPECT_EQ(state, 2);
    Ini_Dispose(ini);
}

// Two starts of the program against the simulated sensor, the settings file in between.
TEST_F(SettingsTest, SecondStartComesBackAsTheFirstWasLeft) {
    // The simulated sensor listens on a port chosen at start; that port is saved and must come
    // back on the second start.
    ASSERT_TRUE(sim.start());
    const QString port = QString::number(sim.port());

    // The first start is given --home and --tcp on the command line, as the program would be run.
    InitApplication(
        link, ParseStartOptions({QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), dir,
                                 QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + port}));
    // Both a TCP connection and a non-empty firmware string are required, so the second start has
    // a working address to save.
    ASSERT_EQ(link.state.tcpConnected, 1);
    ASSERT_NE(link.state.firmwareVersion[0], '\0');

    // What the operator changes during the first run.
    g_ui.mainp->setGeometry(40, 60, 795, 560);
    SetCtrlVal(g_ui.conn.sensorId, QStringLiteral("PRESS 2"));
    for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.1"}) {
        Combo_SetText(g_ui.conn.ipAddress, QString::fromLatin1(address));
        FireEvent(g_ui.conn.ipAddress, EVENT_COMMIT);
    }
    // Serial settings changed while connected over TCP are kept all the same.
    SetCtrlVal(g_ui.conn.baudRate, 1);
    SetCtrlVal(g_ui.conn.comPort, 4);
    g_parameterFilePath = dir + QStringLiteral("/params/p.ini");
    g_recordFilePath = dir + QStringLiteral("/records/r.dat");
    g_hardwareFilePath = dir + QStringLiteral("/hw/h.ini");
    const QString attrPath = dir + QStringLiteral("/ta.ini");
    // The scripted file dialog answers with attrPath; saving the table attributes makes that path
    // the saved TABLE ATTRIBUTES FILE, as checked after the restart.
    popups->AnswerFile(attrPath, kFileSelectNew);
    FireEvent(g_ui.attr.save, EVENT_COMMIT);
    ASSERT_TRUE(QFile::exists(attrPath));
    // Row 9 is set through the attribute page's own controls and button, the same way the operator
    // would set it.
    SetCtrlVal(g_ui.attr.row, 9);
    SetCtrlVal(g_ui.attr.color, 0xFF8000);
    FireEvent(g_ui.attr.setRowColor, EVENT_COMMIT);

    // The close writes the settings file; nothing earlier in this test has written it.
    FirePanelEvent(g_ui.mainp, EVENT_CLOSE);
    ASSERT_TRUE(QFile::exists(g_app.panelSettingsPath));

    // The program ends and starts again with no connection given on the command line.
    DisconnectTcpServer(link);
    CloseComPort(link);
    ReloadPanels();
    link.state = LinkState{};
    // No --tcp option: the connection must come from the saved protocol, address and port.
    InitApplication(
        link, ParseStartOptions({QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), dir}));

    EXPECT_EQ(link.state.tcpConnected, 1) << "connected through the saved settings";
    EXPECT_NE(link.state.firmwareVersion[0], '\0');
    EXPECT_EQ(g_ui.mainp->geometry(), QRect(40, 60, 795, 560));
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), QStringLiteral("PRESS 2"));
    EXPECT_EQ(History(), QStringList({"127.0.0.1", "127.0.0.3", "127.0.0.2"}));
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.protocol), static_cast<int>(kProtocolTcp));
    EXPECT_EQ(Combo_GetText(g_ui.conn.ipAddress), QStringLiteral("127.0.0.1"));
    // The saved port number is the simulator's port, not the default 10001.
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), port);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.baudRate), 1);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.comPort), 4);
    EXPECT_EQ(g_parameterFilePath, dir + QStringLiteral("/params/p.ini"));
    EXPECT_EQ(g_recordFilePath, dir + QStringLiteral("/records/r.dat"));
    EXPECT_EQ(g_hardwareFilePath, dir + QStringLiteral("/hw/h.ini"));
    EXPECT_EQ(g_tableAttributesPath, attrPath);
    EXPECT_EQ(RowCells(9), Four(0xFF8000));
    EXPECT_EQ(g_rowColours[9], 0xFF8000);
    // Row 10 was never changed and keeps its default colour across both starts.
    EXPECT_EQ(RowCells(10), Four(0x400080));

    // Accept saves as well: the sensor identification typed now is in the file at once.
    SetCtrlVal(g_ui.conn.sensorId, QStringLiteral("PRESS 3"));
    // Accept writes the settings at once, before any close.
    FireEvent(g_ui.conn.accept, EVENT_COMMIT);
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, g_app.panelSettingsPath.toUtf8().constData()), 0);
    char id[100];
    // The sensor identification is stored under "PANEL ID:", with the colon as part of the key.
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "GENERAL INFO", "PANEL ID:", id, sizeof id), 1);
    EXPECT_STREQ(id, "PRESS 3");
    Ini_Dispose(ini);
}

}  // namespace

namespace {

// Settings no control can show: each takes its default, the page shows it, and a save writes
// what is shown.
struct BadSettingCase {
    // The case's name, used both for the printed parameter and for the test's name suffix.
    const char* name;
    QByteArray position;       // body of "PANEL POSITION"
    QByteArray communication;  // body of "COMMUNICATION SETTINGS"
    bool windowDefaulted;      // the default window centred on the primary screen
    QRect window;              // otherwise this one
    // The protocol index the page must show and the save must write.
    int protocol;
    // The COM port the page must show and the save must write.
    int comPort;
    // The baud index both as the control's value and as its chosen item.
    int baudIndex;
    // The port number text the page must show and the save must write.
    const char* port;
};

// Lets googletest print a failing case by its name rather than by its bytes.
void PrintTo(const BadSettingCase& c, std::ostream* os) {
    *os << c.name;
}

// A window of 600 x 400 at 31, 52, which every usable screen used by these tests can show; the
// cases edit one key of it at a time.
const QByteArray kGoodPosition =
    "MAINPANEL FULLSCREEN = 0\r\nMAINPANEL LEFT = 31\r\nMAINPANEL TOP = 52\r\n"
    "MAINPANEL WIDTH = 600\r\nMAINPANEL HEIGHT = 400\r\n";
// Every key here differs from its default (protocol 0, port 1, baud 4, port "10001"), so a
// fallback is always visible.
const QByteArray kGoodCommunication =
    "COMPROTOCOL = 1\r\nCOMPORT = 3\r\nBAUDRATE = 2\r\nPORT NUMBER = \"10002\"\r\n";

// Takes the text by value, so the shared good texts stay unchanged for the other cases.
QByteArray Replace(QByteArray text, const char* from, const char* to) {
    return text.replace(from, to);
}

// The file fixture combined with one table case per run.
class BadSettings : public SettingsTest, public ::testing::WithParamInterface<BadSettingCase> {};

TEST_P(BadSettings, FallBackToTheDefaultShowItAndSaveIt) {
    const BadSettingCase& c = GetParam();
    WriteSettings(PanelSettingsHead() + "[PANEL POSITION]\r\n" + c.position +
                  "\r\n[COMMUNICATION SETTINGS]\r\n" + c.communication);
    LoadBoth();

    // When the window is refused, the expected one is the default 790 x 548 centred on the primary
    // screen's available area.
    QRect window = c.window;
    if (c.windowDefaulted) {
        window = QRect(0, 0, 790, 548);
        window.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    }
    EXPECT_EQ(g_ui.mainp->geometry(), window);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.protocol), c.protocol);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.comPort), c.comPort);
    EXPECT_EQ(GetCtrlValInt(g_ui.conn.baudRate), c.baudIndex);
    // The index is checked apart from the value, so a combo that shows no item yet reports the
    // value would fail.
    EXPECT_EQ(GetCtrlIndex(g_ui.conn.baudRate), c.baudIndex) << "an item is chosen, not blank";
    EXPECT_EQ(GetCtrlValText(g_ui.conn.portNumber), QString::fromLatin1(c.port));

    // The save writes what the page shows, so each default chosen on loading replaces the bad
    // value in the file.
    SavePanelSettings(link.settings);
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, g_app.panelSettingsPath.toUtf8().constData()), 0);
    // Start values no case expects, so a key the save did not write fails the comparison.
    std::int32_t left = 0, top = 0, width = 0, height = 0, protocol = -1, comPort = -1, baud = -1;
    char port[32];
    Ini_GetInt(ini, "PANEL POSITION", "MAINPANEL LEFT", &left);
    Ini_GetInt(ini, "PANEL POSITION", "MAINPANEL TOP", &top);
    Ini_GetInt(ini, "PANEL POSITION", "MAINPANEL WIDTH", &width);
    Ini_GetInt(ini, "PANEL POSITION", "MAINPANEL HEIGHT", &height);
    Ini_GetInt(ini, "COMMUNICATION SETTINGS", "COMPROTOCOL", &protocol);
    Ini_GetInt(ini, "COMMUNICATION SETTINGS", "COMPORT", &comPort);
    Ini_GetInt(ini, "COMMUNICATION SETTINGS", "BAUDRATE", &baud);
    Ini_GetStringIntoBuffer(ini, "COMMUNICATION SETTINGS", "PORT NUMBER", port, sizeof port);
    Ini_Dispose(ini);
    EXPECT_EQ(QRect(left, top, width, height), window);
    EXPECT_EQ(protocol, c.protocol);
    EXPECT_EQ(comPort, c.comPort);
    EXPECT_EQ(baud, c.baudIndex);
    EXPECT_STREQ(port, c.port);
}

// Each case spoils one key of the good texts; only that key falls back and all the others keep the
// good values.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettings,
    ::testing::Values(
        BadSettingCase{"AllUsable", kGoodPosition, kGoodCommunication, false,
                       QRect(31, 52, 600, 400), 1, 3, 2, "10002"},
        BadSettingCase{"WindowLeftOfEveryScreen",
                       Replace(kGoodPosition, "LEFT = 31", "LEFT = -5000"),
                       kGoodCommunication,
                       true,
                       {},
                       1,
                       3,
                       2,
                       "10002"},
        BadSettingCase{"WindowWiderThanTheScreen",
                       Replace(kGoodPosition, "WIDTH = 600", "WIDTH = 100000"),
                       kGoodCommunication,
                       true,
                       {},
                       1,
                       3,
                       2,
                       "10002"},
        BadSettingCase{"WindowBelowTheScreen",
                       Replace(kGoodPosition, "TOP = 52", "TOP = 9000"),
                       kGoodCommunication,
                       true,
                       {},
                       1,
                       3,
                       2,
                       "10002"},
        BadSettingCase{"ProtocolSeven", kGoodPosition,
                       Replace(kGoodCommunication, "COMPROTOCOL = 1", "COMPROTOCOL = 7"), false,
                       QRect(31, 52, 600, 400), 0, 3, 2, "10002"},
        BadSettingCase{"ProtocolThatOverflowsItsWord", kGoodPosition,
                       Replace(kGoodCommunication, "COMPROTOCOL = 1", "COMPROTOCOL = 65537"), false,
                       QRect(31, 52, 600, 400), 0, 3, 2, "10002"},
        BadSettingCase{"BaudRateIndexNine", kGoodPosition,
                       Replace(kGoodCommunication, "BAUDRATE = 2", "BAUDRATE = 9"), false,
                       QRect(31, 52, 600, 400), 1, 3, 4, "10002"},
        BadSettingCase{"BaudRateIndexMinusOne", kGoodPosition,
                       Replace(kGoodCommunication, "BAUDRATE = 2", "BAUDRATE = -1"), false,
                       QRect(31, 52, 600, 400), 1, 3, 4, "10002"},
        BadSettingCase{"ComPortZero", kGoodPosition,
                       Replace(kGoodCommunication, "COMPORT = 3", "COMPORT = 0"), false,
                       QRect(31, 52, 600, 400), 1, 1, 2, "10002"},
        BadSettingCase{"ComPortAboveTheSelector", kGoodPosition,
                       Replace(kGoodCommunication, "COMPORT = 3", "COMPORT = 999"), false,
                       QRect(31, 52, 600, 400), 1, 1, 2, "10002"},
        BadSettingCase{"PortNumberAbove65535", kGoodPosition,
                       Replace(kGoodCommunication, "\"10002\"", "\"70000\""), false,
                       QRect(31, 52, 600, 400), 1, 3, 2, "10001"},
        BadSettingCase{"PortNumberNotANumber", kGoodPosition,
                       Replace(kGoodCommunication, "\"10002\"", "\"port\""), false,
                       QRect(31, 52, 600, 400), 1, 3, 2, "10001"}),
    [](const ::testing::TestParamInfo<BadSettingCase>& info) { return info.param.name; });

// A saved window that some screen can show is kept as it is; any other is centred on the primary
// screen at the default size, or fills a primary smaller than that size.
TEST(UsableWindowGeometryTest, KeepsAReachableWindowAndCentresAnyOther) {
    const QRect fullHd(0, 0, 1920, 1080);
    // A second monitor to the right of the first, starting at x = 1920.
    const QRect right(1920, 0, 1280, 1024);
    // The default 790 x 548 centred on 1920 x 1080: centre (959, 539).
    const QRect centred(565, 266, 790, 548);
    struct Row {
        const char* name;
        QRect saved;
        QList<QRect> screens;
        QRect primary;
        QRect expected;
    };
    // Overlapping the screen is enough: 1800 + 800 runs past 1920, yet the window is kept. At x =
    // 2000 the window lies wholly past 1920, so it is kept only while the second monitor is
    // listed. An empty size is always centred.
    const Row rows[] = {
        {"on the screen", QRect(100, 100, 800, 600), {fullHd}, fullHd, QRect(100, 100, 800, 600)},
        {"partly off the right edge",
         QRect(1800, 100, 800, 600),
         {fullHd},
         fullHd,
         QRect(1800, 100, 800, 600)},
        {"far to the left", QRect(-5000, 40, 790, 548), {fullHd}, fullHd, centred},
        {"wider than the screen", QRect(10, 40, 100000, 548), {fullHd}, fullHd, centred},
        {"on a monitor that was removed", QRect(2000, 100, 800, 600), {fullHd}, fullHd, centred},
        {"on the second monitor",
         QRect(2000, 100, 800, 600),
         {fullHd, right},
         fullHd,
         QRect(2000, 100, 800, 600)},
        {"empty", QRect(100, 100, 0, 0), {fullHd}, fullHd, centred},
        {"primary smaller than the default",
         QRect(-900, 0, 400, 300),
         {QRect(0, 0, 640, 480)},
         QRect(0, 0, 640, 480),
         QRect(0, 0, 640, 480)},
    };
    // The name is printed only on failure, in place of SCOPED_TRACE.
    for (const Row& row : rows) {
        EXPECT_EQ(UsableWindowGeometry(row.saved, row.screens, row.primary), row.expected)
            << row.name;
    }
}

// A save that cannot write says so under "ATTENTION!" and names the file; what was there stays.
TEST_F(SettingsTest, FailedSaveAtExitIsReportedAndKeepsTheOldFile) {
    struct Row {
        const char* name;
        // Prepares the folder so that the save at the close cannot succeed; gets the folder's
        // path.
        std::function<void(const QString& dir)> block;
    };
    const Row rows[] = {
        {"a folder in the file's place",
         [](const QString&) { ASSERT_TRUE(QDir().mkpath(g_app.panelSettingsPath)); }},
        {"no temporary file can be made beside it",
         [](const QString& dir) {
             // An old settings file that must still be there, byte for byte, after the failed
             // save.
             QFile old(g_app.panelSettingsPath);
             ASSERT_TRUE(old.open(QIODevice::WriteOnly));
             old.write("[OLD]\r\nKEPT = 1\r\n");
             old.close();
             // Occupies ini$$0.CVI to ini$$999.CVI beside the settings file, so that, as this
             // row's name says, no temporary file can be made beside it.
             for (int i = 0; i < 1000; ++i) {
                 QFile busy(dir + QStringLiteral("/ini$$%1.CVI").arg(i));
                 ASSERT_TRUE(busy.open(QIODevice::WriteOnly));
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh folder per row, so the files occupied in one row cannot affect the other.
        QTemporaryDir place;
        ASSERT_TRUE(place.isValid());
        g_app.panelSettingsPath = place.path() + QStringLiteral("/PanelSettings.cfg");
        row.block(place.path());
        QFile before(g_app.panelSettingsPath);
        // Empty when the path cannot be read as a file, as with the folder in the first row; the
        // same rule is applied after the close.
        const QByteArray old = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
        before.close();
        popups->clear();
        // The close must run the main panel's own callback, which saves the settings.
        BindPanel(g_ui.mainp, &CBF_MAINP);
        ASSERT_TRUE(FirePanelEvent(g_ui.mainp, EVENT_CLOSE));
        // Only the popups titled "ATTENTION!" are counted; exactly one must name the failure and
        // the file.
        const QStringList reports = PopupTexts(QStringLiteral("ATTENTION!"));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("THE FILE COULD NOT BE SAVED!")))
            << reports[0].toStdString();
        EXPECT_TRUE(reports[0].contains(g_app.panelSettingsPath)) << reports[0].toStdString();
        QFile after(g_app.panelSettingsPath);
        // The failed save leaves the old content exactly as it was, with nothing partly written.
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), old);
    }
}

// Text that another tool wrote as Latin-1 keeps its characters through a load and a save.
TEST_F(SettingsTest, LatinOneTextSurvivesALoadAndASave) {
    // Bytes such as \xe4, \xfc and \xdf are single Latin-1 characters, while IP ADDR 2 is already
    // UTF-8. Each value is decoded by itself, so the UTF-8 one must not be read as Latin-1.
    WriteSettings(PanelSettingsHead() + "PANEL ID: = \"Bl\xe4u\"\r\n\r\n" +
                  "[IP ADDRESSES]\r\nLIST ITEMS = 2\r\nIP ADDR 1 = \"m\xfchle\"\r\n"
                  "IP ADDR 2 = \"Gr\xc3\xbcn\"\r\n\r\n"
                  "[TABLE ATTR OF TEACH VECTOR 5]\r\nRow color = 255\r\n"
                  "Row specification = \"Deckel \xdf\"\r\n");
    LoadBoth();
    const QString blau = QStringLiteral("Bl\u00e4u");
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), blau);
    EXPECT_EQ(History(), QStringList({QStringLiteral("m\u00fchle"), QStringLiteral("Gr\u00fcn")}));
    EXPECT_EQ(GetTableCellValText(g_ui.attr.table, 5, 0), QStringLiteral("Deckel \u00df"));

    SavePanelSettings(link.settings);
    QFile file(g_app.panelSettingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The U+FFFD replacement character in UTF-8 would mean a byte was lost in decoding.
    EXPECT_FALSE(saved.contains("\xef\xbf\xbd")) << "no replacement character";
    // The save writes the same characters as UTF-8, for example the Latin-1 byte \xe4 as \xc3\xa4.
    EXPECT_TRUE(saved.contains("PANEL ID: = \"Bl\xc3\xa4u\""));
    EXPECT_TRUE(saved.contains("IP ADDR 1 = \"m\xc3\xbchle\""));
    EXPECT_TRUE(saved.contains("IP ADDR 2 = \"Gr\xc3\xbcn\""));
    EXPECT_TRUE(saved.contains("Row specification = \"Deckel \xc3\x9f\""));

    // The second load reads the UTF-8 the save wrote, so both encodings must decode to the same
    // text.
    ReloadPanels();
    LoadBoth();
    EXPECT_EQ(GetCtrlValText(g_ui.conn.sensorId), blau) << "and again after the second load";
}

}  // namespace
