#pragma once
// A page binds its controls as one table of rows, each row made by one of two binders:
// - HelpRow: a control and its help text. A right click shows the text in a modal popup; the
//   control does nothing else.
// - CommandRow: a control, its help text and the command its event runs (a commit unless the
//   row names another event). A right click shows the help and runs nothing; a control without
//   help text leaves the right click to its own rows (a table with a menu of its own, a box
//   emptied by a right double click). Several rows may name one control, one row per event,
//   the first of them with the control's help.
// One row may name several controls that share it. A command that must keep a second sensor
// operation from starting dims the command controls itself while it runs
// (WithButtonsDimmed and RunWithButtonsDimmed in Panels.h).
//
// Binding a control again, by another table or by BindControl, replaces what it did before.
// Rows with a null control are skipped (a control this build of the panels does not have).
// Tests drive the rows as the operator does, with FireEvent.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "Events.h"

class QWidget;

// Title of the help popups, unless a page names its own.
inline constexpr const char* kHelpPopupTitle = "INFO!";

// What a control runs on its event. A command reads the controls it needs; one that needs the
// event's two data values (the new page of a tab change, a table cell's row and column) takes
// them.
using Command = void (*)();
using DataCommand = void (*)(int eventData1, int eventData2);

// The control of a row, or several controls that share it: a control, {red, green, blue}, or an
// array of controls of the panel records.
class RowControls {
  public:
    RowControls(QWidget* control) : controls_{control} {}
    RowControls(std::initializer_list<QWidget*> controls) : controls_(controls) {}
    template <typename Control, std::size_t N>
    RowControls(const std::array<Control*, N>& controls)
        : controls_(controls.begin(), controls.end()) {}

    const std::vector<QWidget*>& list() const { return controls_; }

  private:
    std::vector<QWidget*> controls_;
};

// One row of a page's table; made by HelpRow or CommandRow.
struct PageRow {
    RowControls controls;
    const char* help;  // nullptr: none, or the one an earlier row of the control gave
    Command command = nullptr;
    DataCommand dataCommand = nullptr;
    int event = EVENT_NONE;
};

// The controls show help on a right click and do nothing else.
PageRow HelpRow(RowControls controls, const char* help);
// The controls run command on event and show help on a right click.
PageRow CommandRow(RowControls controls, const char* help, Command command,
                   int event = EVENT_COMMIT);
PageRow CommandRow(RowControls controls, const char* help, DataCommand command,
                   int event = EVENT_COMMIT);

// Binds every control of the table to its rows (panel is the panel their events name); the help
// popups carry title.
void BindPage(QWidget* panel, std::initializer_list<PageRow> rows,
              const char* title = kHelpPopupTitle);
