#pragma once
// Program entry, start-up and shutdown, and the main panel's own events.

#include <QString>

class Link;
class QWidget;

// Settings given on the command line for this run; they fill the connection page before
// the connection sequence and are not otherwise remembered.
struct StartOptions {
    QString homeDir;  // --home DIR (or KOLVEX_HOME): the program's directory for its files
    QString tcpHost;  // --tcp HOST:PORT
    QString tcpPort;
    QString serialDevice;  // --serial DEVICE
    int baudIndex = -1;    // --baud INDEX (0..4), -1 = keep the page's value
    bool help = false;     // --help: print the usage and where the files go, then end
    QString error;         // a message when the command line could not be understood
};

StartOptions ParseStartOptions(const QStringList& arguments);

// The name the program runs under; it also names its per-user data folder.
inline constexpr char kApplicationName[] = "KOLVEX-Dodid";

// The folder for the program's files (panel settings and the default parameter, record,
// table-attributes and hardware files), created when missing: --home, else KOLVEX_HOME, else
// executableDir when files can be created in it, else the per-user data folder
// (QStandardPaths::AppDataLocation). When the per-user folder cannot be made either,
// executableDir.
QString ResolveProjectDirectory(const StartOptions& options, const QString& executableDir);

// The text --help prints: the usage, the options and where the files go.
QString UsageText();

// Everything after the panels are loaded, in the program's order; ends with the connection
// sequence. Uses the options to fill the connection page. The window exchanges over link,
// which outlives it.
void InitApplication(Link& link, const StartOptions& options);

// Whole program: returns 0 after a normal end, -1 if the panels cannot be loaded.
int RunProgram(int argc, char** argv);

// SIGTERM, SIGHUP and SIGINT end the program as closing the main panel does (settings saved,
// loops stopped), without the question about unsent work: that work goes to the recovery file
// instead, offered at the next start. Call once before the panels are loaded; the signals are
// acted on from the end of InitApplication on, and wait until then.
void CatchEndSignals();

// Ends the program's event loop (also when asked before the loop has started).
void QuitUserInterface();
bool QuitRequested();

// The main panel's own events: closing (stop every loop, save the panel settings, end the
// program), resizing, and a right double click that restores the size and centres it.
int CBF_MAINP(QWidget* panel, int event, void* data, int eventData1, int eventData2);
