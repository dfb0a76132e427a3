#include "Application.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "AppState.h"
#include "Binders.h"
#include "Calib.h"
#include "Connection.h"
#include "Controls.h"
#include "Events.h"
#include "HistoryCombo.h"
#include "HistoryStore.h"
#include "Link.h"
#include "Live.h"
#include "PanelSettings.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "Recorder.h"
#include "RunState.h"
#include "Scope.h"
#include "StatsWindow.h"
#include "TableAttributes.h"
#include "Teach.h"
#include "UnsentWork.h"
#include "WindowHistory.h"
#include "Wiring.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool g_quitRequested = false;

// The end signals reach the event loop through a pipe: the handler only writes a byte to it,
// and a socket notifier on the other end does the work as a close would.
int g_endSignalPipe[2] = {-1, -1};
QSocketNotifier* g_endSignalWatch = nullptr;
bool g_endingOnSignal = false;

#if defined(Q_OS_UNIX)
void NoteEndSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_endSignalPipe[1], &byte, 1);
    errno = saved;
}
#endif

QString RecoveryFilePath() {
    return g_app.projectDir + QLatin1Char('/') + QString::fromLatin1(kRecoveryFileName);
}

// Told to end by the system (logout, shutdown, kill): nobody can be asked about unsent work,
// so it is kept for the next start; the rest is what closing the main panel does.
void EndOnSignal() {
#if defined(Q_OS_UNIX)
    char drain[64];
    while (::read(g_endSignalPipe[0], drain, sizeof drain) > 0) {
    }
#endif
    if (g_endingOnSignal) return;
    g_endingOnSignal = true;
    KeepUnsentWorkForRecovery(RecoveryFilePath());
    g_run.goRunning = 0;
    StopScopeScan();
    SavePanelSettings(g_app.link->settings);
    QuitUserInterface();
}

// From here on an end signal saves what the program holds: called once the settings are
// loaded, so that a signal during start-up never writes defaults over them. A signal caught
// earlier waits in the pipe until then.
void WatchEndSignals() {
    delete g_endSignalWatch;
    g_endSignalWatch = nullptr;
    g_endingOnSignal = false;
    if (g_endSignalPipe[0] < 0) return;
    g_endSignalWatch = new QSocketNotifier(g_endSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(g_endSignalWatch, &QSocketNotifier::activated, g_endSignalWatch,
                     [] { EndOnSignal(); });
}

// True when a file can be created in dir. Tried, not read from the permission bits, which
// say nothing of read-only mounts or access lists.
bool CanCreateFilesIn(const QString& dir) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".kolvex-write-check-XXXXXX")));
    return probe.open();
}

constexpr char kUsageLine[] =
    "usage: kolvex-dodid [--home DIR] [--tcp HOST:PORT | --serial DEVICE] [--baud INDEX]\n"
    "       kolvex-dodid --help | --version";

QString PerUserDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Command-line settings replace the page's values for this run.
void ApplyStartOptions(const StartOptions& options) {
    ConnectionPageUi& c = g_ui.conn;
    if (!options.tcpHost.isEmpty()) {
        SetCtrlVal(c.protocol, static_cast<int>(kProtocolTcp));
        Combo_SetText(c.ipAddress, options.tcpHost);
        SetCtrlVal(c.portNumber, options.tcpPort);
    } else if (!options.serialDevice.isEmpty()) {
        SetCtrlVal(c.protocol, static_cast<int>(kProtocolRs232));
        if (c.serialDevice) c.serialDevice->setEditText(options.serialDevice);
    }
    if (options.baudIndex >= 0) SetCtrlVal(c.baudRate, options.baudIndex);
}

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// Re-shows the nine live strip-chart traces after a resize.
void KeepStripChartTracesShown() {
    const DataPanelUi& d = g_ui.data;
    auto show = [](QCustomPlot* chart) {
        if (!chart) return;
        for (int i = 0; i < chart->graphCount(); ++i)
            chart->graph(i)->setVisible(true);
    };
    show(d.rgbChart);
    for (QCustomPlot* chart : d.intCharts)
        show(chart);
    show(d.rgbChart3d);
}

// What a page needs when the operator brings it to the front.
void MainPageChanged(int page, int /*previousPage*/) {
    switch (page) {
        case kPageRecorder:
            RecorderPageShown();
            break;
        case kPageConnection:
            g_run.goRunning = 0;
            // Accept, Change baud rate and Generate hardware file as the link allows them.
            ShowConnectionButtonsForLink();
            break;
        case kPageScope:
            g_run.goRunning = 0;
            ShowChildPanel(g_ui.scopep);
            break;
        default:
            break;
    }
}

}  // namespace

