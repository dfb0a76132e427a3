// The connection page without a sensor: the IP address history, which edits dim which
// connection-dependent buttons, the controls shown per protocol, and the help texts.
#include <QStringList>

#include "connection_fixture.h"

namespace {

// Fixture for the page without a sensor; the two helpers drive and read the IP address combo the
// way the tests below need.
class ConnectionPageTest : public ConnectionFixture {
  protected:
    // Fires value-changed and then commit, as an operator typing and confirming would; the row
    // test below shows the commit alone is what counts for the buttons.
    static void EnterIpAddress(const QString& text) {
        Combo_SetText(g_ui.conn.ipAddress, text);
        FireEvent(g_ui.conn.ipAddress, EVENT_VAL_CHANGED);
        FireEvent(g_ui.conn.ipAddress, EVENT_COMMIT);
    }

    // Reads the combo's list from index 0 upward, so the result is the history newest first.
    static QStringList IpHistory() {
        QStringList items;
        for (int i = 0; i < Combo_GetItemCount(g_ui.conn.ipAddress); ++i)
            items << Combo_GetItemText(g_ui.conn.ipAddress, i);
        return items;
    }
};

TEST_F(ConnectionPageTest, EnteringAKnownAddressMovesItToTheTop) {
    EnterIpAddress(QStringLiteral("127.0.0.1"));
    EnterIpAddress(QStringLiteral("sensor-a"));
    EnterIpAddress(QStringLiteral("sensor-b"));
    EnterIpAddress(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(IpHistory(), (QStringList{QStringLiteral("127.0.0.1"), QStringLiteral("sensor-b"),
                                        QStringLiteral("sensor-a")}));
    EXPECT_STREQ(link.settings.ipAddress, "127.0.0.1");
    EXPECT_EQ(Combo_GetText(g_ui.conn.ipAddress), QStringLiteral("127.0.0.1"));
}

TEST_F(ConnectionPageTest, TheEleventhAddressDropsTheOldest) {
    QStringList expected;
    for (int i = 1; i <= 11; ++i) {
        const QString address = QStringLiteral("127.0.0.%1").arg(i);
        EnterIpAddress(address);
        expected.prepend(address);
    }
    expected.removeLast();  // 127.0.0.1, the first one entered
    EXPECT_EQ(IpHistory(), expected);
    EXPECT_EQ(IpHistory().size(), 10);
    EXPECT_STREQ(link.settings.ipAddress, "127.0.0.11");
}

TEST_F(ConnectionPageTest, EachSettingDimsItsButtons) {
    struct Row {
        const char* name;
        QWidget* control;
        std::array<bool, 3> dimmed;  // Accept, Change baud rate, Generate hardware file
    };
    const Row rows[] = {
        {"protocol", g_ui.conn.protocol, kAllDimmed},
        {"COM port", g_ui.conn.comPort, kAllDimmed},
        {"serial device", g_ui.conn.serialDevice, kAllDimmed},
        {"baud rate", g_ui.conn.baudRate, {true, false, false}},
        {"IP address", g_ui.conn.ipAddress, {true, false, false}},
        {"port number", g_ui.conn.portNumber, {true, false, false}},
    };
    // Each row starts from usable buttons, so dimming left by the previous row cannot hide or fake
    // this row's result.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MakeConnectionButtonsUsable();
        FireEvent(row.control, EVENT_VAL_CHANGED);
        EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);  // only the commit counts
        FireEvent(row.control, EVENT_COMMIT);
        EXPECT_EQ(ConnectionButtonsDimmed(), row.dimmed);
    }
}

TEST_F(ConnectionPageTest, OnlyTheChosenProtocolsControlsAreShown) {
    const ConnectionPageUi& c = g_ui.conn;
    struct Row {
        int protocol;
        bool serialShown;
    };
    for (const Row row : {Row{kProtocolTcp, false}, Row{kProtocolRs232, true}}) {
        SCOPED_TRACE(row.protocol);
        SetCtrlVal(c.protocol, row.protocol);
        FireEvent(c.protocol, EVENT_COMMIT);
        EXPECT_EQ(link.settings.protocol, row.protocol);
        // The static_casts give the initializer list a single element type, because the controls
        // have different widget classes.
        for (QWidget* w : {static_cast<QWidget*>(c.comPort), static_cast<QWidget*>(c.baudRate),
                           static_cast<QWidget*>(c.changeBaud)})
            EXPECT_EQ(w->isHidden(), !row.serialShown) << w->objectName().toStdString();
        for (QWidget* w : {static_cast<QWidget*>(c.ipAddress), static_cast<QWidget*>(c.portNumber)})
            EXPECT_EQ(w->isHidden(), row.serialShown) << w->objectName().toStdString();
    }
}

TEST_F(ConnectionPageTest, AcceptSavesTheSettingsAndOpensTheParameterPage) {
    // Static because a lambda without captures, as assigned to savePanelSettings below, can still
    // reach a static local; it is reset since it keeps its value if the test runs again.
    static int saved = 0;
    saved = 0;
    g_connectionActions.savePanelSettings = [] { ++saved; };
    SetActiveTabPage(g_ui.main.tab, kPageConnection);
    FireEvent(g_ui.conn.accept, EVENT_COMMIT);
    // The hook is cleared before the checks, so it does not outlive this test.
    g_connectionActions.savePanelSettings = nullptr;
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageParameters));
}

TEST_F(ConnectionPageTest, HardwareFileButtonRunsItsWorkWithTheCommandsDimmed) {
    static bool goDimmedDuringWork = false;
    goDimmedDuringWork = false;
    // The hook records whether GO was dimmed while the work ran; the checks after it show GO
    // usable again once the work is done.
    g_connectionActions.generateHardwareFile = [] {
        goDimmedDuringWork = IsCtrlDimmed(g_ui.main.go);
    };
    // Starting from usable buttons lets the last check show that generating the file leaves all
    // three usable.
    MakeConnectionButtonsUsable();
    FireEvent(g_ui.conn.genHwFile, EVENT_COMMIT);
    g_connectionActions.generateHardwareFile = nullptr;
    EXPECT_TRUE(goDimmedDuringWork);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    // The sensor identified before is still there: the three stay usable afterwards.
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
}

}  // namespace
