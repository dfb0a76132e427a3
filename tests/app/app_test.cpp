// The application shell: the start-up sequence against the simulated sensor, the main tab
// control's page rules, the main panel's events, the help texts of the shell and the
// connection page, the command line, and the start without a display.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "Application.h"
#include "HistoryCombo.h"
#include "Live.h"
#include "connection/connection_fixture.h"

namespace {

class AppTest : public ConnectionFixture {
  protected:
    QTemporaryDir home;

    PopupHandler scripted_;  // the scripted popups' handler while CountFailingSaves counts

    void TearDown() override {
        if (scripted_) SetPopupHandler(scripted_);
        scripted_ = {};
        ConnectionFixture::TearDown();
    }

    // Counts the saves of the panel settings as the close makes them, by the report of a save
    // that cannot succeed (the settings file's folder is missing), and calls onSave at each.
    void CountFailingSaves(void (*onSave)()) {
        g_app.panelSettingsPath = home.filePath(QStringLiteral("missing/PanelSettings.cfg"));
        scripted_ = SetPopupHandler({});
        SetPopupHandler([this, onSave](const PopupRequest& request) {
            if (request.text.startsWith(QStringLiteral("THE FILE COULD NOT BE SAVED!"))) onSave();
            return scripted_(request);
        });
    }

    // The program's start-up after LoadPanels, as the command line would ask for it.
    void StartUp(quint16 port) {
        ASSERT_TRUE(home.isValid());
        const StartOptions options = ParseStartOptions(
            {QStringLiteral("kolvex-dodid"), QStringLiteral("--home"), home.path(),
             QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port)});
        ASSERT_EQ(options.error, QString());
        InitApplication(link, options);
    }

    // A start-up that found no sensor: enough for everything that needs no link.
    void StartUpWithoutSensor() {
        const quint16 port = RefusedPort();
        ASSERT_NE(port, 0);
        StartUp(port);
    }
};

TEST_F(AppTest, StartUpIdentifiesTheSensorAndShowsTheParameters) {
    ASSERT_TRUE(sim.start());
    StartUp(sim.port());

    ASSERT_FALSE(Firmware().isEmpty());
    EXPECT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\n") + Firmware() + QStringLiteral("\n\n"));
    EXPECT_EQ(Status(), Firmware());
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.send));

    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageParameters));
    EXPECT_FALSE(g_ui.main.tab->isTabVisible(kPageOffset));
    EXPECT_FALSE(g_ui.datap->isHidden());
    EXPECT_TRUE(g_ui.scopep->isHidden());
    EXPECT_TRUE(g_ui.mainp->isVisible());

    // TCP mode: the serial controls are hidden, the data panel shows the address.
    EXPECT_TRUE(g_ui.conn.changeBaud->isHidden());
    EXPECT_TRUE(g_ui.conn.comPort->isHidden());
    EXPECT_TRUE(g_ui.conn.baudRate->isHidden());
    EXPECT_EQ(GetCtrlValText(g_ui.data.ipAddress), QStringLiteral("127.0.0.1"));

    EXPECT_EQ(g_app.projectDir, QDir(home.path()).absolutePath());
    EXPECT_EQ(g_app.panelSettingsPath,
              QDir(home.path()).absolutePath() + QStringLiteral("/PanelSettings.cfg"));
    EXPECT_EQ(g_app.memoryTarget, kMemRam);
    EXPECT_EQ(g_app.parameterSet, 0);
    EXPECT_EQ(g_run.goRunning, 0);
}