QString ResolveProjectDirectory(const StartOptions& options, const QString& executableDir) {
    QString dir = options.homeDir;
    if (dir.isEmpty()) dir = qEnvironmentVariable("KOLVEX_HOME");
    if (dir.isEmpty()) {
        // Installed for everybody, the program's folder belongs to the system: every user,
        // the administrator included, keeps the files in a folder of their own. A copy built
        // or unpacked by its user keeps them beside itself.
        dir = executableDir;
#ifdef Q_OS_WIN
        // The Windows installer leaves its uninstaller beside the programs.
        const bool installed =
            QFileInfo::exists(QDir(dir).filePath(QStringLiteral("uninstall.exe")));
#else
        const bool installed =
            QFileInfo(QDir(dir).filePath(QStringLiteral("../share/kolvex-dodid"))).isDir();
#endif
        if (installed || !CanCreateFilesIn(dir)) {
            const QString perUser = PerUserDataFolder();
            if (!perUser.isEmpty() && QDir().mkpath(perUser)) dir = perUser;
        }
    }
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString UsageText() {
    const QString perUser = PerUserDataFolder();
    return QString::fromLatin1(kUsageLine) +
           QStringLiteral(
               "\n"
               "\n"
               "The configuration and monitoring program for the KOLVEX colour sensor: connects\n"
               "over RS-232 or TCP, reads and writes the parameter set (RAM, EEPROM, parameter\n"
               "file), shows the live colour values and graphs, teaches colours, records data\n"
               "frames, runs scope scans and calibrates the sensor. It needs a desktop (or a\n"
               "virtual display).\n"
               "\n"
               "  --home DIR         folder for the program's files (also KOLVEX_HOME)\n"
               "  --tcp HOST:PORT    connect over TCP for this run\n"
               "  --serial DEVICE    connect over this serial device for this run\n"
               "                     (COM n alone: /dev/ttyS(n-1))\n"
               "  --baud INDEX       baud rate for this run: 0..4 = 9600, 19200, 38400, "
               "57600, 115200\n"
               "  --help             print this text\n"
               "  --version          print the program's version\n"
               "\n"
               "The program's files (PanelSettings.cfg, and Parameter.ini, RecordFile.dat,\n"
               "TableAttributes.ini and HardwareInitialFile.ini unless other files are chosen)\n"
               "go to the --home folder, else to KOLVEX_HOME, else to the program's own folder\n"
               "when files can be created there (a copy built or unpacked by its user), else to\n"
               "the user's data folder, made on first use:\n"
               "  %1\n"
               "The history of every frame GO and the recordings read (history.sqlite, shown\n"
               "by Ctrl+H, exported by kolvex-cli history) is kept in that user's data folder,\n"
               "or in the --home or KOLVEX_HOME folder when one is given.\n"
               "\n"
               "Exit status: 0 when the window was closed or the program was told to end\n"
               "(SIGTERM, SIGHUP, Ctrl+C: the panel settings are saved and unsent parameter\n"
               "changes kept for the next start); 1 when it could not start (a wrong command\n"
               "line, no display, the panels not loaded).\n")
               .arg(perUser.isEmpty() ? QStringLiteral("(none: no home folder)") : perUser);
}

StartOptions ParseStartOptions(const QStringList& arguments) {
    StartOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--home") && hasValue) {
            options.homeDir = arguments[++i];
        } else if (arg == QLatin1String("--tcp") && hasValue) {
            const QString value = arguments[++i];
            const int colon = value.lastIndexOf(QLatin1Char(':'));
            if (colon <= 0 || colon == value.size() - 1) {
                options.error = QStringLiteral("--tcp needs HOST:PORT, not \"%1\"").arg(value);
                continue;
            }
            options.tcpHost = value.left(colon);
            options.tcpPort = value.mid(colon + 1);
            if (options.tcpHost.startsWith(QLatin1Char('[')) &&
                options.tcpHost.endsWith(QLatin1Char(']')))
                options.tcpHost = options.tcpHost.mid(1, options.tcpHost.size() - 2);
        } else if (arg == QLatin1String("--serial") && hasValue) {
            options.serialDevice = arguments[++i];
        } else if (arg == QLatin1String("--baud") && hasValue) {
            bool ok = false;
            const int index = arguments[++i].toInt(&ok);
            if (ok && index >= 0 && index <= 4)
                options.baudIndex = index;
            else
                options.error = QStringLiteral("--baud needs an index 0 to 4");
        } else {
            options.error = QStringLiteral("unknown option \"%1\"").arg(arg);
        }
    }
    return options;
}

