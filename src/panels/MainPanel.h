#pragma once
// MAINP: the main window with its command buttons, memory-target and parameter-set
// selectors, logo area, main tab control and the area that shows one child panel.

#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

// Pages of the main tab control, in the order of the tab control.
enum MainTabPage : int {
    kPageConnection = 0,
    kPageParameters = 1,
    kPageGroupHold = 2,
    kPageTeach = 3,
    kPageRecorder = 4,
    kPageCalibration = 5,
    kPageAttributes = 6,  // table attributes and the temperature display
    kPageScope = 7,       // scope settings
    kPageOffset = 8,      // offset compensation, hidden until the password is entered
    kMainPageCount = 9,
};

struct MainUi {
    QPushButton* send = nullptr;  // F9
    QPushButton* get = nullptr;   // F10
    QPushButton* go = nullptr;    // F11
    QPushButton* stop = nullptr;  // F12, never dimmed
    // Memory target selectors: checkable buttons in one exclusive group ("MAINP.MEMORY").
    QPushButton* memRam = nullptr;
    QPushButton* memEeprom = nullptr;
    QPushButton* memFile = nullptr;
    // Parameter-set selectors, one exclusive group ("MAINP.PARASET"), never dimmed by
    // SetButtonsDimmed.
    QPushButton* paraSet0 = nullptr;
    QPushButton* paraSet1 = nullptr;

    QTabWidget* tab = nullptr;
    std::array<QWidget*, kMainPageCount> pages = {};  // indexed by MainTabPage
    QWidget* childArea = nullptr;                     // holds the five child panels

    // Logo area: the decoration, the four texts (title, maker, telephone, web address) and
    // the picture.
    QFrame* logoDecoration = nullptr;
    QLabel* logoTitle = nullptr;
    QLabel* logoMaker = nullptr;
    QLabel* logoPhone = nullptr;
    QLabel* logoWeb = nullptr;
    QLabel* logoPicture = nullptr;
};