TEST_F(AppTest, StartUpWithoutSensorLeavesTheFailureOnTheConnectionPage) {
    StartUpWithoutSensor();
    EXPECT_EQ(Log(), QStringLiteral("TRY TO CONNECT!\nFailedToConnect\n\n"));
    EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed);
    // No parameters arrived, yet the mode rules hold for the controls as they started: the
    // 2D mode (X Y INT 2D) shows the 2D page, STAT power dims DYNWIN, TRIGGER CONT dims the
    // parameter-set buttons.
    EXPECT_EQ(GetCtrlValInt(g_ui.param.calcMode), 0);
    EXPECT_EQ(GetActiveTabPage(g_ui.data.tab), static_cast<int>(kDataPage2d));
    EXPECT_FALSE(g_ui.data.tab->isTabVisible(kDataPage3d));
    EXPECT_TRUE(IsCtrlDimmed(g_ui.param.dynWinLo));
    EXPECT_TRUE(IsCtrlDimmed(g_ui.param.dynWinHi));
    EXPECT_TRUE(IsCtrlDimmed(g_ui.main.paraSet0));
    EXPECT_TRUE(IsCtrlDimmed(g_ui.main.paraSet1));
    EXPECT_FALSE(g_ui.main.tab->isTabVisible(kPageOffset));
    // The program runs on and the operator can try again.
    EXPECT_FALSE(IsCtrlDimmed(g_ui.conn.tryConnect));
    EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));
}

TEST_F(AppTest, TabChangesStopGoOnTheConnectionAndScopePages) {
    StartUpWithoutSensor();
    struct Row {
        const char* name;
        int page;
        bool stopsGo;
        std::array<bool, 3> dimmed;  // Accept, Change baud rate, Generate hardware file
        QWidget* child;              // the child panel shown afterwards
    };
    // With no sensor identified (the start found none), the connection page shows the
    // connection buttons dimmed, however they were before.
    const Row rows[] = {
        {"connection", kPageConnection, true, kAllDimmed, g_ui.datap},
        {"scope", kPageScope, true, kAllUsable, g_ui.scopep},
        {"teach", kPageTeach, false, kAllUsable, g_ui.datap},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShowChildPanel(g_ui.datap);
        for (QPushButton* b : {g_ui.conn.accept, g_ui.conn.changeBaud, g_ui.conn.genHwFile})
            SetCtrlDimmed(b, false);
        g_run.goRunning = 1;
        SetActiveTabPage(g_ui.main.tab, row.page);
        FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, row.page, kPageParameters);
        EXPECT_EQ(g_run.goRunning, row.stopsGo ? 0 : 1);
        EXPECT_EQ(ConnectionButtonsDimmed(), row.dimmed);
        for (QWidget* child : {g_ui.datap, g_ui.graphp, g_ui.teachp1, g_ui.teachp2, g_ui.scopep})
            EXPECT_EQ(child->isHidden(), child != row.child) << child->objectName().toStdString();
    }
    g_run.goRunning = 0;
}

// Accept, Change baud rate and Generate hardware file follow the link: usable on the connection
// page after the start-up connection found the sensor, after an operation and after a failed
// save of the hardware file; dimmed once the link fails, until the sensor answers again.
TEST_F(AppTest, ConnectionButtonsFollowTheLink) {
    ASSERT_TRUE(sim.start());
    StartUp(sim.port());
    auto showPage = [](int page) {
        SetActiveTabPage(g_ui.main.tab, page);
        FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, page, kPageParameters);
    };
    showPage(kPageConnection);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable) << "after the start-up connection";

    // A hardware file that cannot be written: the file is not there, the sensor still is.
    popups->AnswerFile(home.filePath(QStringLiteral("missing/HardwareInitialFile.ini")),
                       kFileSelectNew);
    FireEvent(g_ui.conn.genHwFile, EVENT_COMMIT);
    EXPECT_TRUE(Log().contains(QStringLiteral("HARDWARE INI FILE COULD NOT BE SAVED TO:")));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable) << "after a failed save";

    showPage(kPageParameters);
    FireEvent(g_ui.main.send, EVENT_COMMIT);
    showPage(kPageConnection);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable) << "after SEND";

    sim.stop();
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(Status(), QStringLiteral("TIMEOUT!"));
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed) << "after the link failed";
    showPage(kPageParameters);
    showPage(kPageConnection);
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllDimmed) << "back on the page, link still failed";
}

