#pragma once
// The two ways a page binds its controls, each a table of rows:
// - help rows: a control and its help text. A right click shows the text in a modal popup;
//   the control does nothing else.
// - command rows: a control, its help text and the command its event runs (a commit unless
//   the row names another event). A right click shows the help and runs nothing; a row
//   without help text leaves the right click to the control's own rows (a table with a
//   menu of its own, a box emptied by a right double click). Several rows may name one
//   control, one row per event, and one row may name several controls that share it.
// A command that must keep a second sensor operation from starting dims the command controls
// itself while it runs (RunWithButtonsDimmed in Panels.h).
//
// Binding a control again, by either table or by BindControl, replaces what it did before.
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

// The control of a row, or several controls that share it: {display}, {{red, green, blue}}, or
// an array of controls of the panel records.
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

struct HelpRow {
    RowControls controls;
    const char* help;
};

struct CommandRow {
    CommandRow(RowControls controls, const char* help, Command command, int event = EVENT_COMMIT)
        : controls(std::move(controls)), help(help), command(command), event(event) {}
    CommandRow(RowControls controls, const char* help, DataCommand command,
               int event = EVENT_COMMIT)
        : controls(std::move(controls)), help(help), dataCommand(command), event(event) {}

    RowControls controls;
    const char* help;  // nullptr: no help popup
    Command command = nullptr;
    DataCommand dataCommand = nullptr;
    int event;
};

void BindHelp(QWidget* panel, std::initializer_list<HelpRow> rows,
              const char* title = kHelpPopupTitle);
void BindCommands(QWidget* panel, std::initializer_list<CommandRow> rows,
                  const char* title = kHelpPopupTitle);
