#pragma once
// The program's nine panels and every control on them, built once by LoadPanels and reached
// through the plain global record g_ui. This library only builds widgets: no callback is
// bound and no sensor logic runs here; each subsystem binds its own callbacks to the
// controls it owns.
//
// Every control has the object name "PANEL.Role" (tab pages "MAINP.Tab.<Page>.Role",
// DATAP pages "DATAP.Tab.<Page>.Role") and an accessible name (its caption or role).

#include "AttributesPage.h"
#include "CalibrationPage.h"
#include "ConnectionPage.h"
#include "DataPanel.h"
#include "GraphPanel.h"
#include "GroupHoldPage.h"
#include "MainPanel.h"
#include "OffsetPage.h"
#include "PanelControls.h"
#include "ParameterPage.h"
#include "RecorderPage.h"
#include "ScopePage.h"
#include "ScopePanel.h"
#include "SmallPanels.h"
#include "TeachPage.h"
#include "TeachPanels.h"

class QDialog;
class QTableWidget;
class QWidget;

inline constexpr const char* kProgramTitle = "KOLVEX-Dodid V1.1";
// Help text of the CLOSE button of every child panel and of the offset page.
inline constexpr const char* kHelpCloseChildPanel = "Close PANEL and return to MAIN PANEL. ";
// Size the main window is built with and restored to.
inline constexpr int kMainWidth = 790;
inline constexpr int kMainHeight = 548;

struct UiRecords {
    // Panel handles.
    QWidget* mainp = nullptr;  // top-level
    QWidget* datap = nullptr;  // children of MAINP, one visible at a time
    QWidget* graphp = nullptr;
    QWidget* teachp1 = nullptr;
    QWidget* teachp2 = nullptr;
    QWidget* scopep = nullptr;
    QWidget* colbigp = nullptr;    // top-level
    QWidget* grpbigp = nullptr;    // top-level
    QDialog* passwordp = nullptr;  // top-level, shown as a modal popup

    MainUi main;
    ConnectionPageUi conn;
    ParameterPageUi param;
    GroupHoldPageUi groupHold;
    TeachPageUi teach;
    QTableWidget* teachTable = nullptr;  // 64 rows x 6 columns (TeachPage.h)
    RecorderPageUi recorder;
    CalibrationPageUi calib;
    AttributesPageUi attr;
    ScopePageUi scopeSet;
    OffsetPageUi offset;

    DataPanelUi data;
    GraphPanelUi graph;
    TeachPanel1Ui tp1;
    TeachPanel2Ui tp2;
    ScopePanelUi scope;
    BigDisplayUi colBig;
    BigDisplayUi grpBig;
    PasswordPanelUi password;
};

extern UiRecords g_ui;

// Builds the nine panels in the program's order (MAINP; DATAP, GRAPHP, TEACHP1, TEACHP2,
// SCOPEP as children of MAINP; COLBIGP, GRPBIGP, PASSWORDP top-level), sets the title and
// places the child panels in their shared area with DATAP visible. Nothing is shown yet.
// Returns 0, or -1 if anything fails (then nothing is left built). Needs a QApplication.
int LoadPanels();

// Destroys every panel and clears g_ui. Safe to call when nothing is loaded.
void DiscardPanels();

// Hides DATAP, GRAPHP, TEACHP1, TEACHP2 and SCOPEP, then shows the given one; any other
// widget (or nullptr) shows DATAP.
void ShowChildPanel(QWidget* panel);

// Dims (dimmed = 1) or undims (0) the command controls so that no second sensor operation
// can start while one runs, then processes pending events so the change is drawn first.
// keepTransfer = 1 leaves SEND, GET and the memory-target selectors alone. Undimming gives
// Change baud rate and Generate hardware file the state of the link (usable while the sensor
// the link identified is there). STOP, Accept and the parameter-set selectors are never
// touched.
void SetButtonsDimmed(int keepTransfer, int dimmed);

// Accept, Change baud rate and Generate hardware file as the link allows them: usable while
// the sensor the link identified is there (Accept also while the page's settings are those
// it was reached with), dimmed otherwise. Sets the dimming only.
void ShowConnectionButtonsForLink();

// Runs work between SetButtonsDimmed(keepTransfer, 1) and SetButtonsDimmed(0, 0): the way a
// command keeps a second sensor operation from starting while it runs.
inline constexpr int kKeepTransferButtons = 1;
void RunWithButtonsDimmed(void (*work)(), int keepTransfer = 0);
// The same as a command of a page's table: {button, help, WithButtonsDimmed<&Work>}. Work's
// result, if any, is not needed.
template <auto Work>
void WithButtonsDimmed() {
    RunWithButtonsDimmed([] { Work(); });
}

// The logo picture the program ships ("logoBV.bmp"), drawn by us.
class QImage;
QImage DrawLogoPicture();