TEST_F(AppTest, RecorderPageRunsTheRecordModeRules) {
    StartUpWithoutSensor();
    const RecorderPageUi& r = g_ui.recorder;
    SetCtrlVal(r.mode, 3);
    FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, kPageRecorder, kPageParameters);
    EXPECT_FALSE(r.startTrig->isHidden());
    EXPECT_TRUE(r.start->isHidden());
    // In mode 0 the record time is brought up to date too.
    SetCtrlVal(r.mode, 0);
    SetCtrlVal(r.interval, 0.1);
    SetCtrlVal(r.values, 1000);
    FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, kPageRecorder, kPageParameters);
    EXPECT_TRUE(r.startTrig->isHidden());
    EXPECT_DOUBLE_EQ(GetCtrlValDouble(r.interval), 0.25);
    EXPECT_EQ(GetCtrlValInt(r.minutes), 4);
}

TEST_F(AppTest, RightDoubleClickRestoresTheSizeAndCentresTheWindow) {
    StartUpWithoutSensor();
    g_ui.mainp->resize(1000, 700);
    g_ui.mainp->move(0, 0);
    FirePanelEvent(g_ui.mainp, EVENT_RIGHT_DOUBLE_CLICK);
    EXPECT_EQ(g_ui.mainp->size(), QSize(790, 548));
    QScreen* screen =
        g_ui.mainp->screen() ? g_ui.mainp->screen() : QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QPoint centre = screen->availableGeometry().center();
    const QPoint windowCentre = g_ui.mainp->frameGeometry().center();
    EXPECT_LE((windowCentre - centre).manhattanLength(), 2)
        << windowCentre.x() << "," << windowCentre.y();
}

TEST_F(AppTest, CloseStopsGoSavesTheSettingsAndEndsTheEventLoop) {
    static int saved = 0;
    static int goAtSave = -1;
    saved = 0;
    StartUpWithoutSensor();
    CountFailingSaves([] {
        ++saved;
        goAtSave = g_run.goRunning;
    });
    g_run.goRunning = 1;

    QTimer close;
    close.setSingleShot(true);
    QObject::connect(&close, &QTimer::timeout, [] { FirePanelEvent(g_ui.mainp, EVENT_CLOSE); });
    QTimer guard;  // ends a loop that the close did not end, so the test fails instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    close.start(0);
    guard.start(5000);
    const int result = QCoreApplication::exec();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(QuitRequested());
    EXPECT_EQ(g_run.goRunning, 0);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(goAtSave, 0);
}

