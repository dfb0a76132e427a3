/*
 * Turns a page's table of rows into one ControlRows object per control, a child QObject of the
 * control holding its help text and its event commands. BindPage walks each row's controls;
 * RowsFor makes each control's object once per table and registers RunRows with BindControl.
 * RunRows then sends each event to the commands added for it, and a right click on a control with
 * help shows the popup instead.
 */
#include "Binders.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "Popups.h"

namespace {

constexpr char kRowsName[] = "kolvexControlRows";

// What the rows of one table say about one control; lives as long as the control.
class ControlRows : public QObject {
  public:
    // Parented to the control, so it is deleted with it; the object name lets a later table find
    // it and replace it.
    ControlRows(QWidget* control, const char* title) : QObject(control), title_(title) {
        setObjectName(kRowsName);
    }

    void Add(const PageRow& row) {
        // The first row that carries help gives the control's help; help in later rows is ignored.
        if (!help_) help_ = row.help;
        if (row.command || row.dataCommand)
            commands_.push_back({row.event, row.command, row.dataCommand});
    }

    void Run(int event, int eventData1, int eventData2) const {
        if (event == EVENT_RIGHT_CLICK && help_) {
            MessagePopup(QString::fromLatin1(title_), QString::fromLatin1(help_));
            return;
        }
        // A command may take the control, and these rows, with it: run from a copy.
        const std::vector<EventCommand> commands = commands_;
        // Every command of the event runs, in row order, so two rows naming one event both run.
        for (const EventCommand& c : commands) {
            if (c.event != event) continue;
            if (c.command)
                c.command();
            else
                c.dataCommand(eventData1, eventData2);
        }
    }

  private:
    struct EventCommand {
        int event;
        Command command;
        DataCommand dataCommand;
    };

    const char* title_;
    const char* help_ = nullptr;
    std::vector<EventCommand> commands_;
};

int RunRows(QWidget*, QWidget*, int event, void* rows, int eventData1, int eventData2) {
    static_cast<const ControlRows*>(rows)->Run(event, eventData1, eventData2);
    return 0;
}

// The rows of this table for control; the rows of an earlier table go.
ControlRows* RowsFor(QWidget* panel, QWidget* control, const char* title,
                     std::vector<std::pair<QWidget*, ControlRows*>>& bound) {
    for (const auto& [known, rows] : bound) {
        if (known == control) return rows;
    }
    // The object of an earlier table is deleted before the new binding, so only the current
    // table's rows run for the control.
    delete control->findChild<ControlRows*>(kRowsName, Qt::FindDirectChildrenOnly);
    auto* rows = new ControlRows(control, title);
    BindControl(panel, control, &RunRows, rows);
    bound.emplace_back(control, rows);
    return rows;
}

}  // namespace

PageRow HelpRow(RowControls controls, const char* help) {
    return {std::move(controls), help};
}

PageRow CommandRow(RowControls controls, const char* help, Command command, int event) {
    return {std::move(controls), help, command, nullptr, event};
}

PageRow CommandRow(RowControls controls, const char* help, DataCommand command, int event) {
    return {std::move(controls), help, nullptr, command, event};
}

void BindPage(QWidget* panel, std::initializer_list<PageRow> rows, const char* title) {
    std::vector<std::pair<QWidget*, ControlRows*>> bound;
    for (const PageRow& row : rows) {
        for (QWidget* control : row.controls.list()) {
            if (control) RowsFor(panel, control, title, bound)->Add(row);
        }
    }
}