void CatchEndSignals() {
#if defined(Q_OS_UNIX)
    if (g_endSignalPipe[0] >= 0) return;
    if (::pipe2(g_endSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_endSignalPipe[0] = g_endSignalPipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &NoteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
#endif
}

void QuitUserInterface() {
    g_quitRequested = true;
    QCoreApplication::exit(0);
}

bool QuitRequested() {
    return g_quitRequested;
}

void InitApplication(Link& link, const StartOptions& options) {
    g_quitRequested = false;
    WireSubsystems(link);
    g_app.link->state.tcpConnected = 0;
    g_app.link->state.commandInProgress = 1;
    g_app.memoryTarget = kMemRam;
    g_app.parameterSet = 0;
    g_run.goRunning = 0;
    g_app.sendPending = 0;
    g_app.getPending = 0;
    g_app.teachTolerance = 0;

    g_app.projectDir = ResolveProjectDirectory(options, QCoreApplication::applicationDirPath());
    g_app.panelSettingsPath = g_app.projectDir + QStringLiteral("/PanelSettings.cfg");
    BuildTeachTableMenu();

    // The tables' built-in context menus never show (the binder hands right clicks to the
    // callbacks); the password field and the IP history field are converted by LoadPanels.
    InstallLinkReportPresentation();
    BindPage(g_ui.mainp, {
                             CommandRow(g_ui.main.tab, "Select TAB-window.", &MainPageChanged,
                                        EVENT_ACTIVE_TAB_CHANGE),
                         });
    BindPanel(g_ui.mainp, &CBF_MAINP);
    BindConnectionCallbacks();
    BindTableAttributeCallbacks();
    BindParameterCallbacks();
    BindLiveCallbacks();
    BindTeachCallbacks();
    BindCalibCallbacks();
    BindScopeCallbacks();
    BindRecorderCallbacks();
    BindStatisticsCallbacks();

    ControlsToParameterBlock();

    LoadPanelSettings();

    SetActiveTabPage(g_ui.main.tab, kPageParameters);
    SetActiveTabPage(g_ui.data.tab, 3);
    g_ui.main.tab->setTabVisible(kPageOffset, false);
    // The controls as they stand follow the mode rules even when no sensor is ever read.
    ApplyModeRules();
    ControlsToParameterBlock();
    // Until the sensor is read, what the operator changes counts against this start state.
    RememberSensorBlock(g_parameterBlock);

    ShowChildPanel(g_ui.datap);
    g_ui.mainp->show();

    LoadCommunicationSettings(g_app.link->settings);
    ApplyStartOptions(options);
    ApplyProtocolVisibility();

    SetButtonsDimmed(0, 1);
    g_app.link->state.linkOk = 0;
    g_app.sensorIdentified = 0;
    g_app.settingsInUse = 0;
    TryToConnect();
    // A sensor found at an address from the command line: the address joins the history as
    // if the operator had typed it and connected.
    if (!options.tcpHost.isEmpty() && g_app.link->state.linkOk == 1) UpdateIpHistory();
    SetButtonsDimmed(0, 0);

    // Work kept when the last run was ended by the system, over what was just read.
    OfferKeptUnsentWork(RecoveryFilePath(), g_app.sensorIdentified == 1);
    WatchEndSignals();
}

int CBF_MAINP(QWidget* panel, int event, void*, int, int) {
    switch (event) {
        case EVENT_RIGHT_DOUBLE_CLICK:
            panel->resize(kMainWidth, kMainHeight);
            CentreOnScreen(panel);
            break;
        case EVENT_CLOSE:
            if (!ConfirmDiscardUnsentWork(DiscardReason::Close)) break;
            g_run.goRunning = 0;
            StopScopeScan();
            SavePanelSettings(g_app.link->settings);
            QuitUserInterface();
            break;
        case EVENT_PANEL_SIZE:
            KeepStripChartTracesShown();
            break;
        default:
            break;
    }
    return 0;
}

int RunProgram(int argc, char** argv) {
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartOptions options = ParseStartOptions(arguments);
    if (options.help) {
        const QCoreApplication core(argc, argv);  // knows the program's own folder
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options.error.isEmpty()) {
        qWarning("kolvex-dodid: %s", qPrintable(options.error));
        qWarning("%s", kUsageLine);
        return -1;
    }
#if defined(Q_OS_LINUX)
    // Without a display Qt aborts with a toolkit message; say plainly what is missing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qWarning(
            "kolvex-dodid: no display found (DISPLAY is not set). Start it on a desktop, "
            "or under a virtual display: xvfb-run -a kolvex-dodid ...");
        return -1;
    }
#endif
    CatchEndSignals();
    QApplication app(argc, argv);
    if (LoadPanels() != 0) return -1;

    // The window's one sensor link, for the whole run.
    Link link;
    InitApplication(link, options);
    // A run given its own folder (--home, KOLVEX_HOME: a test, a copy on a stick) keeps its
    // history there too; otherwise it is the user's, shared with kolvex-cli.
    const bool ownFolder =
        !options.homeDir.isEmpty() || !qEnvironmentVariableIsEmpty("KOLVEX_HOME");
    OpenWindowHistory(ownFolder ? g_app.projectDir : DefaultHistoryFolder());
    if (!QuitRequested()) app.exec();
    CloseWindowHistory();

    if (link.state.tcpConnected) DisconnectTcpServer(link);
    CloseComPort(link);
    delete g_endSignalWatch;
    g_endSignalWatch = nullptr;
    DiscardPanels();
    g_app.link = nullptr;
    return 0;
}