// Closing over changes not sent to the sensor asks first; with nothing unsent it just closes.
TEST_F(AppTest, CloseAsksBeforeItDiscardsUnsentChanges) {
    struct Row {
        const char* name;
        bool edit;
        std::vector<int> answers;
        int questions;
        bool closed;
    };
    const Row rows[] = {
        {"nothing changed", false, {}, 0, true},
        {"changed, No keeps the window", true, {0}, 1, false},
        {"changed, Yes closes", true, {1}, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StartUpWithoutSensor();
        // The settings file is written on closing and only then.
        QFile::remove(g_app.panelSettingsPath);
        popups->clear();
        // As the operator's hand would: through the control's own setter.
        if (row.edit) g_ui.param.average->setValue(g_ui.param.average->value() + 1);
        for (int answer : row.answers)
            popups->AnswerConfirm(answer);
        FirePanelEvent(g_ui.mainp, EVENT_CLOSE);
        EXPECT_EQ(popups->calls().size(), static_cast<std::size_t>(row.questions));
        if (row.questions > 0) {
            EXPECT_EQ(popups->calls()[0].title, QStringLiteral("ATTENTION!"));
            EXPECT_TRUE(popups->calls()[0].text.contains(QStringLiteral("parameters: AVERAGE")));
        }
        EXPECT_EQ(QuitRequested(), row.closed);
        EXPECT_EQ(QFile::exists(g_app.panelSettingsPath), row.closed);
        ClearLog();
    }
}

// A running GO loop ends at its next test of the flag when the main panel closes or the
// operator switches to the connection or the scope page; the frame in progress completes.
TEST_F(AppTest, ClosingOrLeavingForTheConnectionOrScopePageEndsARunningGoLoop) {
    ASSERT_TRUE(sim.start());
    StartUp(sim.port());
    ASSERT_EQ(ConnectionButtonsDimmed(), kAllUsable);

    struct Row {
        const char* name;
        void (*act)();
        bool quits;
        QWidget* child;  // the child panel shown afterwards
    };
    const Row rows[] = {
        {"connection page",
         [] {
             SetActiveTabPage(g_ui.main.tab, kPageConnection);
             FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, kPageConnection, kPageParameters);
         },
         false, g_ui.datap},
        {"scope page",
         [] {
             SetActiveTabPage(g_ui.main.tab, kPageScope);
             FireEvent(g_ui.main.tab, EVENT_ACTIVE_TAB_CHANGE, kPageScope, kPageParameters);
         },
         false, g_ui.scopep},
        {"close", [] { FirePanelEvent(g_ui.mainp, EVENT_CLOSE); }, true, g_ui.datap},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetActiveTabPage(g_ui.main.tab, kPageParameters);
        g_goFramesShown = 0;
        // Acts once GO has shown a few frames; the guard ends a loop the action did not end.
        QTimer act;
        QObject::connect(&act, &QTimer::timeout, [&] {
            if (g_goFramesShown < 5) return;
            act.stop();
            row.act();
        });
        QTimer guard;
        guard.setSingleShot(true);
        bool guardFired = false;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            guardFired = true;
            g_run.goRunning = 0;
        });
        act.start(10);
        guard.start(10000);
        FireEvent(g_ui.main.go, EVENT_COMMIT);

        EXPECT_FALSE(guardFired);
        EXPECT_EQ(g_run.goRunning, 0);
        EXPECT_GE(g_goFramesShown, 5u);
        EXPECT_EQ(QuitRequested(), row.quits);
        EXPECT_FALSE(IsCtrlDimmed(g_ui.main.go));  // GO's own undimming after the loop ran
        EXPECT_EQ(g_ui.scopep->isHidden(), row.child != g_ui.scopep);
    }
}

TEST_F(AppTest, RightClickShowsEachHelpTextAndNothingElse) {
    StartUpWithoutSensor();
    ClearLog();
    const ConnectionPageUi& c = g_ui.conn;
    struct Row {
        QWidget* control;
        const char* help;
    };
    const Row rows[] = {
        {g_ui.main.tab, "Select TAB-window."},
        {c.protocol, "Select RS232 or TCP/IP Interface. "},
        {c.comPort, "Select a serial COM-PORT."},
        {c.baudRate,
         "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust "
         "work with the same Baudrate. "},
        {c.ipAddress, "Select a Server by name or IP address."},
        {c.portNumber, "Select a port number."},
        {c.tryConnect, "Try to connect sensor."},
        {c.accept, "Accept settings for communication \nand switch to parapanel. "},
        {c.changeBaud,
         "Save selected Baudrate to sensor. \n\nConfirm new baudrate with EEPROM and SEND."},
        {c.genHwFile,
         "Save Hardware Initial File to disk. \nSend this file to your supplier for assistance."},
    };
    MakeConnectionButtonsUsable();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        popups->clear();
        ASSERT_TRUE(FireEvent(row.control, EVENT_RIGHT_CLICK));
        ASSERT_EQ(popups->calls().size(), 1u);
        EXPECT_EQ(popups->calls()[0].kind, PopupKind::Message);
        EXPECT_EQ(popups->calls()[0].title, QStringLiteral("INFO!"));
        EXPECT_EQ(popups->calls()[0].text, QString::fromLatin1(row.help));
    }
    // No connection attempt, no dimming, no page change.
    EXPECT_EQ(Log(), QString());
    EXPECT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    EXPECT_EQ(GetActiveTabPage(g_ui.main.tab), static_cast<int>(kPageConnection));
}

TEST(StartOptionsTest, CommandLineIsReadOrRejected) {
    struct Row {
        QStringList args;
        bool ok;
        const char* host;
        const char* port;
        int baudIndex;
    };
    const Row rows[] = {
        {{"--tcp", "127.0.0.1:10001"}, true, "127.0.0.1", "10001", -1},
        {{"--tcp", "[::1]:4000", "--baud", "2"}, true, "::1", "4000", 2},
        {{"--home", "h", "--serial", "/dev/pts/3"}, true, "", "", -1},
        {{"--tcp", "127.0.0.1"}, false, "", "", -1},
        {{"--tcp", "127.0.0.1:"}, false, "", "", -1},
        {{"--baud", "5"}, false, "", "", -1},
        {{"--baud", "x"}, false, "", "", -1},
        {{"--tcp"}, false, "", "", -1},
        {{"--bogus"}, false, "", "", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char(' ')).toStdString());
        const StartOptions options = ParseStartOptions(QStringList{"kolvex-dodid"} + row.args);
        EXPECT_EQ(options.error.isEmpty(), row.ok) << options.error.toStdString();
        if (!row.ok) continue;
        EXPECT_EQ(options.tcpHost, QString::fromLatin1(row.host));
        EXPECT_EQ(options.tcpPort, QString::fromLatin1(row.port));
        EXPECT_EQ(options.baudIndex, row.baudIndex);
    }
}

// An address given on the command line joins the IP address history once the sensor answered
// there, as one typed on the connection page and connected to would; an address where nothing
// answered does not.
TEST_F(AppTest, CommandLineAddressJoinsTheHistoryWhenTheSensorAnswers) {
    StartUpWithoutSensor();
    EXPECT_EQ(Combo_GetItemCount(g_ui.conn.ipAddress), 0);
    ASSERT_TRUE(sim.start());
    StartUp(sim.port());
    ASSERT_EQ(ConnectionButtonsDimmed(), kAllUsable);
    ASSERT_EQ(Combo_GetItemCount(g_ui.conn.ipAddress), 1);
    EXPECT_EQ(Combo_GetItemText(g_ui.conn.ipAddress, 0), QStringLiteral("127.0.0.1"));
}

// Where the program keeps its files: --home, else KOLVEX_HOME, else the program's own folder
// when files can be made there and it is not an installed program's, else the per-user data
// folder, made on first use.
TEST(StartOptionsTest, FilesGoToTheHomeFolderOrBesideTheProgramOrToTheUsersFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString given = dir.filePath(QStringLiteral("given"));
    const QString fromEnvironment = dir.filePath(QStringLiteral("environment"));
    const QString beside = dir.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(beside));
    // A plain file where the program's folder would be: nothing can be made in it.
    const QString unwritable = dir.filePath(QStringLiteral("plain-file"));
    QFile file(unwritable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // An installed program: bin/ beside share/kolvex-dodid, writable (as for the administrator).
    const QString installedBin = dir.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(installedBin));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/kolvex-dodid"))));
    const QString dataHome = dir.filePath(QStringLiteral("data"));
    const QByteArray savedHome = qgetenv("KOLVEX_HOME");
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    // The program runs under its own name, which names the per-user folder.
    const QString savedName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    const QString perUser = dataHome + QStringLiteral("/KOLVEX-Dodid");

    struct Row {
        const char* name;
        QStringList args;
        QString environment;
        QString executableDir;
        QString expected;
    };
    const Row rows[] = {
        {"--home", {QStringLiteral("--home"), given}, fromEnvironment, unwritable, given},
        {"KOLVEX_HOME", {}, fromEnvironment, unwritable, fromEnvironment},
        {"beside the program", {}, QString(), beside, beside},
        {"the user's folder", {}, QString(), unwritable, perUser},
        {"installed, even when writable", {}, QString(), installedBin, perUser},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.environment.isEmpty())
            qunsetenv("KOLVEX_HOME");
        else
            qputenv("KOLVEX_HOME", row.environment.toLocal8Bit());
        const StartOptions options = ParseStartOptions(QStringList{"kolvex-dodid"} + row.args);
        EXPECT_EQ(ResolveProjectDirectory(options, row.executableDir).toStdString(),
                  row.expected.toStdString());
        EXPECT_TRUE(QFileInfo(row.expected).isDir());
    }
    // The check for a folder one can write to leaves nothing behind.
    EXPECT_EQ(QDir(beside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    qputenv("KOLVEX_HOME", savedHome);
    if (savedHome.isNull()) qunsetenv("KOLVEX_HOME");
    qputenv("XDG_DATA_HOME", savedData);
    if (savedData.isNull()) qunsetenv("XDG_DATA_HOME");
    QCoreApplication::setApplicationName(savedName);
}

// Installed for everybody, the program's folder belongs to the administrator. An ordinary user
// who starts it without --home keeps the files in a data folder of their own, and closing the
// window saves the settings there without a complaint. Run as the user "nobody" from the build
// tree, whose folders only the administrator may write to.
TEST(ProgramTest, UnprivilegedUserKeepsTheFilesInAFolderOfTheirOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start the program as the user nobody";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    const passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QFileInfo probeFolder(QFileInfo(QStringLiteral(USER_FOLDER_PROBE)).path());
    ASSERT_FALSE(probeFolder.permission(QFile::WriteOther));
    ASSERT_NE(probeFolder.ownerId(), nobody->pw_uid);

    // A home folder of nobody's own, inside a folder everybody may enter.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString home = base.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkdir(home));
    ASSERT_EQ(chown(QFile::encodeName(home).constData(), nobody->pw_uid, nobody->pw_gid), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"KOLVEX_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(setpriv, {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                          QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                          QStringLiteral("--clear-groups"), QStringLiteral(USER_FOLDER_PROBE)});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString() << err.toStdString();

    const QString folder = home + QStringLiteral("/.local/share/KOLVEX-Dodid");
    EXPECT_EQ(out.section(QLatin1Char('\n'), 0, 0).toStdString(), folder.toStdString());
    EXPECT_FALSE(out.contains(QStringLiteral("COULD NOT BE SAVED"))) << out.toStdString();
    const QFileInfo settings(folder + QStringLiteral("/PanelSettings.cfg"));
    EXPECT_TRUE(settings.isFile());
    EXPECT_EQ(settings.ownerId(), nobody->pw_uid);
}

// --help names the options and where the files go, with no display needed.
TEST(ProgramTest, HelpSaysWhereTheFilesGo) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KOLVEX_DODID_BINARY), {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    for (const QString& part : {QStringLiteral("usage: kolvex-dodid [--home DIR]"),
                                QStringLiteral("KOLVEX_HOME"), QStringLiteral("PanelSettings.cfg"),
                                QStringLiteral("--version"), QStringLiteral("history.sqlite"),
                                home.path() + QStringLiteral("/.local/share/KOLVEX-Dodid")})
        EXPECT_TRUE(out.contains(part)) << part.toStdString() << "\n" << out.toStdString();
}

TEST(ProgramTest, WithoutADisplaySaysHowToGetOne) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QTemporaryDir home;
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(KOLVEX_DODID_BINARY),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("--tcp"),
                   QStringLiteral("127.0.0.1:1")});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_NE(program.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("no display"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("xvfb-run"))) << err.toStdString();
}

}  // namespace
