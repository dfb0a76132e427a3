// The binder: real Qt input on each kind of control becomes the documented events, and
// programmatic writes through the Controls functions raise none.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "Binders.h"
#include "Controls.h"
#include "Events.h"
#include "GraphCursors.h"
#include "HistoryCombo.h"
#include "Popups.h"
#include "TestApp.h"

namespace {

// One callback call as the binder made it; control is null for panel callbacks.
struct Seen {
    QWidget* panel;
    QWidget* control;
    int event;
    void* data;
    int d1;
    int d2;
};

// A global, because the callbacks are plain function pointers with nowhere else to record; each
// fixture clears it in SetUp.
std::vector<Seen> g_seen;

int CBF_Record(QWidget* panel, QWidget* control, int event, void* data, int d1, int d2) {
    g_seen.push_back({panel, control, event, data, d1, d2});
    return 0;
}

int CBF_RecordPanel(QWidget* panel, int event, void* data, int d1, int d2) {
    g_seen.push_back({panel, nullptr, event, data, d1, d2});
    return 0;
}

// A panel with one control of each kind, shown and active so real input reaches it.
class BinderTest : public QtFixture {
  protected:
    // Ring items carry the values 10, 20 and 30, unlike their indexes 0..2, so the tests can tell
    // GetCtrlValInt from GetCtrlIndex. Each control is bound only after it has been filled.
    void SetUp() override {
        g_seen.clear();
        auto* layout = new QVBoxLayout(&panel);
        for (QWidget* w :
             std::initializer_list<QWidget*>{button, check, ring, spin, edit, history, table, tabs})
            layout->addWidget(w);
        ring->addItem("LOW", 10);
        ring->addItem("MID", 20);
        ring->addItem("HIGH", 30);
        spin->setRange(0, 1000);
        Combo_ConvertFromString(history, 255);
        table->setRowCount(3);
        table->setColumnCount(2);
        tabs->addTab(new QWidget, "A");
        tabs->addTab(new QWidget, "B");
        tabs->addTab(new QWidget, "C");
        for (QWidget* w :
             std::initializer_list<QWidget*>{button, check, ring, spin, edit, history, table, tabs})
            BindControl(&panel, w, CBF_Record, &tag);
        panel.resize(400, 600);
        panel.show();
        panel.activateWindow();
        // Real key and mouse input reaches only an active window; if it never becomes active, the
        // assertion ends SetUp. The clear that follows drops whatever events showing the panel
        // raised.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        g_seen.clear();
    }

    // The events of one control, in the order they came.
    std::vector<int> Events(QWidget* control) const {
        std::vector<int> out;
        for (const Seen& s : g_seen)
            if (s.control == control) out.push_back(s.event);
        return out;
    }
    // Counts one event across every control.
    int Count(int event) const {
        int n = 0;
        for (const Seen& s : g_seen)
            n += s.event == event;
        return n;
    }

    // Passed as the callback data and checked by address.
    int tag = 7;
    // The layout makes every control a child of panel, and panel deletes them when the fixture
    // ends.
    QWidget panel;
    QPushButton* button = new QPushButton("SEND");
    QCheckBox* check = new QCheckBox("AUTO");
    QComboBox* ring = new QComboBox;
    QSpinBox* spin = new QSpinBox;
    QLineEdit* edit = new QLineEdit;
    QComboBox* history = new QComboBox;
    QTableWidget* table = new QTableWidget;
    QTabWidget* tabs = new QTabWidget;
};

using EventList = std::vector<int>;

// The click raises left-click first, then commit.
TEST_F(BinderTest, ButtonClickCommitsWithPanelAndCallbackData) {
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(Events(button), EventList({EVENT_LEFT_CLICK, EVENT_COMMIT}));
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen.back().panel, &panel);
    EXPECT_EQ(g_seen.back().data, &tag);
}

TEST_F(BinderTest, RightClickGivesOnlyRightClickWithPanelPosition) {
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_EQ(Events(button), EventList({EVENT_RIGHT_CLICK}));
    // d1 carries the y and d2 the x of the click in panel coordinates: the point (5, 6) inside the
    // button is mapped through mapTo.
    const QPoint inPanel = button->mapTo(&panel, QPoint(5, 6));
    EXPECT_EQ(g_seen.back().d1, inPanel.y());
    EXPECT_EQ(g_seen.back().d2, inPanel.x());

    g_seen.clear();
    QTest::mouseClick(check, Qt::RightButton);
    EXPECT_EQ(Events(check), EventList({EVENT_RIGHT_CLICK}));
    EXPECT_FALSE(check->isChecked()) << "a right click must not toggle";
}

TEST_F(BinderTest, CheckBoxClickChangesAndCommitsButSetCtrlValIsSilent) {
    SetCtrlVal(check, 1);
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(g_seen.empty());
    // The click lands 6 pixels from the left edge, halfway down, where the box itself sits.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    // A left click that toggles the box raises three events in this order.
    EXPECT_EQ(Events(check), EventList({EVENT_LEFT_CLICK, EVENT_VAL_CHANGED, EVENT_COMMIT}));
    EXPECT_EQ(GetCtrlValInt(check), 0);
}

TEST_F(BinderTest, RingCommitsOperatorChoiceAndReadsItemValues) {
    SetCtrlVal(ring, 20);
    EXPECT_EQ(ring->currentText(), "MID");
    EXPECT_TRUE(g_seen.empty());
    ring->setFocus();
    // From MID, Down moves to HIGH: value 30 at index 2.
    QTest::keyClick(ring, Qt::Key_Down);
    EXPECT_EQ(Events(ring), EventList({EVENT_VAL_CHANGED, EVENT_COMMIT}));
    EXPECT_EQ(GetCtrlValInt(ring), 30);
    EXPECT_EQ(GetCtrlIndex(ring), 2);
    EXPECT_EQ(GetCtrlValText(ring), "HIGH");
    SetCtrlVal(ring, 99);  // no such value: nothing chosen
    EXPECT_EQ(GetCtrlIndex(ring), -1);
}

TEST_F(BinderTest, SpinBoxCommitsOncePerChange) {
    SetCtrlVal(spin, 5);
    EXPECT_TRUE(g_seen.empty());
    spin->setFocus();

    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    EXPECT_EQ(GetCtrlValInt(spin), 6);

    // Typing alone commits nothing; Enter commits once, leaving the field adds nothing.
    g_seen.clear();
    // Ctrl+A selects the whole text, so the typed "42" replaces the 6 instead of adding to it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "42");
    EXPECT_EQ(Count(EVENT_COMMIT), 0);
    QTest::keyClick(spin, Qt::Key_Return);
    // Leaving the field after Enter must not commit a second time.
    button->setFocus();
    EXPECT_EQ(Events(spin), EventList({EVENT_VAL_CHANGED, EVENT_COMMIT}));
    EXPECT_EQ(GetCtrlValInt(spin), 42);

    // Typed text confirmed by leaving the field.
    g_seen.clear();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "7");
    button->setFocus();
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    EXPECT_EQ(GetCtrlValInt(spin), 7);

    // Wheel.
    g_seen.clear();
    spin->setFocus();
    const QPointF at = spin->rect().center();
    // An angle delta of 120 is one wheel notch, one step up from 7 to 8.
    QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &wheel);
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    EXPECT_EQ(GetCtrlValInt(spin), 8);
}

TEST_F(BinderTest, TextFieldCommitsOnEnterOrLeavingAfterAnEdit) {
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    // Each typed character is its own value change: three for "abc".
    EXPECT_EQ(Count(EVENT_VAL_CHANGED), 3);
    EXPECT_EQ(Count(EVENT_COMMIT), 0);
    QTest::keyClick(edit, Qt::Key_Return);
    button->setFocus();  // leaving after Enter: no second commit
    EXPECT_EQ(Count(EVENT_COMMIT), 1);

    g_seen.clear();
    edit->setFocus();
    button->setFocus();  // leaving without an edit: nothing
    EXPECT_EQ(Count(EVENT_COMMIT), 0);
    edit->setFocus();
    QTest::keyClicks(edit, "d");
    button->setFocus();
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    EXPECT_EQ(GetCtrlValText(edit), "abcd");

    g_seen.clear();
    SetCtrlVal(edit, "xyz");
    SetCtrlVal(edit, 2.5);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(GetCtrlValText(edit), "2.5");
    EXPECT_DOUBLE_EQ(GetCtrlValDouble(edit), 2.5);
}

TEST_F(BinderTest, HistoryComboCommitsTypedTextAndListChoices) {
    Combo_InsertItem(history, 0, "10.0.0.1");
    Combo_InsertItem(history, 1, "10.0.0.2");
    history->setFocus();
    QTest::keyClicks(history, "host");
    QTest::keyClick(history, Qt::Key_Return);
    // Enter commits the typed text without adding it to the list, which keeps its two entries.
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    EXPECT_EQ(Combo_GetText(history), "host");
    EXPECT_EQ(Combo_GetItemCount(history), 2);

    g_seen.clear();
    QTest::keyClick(history, Qt::Key_Down);  // operator picks an entry with the keys
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    // The typed text is no entry of the list, so Down picks the first one.
    EXPECT_EQ(Combo_GetText(history), "10.0.0.1");
}

TEST_F(BinderTest, TableEditsCommitWithTheCellClicksCarryIt) {
    SetTableCellVal(table, 1, 1, 5);
    // Writes by the program, through SetTableCellVal or a new item, raise no event.
    table->setItem(2, 0, new QTableWidgetItem("9"));  // program-made item: no event
    EXPECT_TRUE(g_seen.empty());

    QTableWidgetItem* item = table->item(1, 1);
    table->setCurrentItem(item);
    table->editItem(item);
    QWidget* editor = QApplication::focusWidget();
    // editItem opens an editor that takes the focus; keys must go to it, not to the table.
    ASSERT_NE(editor, table);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "17");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the item delegate commits through a queued call
    ASSERT_EQ(Events(table), EventList({EVENT_VAL_CHANGED, EVENT_COMMIT}));
    // d1 is the row and d2 the column of the edited cell.
    EXPECT_EQ(g_seen.back().d1, 1);
    EXPECT_EQ(g_seen.back().d2, 1);
    EXPECT_EQ(GetTableCellValInt(table, 1, 1), 17);

    g_seen.clear();
    // visualItemRect gives viewport coordinates, so the clicks go to the viewport, not to the
    // table.
    const QPoint cell = table->visualItemRect(table->item(2, 0)).center();
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell);
    ASSERT_EQ(Events(table), EventList({EVENT_RIGHT_CLICK}));
    EXPECT_EQ(g_seen.back().d1, 2);
    EXPECT_EQ(g_seen.back().d2, 0);

    g_seen.clear();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_EQ(Count(EVENT_LEFT_DOUBLE_CLICK), 1);
    EXPECT_EQ(g_seen.back().d1, 2);
}

TEST_F(BinderTest, TabChangeByOperatorOnly) {
    // Switching pages from the program is silent.
    SetActiveTabPage(tabs, 1);
    EXPECT_EQ(GetActiveTabPage(tabs), 1);
    EXPECT_TRUE(g_seen.empty());

    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    ASSERT_EQ(Count(EVENT_ACTIVE_TAB_CHANGE), 1);
    for (const Seen& s : g_seen) {
        if (s.event != EVENT_ACTIVE_TAB_CHANGE) continue;
        // d1 is the new page, 2, and d2 the page left, 1.
        EXPECT_EQ(s.d1, 2);
        EXPECT_EQ(s.d2, 1);
    }

    g_seen.clear();
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(0).center());
    ASSERT_EQ(Events(tabs), EventList({EVENT_RIGHT_CLICK}));
    EXPECT_EQ(g_seen.back().d1, 0);
    // A right click on tab 0 is reported with d1 = 0 but does not switch the page.
    EXPECT_EQ(GetActiveTabPage(tabs), 2);
}

TEST_F(BinderTest, FireEventDrivesTheBoundCallback) {
    // FireEvent hands its d1 and d2 through unchanged and returns true for a bound control.
    EXPECT_TRUE(FireEvent(button, EVENT_COMMIT, 3, 4));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].control, button);
    EXPECT_EQ(g_seen[0].panel, &panel);
    EXPECT_EQ(g_seen[0].data, &tag);
    EXPECT_EQ(g_seen[0].d1, 3);
    EXPECT_EQ(g_seen[0].d2, 4);

    QPushButton unbound;
    EXPECT_FALSE(FireEvent(&unbound, EVENT_COMMIT));
    // Binding a null callback unbinds: FireEvent returns false and a real click records nothing
    // more.
    BindControl(&panel, button, nullptr);  // unbinding
    EXPECT_FALSE(FireEvent(button, EVENT_COMMIT));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(BinderTest, RebindingReplacesTheCallback) {
    // A lambda without captures converts to the function pointer BindControl takes, so its counter
    // has to be static.
    static int calls = 0;
    calls = 0;
    BindControl(&panel, button, [](QWidget*, QWidget*, int event, void*, int, int) {
        calls += event == EVENT_COMMIT;
        return 0;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // Nothing reaches CBF_Record any more: the new callback took its place.
    EXPECT_TRUE(Events(button).empty());
}

class PanelBinderTest : public QtFixture {
  protected:
    void SetUp() override {
        g_seen.clear();
        BindPanel(&panel, CBF_RecordPanel, &tag);
        panel.resize(200, 100);
        panel.show();
        // Waits only for the window to be exposed; these tests send no keys, so it need not be
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        g_seen.clear();
    }
    int tag = 3;
    QWidget panel;
};

TEST_F(PanelBinderTest, CloseIsLeftToTheCallback) {
    // close() returns false and the panel stays shown: the callback, not Qt, decides whether the
    // panel closes.
    EXPECT_FALSE(panel.close());
    EXPECT_TRUE(panel.isVisible());
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].event, EVENT_CLOSE);
    EXPECT_EQ(g_seen[0].panel, &panel);
    EXPECT_EQ(g_seen[0].data, &tag);
}

TEST_F(PanelBinderTest, ResizeAndRightDoubleClick) {
    panel.resize(300, 150);
    // One resize gives exactly one size event.
    EXPECT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen.back().event, EVENT_PANEL_SIZE);

    g_seen.clear();
    QTest::mouseDClick(&panel, Qt::RightButton, {}, QPoint(10, 20));
    // A double click also raises single-click events, so only the double clicks are counted.
    int doubles = 0;
    for (const Seen& s : g_seen)
        doubles += s.event == EVENT_RIGHT_DOUBLE_CLICK;
    EXPECT_EQ(doubles, 1);
    // As for controls, d1 is the y and d2 the x: 20 and 10.
    EXPECT_EQ(g_seen.back().d1, 20);
    EXPECT_EQ(g_seen.back().d2, 10);
}

// A graph with a line y = 2x on 0..10 and one snapping cursor.
class PlotBinderTest : public QtFixture {
  protected:
    void SetUp() override {
        g_seen.clear();
        plot = new QCustomPlot(&panel);
        plot->setGeometry(0, 0, 400, 300);
        QVector<double> x, y;
        for (int i = 0; i <= 10; ++i) {
            x << i;
            y << 2.0 * i;
        }
        plot->addGraph()->setData(x, y);
        plot->xAxis->setRange(0, 10);
        plot->yAxis->setRange(0, 20);
        // Bound without callback data.
        BindControl(&panel, plot, CBF_Record);
        panel.resize(400, 300);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        // Replotted after the panel is shown, so coordToPixel uses the plot's laid-out size.
        plot->replot();
    }
    // Turns plot coordinates into widget pixels, rounded to the nearest pixel.
    QPoint Pixel(double x, double y) const {
        return QPoint(qRound(plot->xAxis->coordToPixel(x)), qRound(plot->yAxis->coordToPixel(y)));
    }
    int Count(int event) const {
        int n = 0;
        for (const Seen& s : g_seen)
            n += s.event == event;
        return n;
    }
    QWidget panel;
    QCustomPlot* plot = nullptr;
};

TEST_F(PlotBinderTest, CtrlDragZoomsThenRaisesZoom) {
    QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, Pixel(2, 16));
    QTest::mouseMove(plot, Pixel(6, 4));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, Pixel(6, 4));
    // Ctrl-dragging from (2, 16) to (6, 4) frames x 2..6 and y 4..16; the tolerances allow for the
    // rounding of pixels.
    ASSERT_EQ(Count(EVENT_ZOOM), 1);
    EXPECT_NEAR(plot->xAxis->range().lower, 2.0, 0.1);
    EXPECT_NEAR(plot->xAxis->range().upper, 6.0, 0.1);
    EXPECT_NEAR(plot->yAxis->range().lower, 4.0, 0.2);
    EXPECT_NEAR(plot->yAxis->range().upper, 16.0, 0.2);
}

TEST_F(PlotBinderTest, PlainDragNeitherZoomsNorPans) {
    QTest::mousePress(plot, Qt::LeftButton, {}, Pixel(2, 16));
    QTest::mouseMove(plot, Pixel(6, 4));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, Pixel(6, 4));
    // Without Ctrl the drag moves no axis.
    EXPECT_EQ(Count(EVENT_ZOOM), 0);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().lower, 0.0);
    EXPECT_DOUBLE_EQ(plot->xAxis->range().upper, 10.0);
}

TEST_F(PlotBinderTest, OperatorDragsTheNearestCursorWhichSnapsToData) {
    // AddGraphCursor numbers the cursors from 1.
    ASSERT_EQ(AddGraphCursor(plot, Qt::red, true), 1);
    ASSERT_EQ(AddGraphCursor(plot, Qt::blue, true), 2);
    SetGraphCursor(plot, 1, 1.0, 2.0);
    SetGraphCursor(plot, 2, 9.0, 18.0);
    EXPECT_TRUE(g_seen.empty());

    // Near cursor 2, slightly off the line: it snaps to the point (8, 16).
    QTest::mousePress(plot, Qt::LeftButton, {}, Pixel(8.1, 15.5));
    // The press, about a point from cursor 2 at (9, 18) and far from cursor 1 at (1, 2), already
    // raises a value change.
    EXPECT_EQ(Count(EVENT_VAL_CHANGED), 1);
    QTest::mouseMove(plot, Pixel(7.2, 14.1));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, Pixel(7.2, 14.1));
    // The release raises a second value change and the one commit.
    EXPECT_EQ(Count(EVENT_VAL_CHANGED), 2);
    EXPECT_EQ(Count(EVENT_COMMIT), 1);
    double x = 0, y = 0;
    ASSERT_TRUE(GetGraphCursor(plot, 2, &x, &y));
    // Released near (7.2, 14.1), the cursor snaps to the data point (7, 14).
    EXPECT_DOUBLE_EQ(x, 7.0);
    EXPECT_DOUBLE_EQ(y, 14.0);
    ASSERT_TRUE(GetGraphCursor(plot, 1, &x, &y));
    EXPECT_DOUBLE_EQ(x, 1.0);
    // There is no cursor 3, so the read fails.
    EXPECT_FALSE(GetGraphCursor(plot, 3, &x, &y));
}

TEST_F(PlotBinderTest, RightClickAndLeftDoubleClick) {
    QTest::mouseClick(plot, Qt::RightButton, {}, Pixel(5, 10));
    EXPECT_EQ(Count(EVENT_RIGHT_CLICK), 1);
    QTest::mouseDClick(plot, Qt::LeftButton, {}, Pixel(5, 10));
    EXPECT_EQ(Count(EVENT_LEFT_DOUBLE_CLICK), 1);
}

// ---- the page binders: a page's table of help and command rows

std::vector<std::string> g_ran;

void RunSend() {
    g_ran.push_back("send");
}
void RunEdited() {
    g_ran.push_back("edited");
}
void RunOther() {
    g_ran.push_back("other");
}
// Gets the row and column of the event that ran it.
void RunOnCell(int row, int column) {
    g_ran.push_back("cell " + std::to_string(row) + " " + std::to_string(column));
}

// Real input on a page bound by rows: a right click shows the row's help and runs nothing, the
// row's event runs its command (with the event's data when it takes them) and shows nothing;
// a control without help keeps its right click for its own rows.
TEST_F(BinderTest, HelpAndCommandRowsAnswerRealInput) {
    g_ran.clear();
    // Records the help messages in place of showing them.
    ScriptedPopups popups;
    table->setRowCount(3);
    BindPage(&panel, {
                         CommandRow(button, "Send it. \nNow.", &RunSend),
                         HelpRow({spin, edit}, "A number."),
                         CommandRow(table, nullptr, &RunOnCell, EVENT_RIGHT_CLICK),
                     });
    // A second page bound on the same panel, given its own title; without one the title is INFO!.
    BindPage(&panel, {HelpRow(check, "On or off.")}, "Info");

    for (QWidget* control : std::initializer_list<QWidget*>{button, spin, edit, check})
        QTest::mouseClick(control, Qt::RightButton);
    EXPECT_TRUE(g_ran.empty());
    // Four right clicks, four messages: the table's row has no help, so its right click runs its
    // command instead.
    ASSERT_EQ(popups.calls().size(), 4u);
    const std::pair<const char*, const char*> shown[] = {{"INFO!", "Send it. \nNow."},
                                                         {"INFO!", "A number."},
                                                         {"INFO!", "A number."},
                                                         {"Info", "On or off."}};
    for (std::size_t i = 0; i < std::size(shown); ++i) {
        EXPECT_EQ(popups.calls()[i].kind, PopupKind::Message);
        EXPECT_EQ(popups.calls()[i].title, QString::fromLatin1(shown[i].first));
        EXPECT_EQ(popups.calls()[i].text, QString::fromLatin1(shown[i].second));
    }

    popups.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(spin, Qt::LeftButton);  // help only: nothing runs
    const QRect cell = table->visualRect(table->model()->index(2, 1));
    // The right click on cell (2, 1) hands 2 and 1 to RunOnCell.
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, cell.center());
    EXPECT_EQ(g_ran, (std::vector<std::string>{"send", "cell 2 1"}));
    EXPECT_TRUE(popups.calls().empty());
}

// The events a control raises without a row of their own run nothing.
TEST_F(BinderTest, OnlyTheRowsEventRunsItsCommand) {
    g_ran.clear();
    BindPage(&panel, {CommandRow(spin, "A number.", &RunEdited, EVENT_VAL_CHANGED)});
    // A click raises only left-click, an event without a row, so nothing runs.
    QTest::mouseClick(spin, Qt::LeftButton);  // a click: EVENT_LEFT_CLICK only
    EXPECT_TRUE(g_ran.empty());
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up);  // EVENT_VAL_CHANGED, then EVENT_COMMIT
    // Only the first of the two events is the row's event.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"edited"}));
}

// A control's further rows keep the help of its first; a table bound again replaces what the
// control did; a row without a control is passed over.
TEST_F(BinderTest, BindingAgainReplacesTheRows) {
    g_ran.clear();
    ScriptedPopups popups;
    BindPage(&panel, {CommandRow(button, "Old help.", &RunSend)});
    // The null control's row is passed over; of the button's two rows, the first gives the help,
    // and each runs its command on its own event.
    BindPage(&panel, {
                         CommandRow(nullptr, "Nobody's help.", &RunEdited),
                         CommandRow(button, "New help.", &RunOther),
                         CommandRow(button, nullptr, &RunEdited, EVENT_RIGHT_DOUBLE_CLICK),
                     });
    FireEvent(button, EVENT_RIGHT_CLICK);
    FireEvent(button, EVENT_COMMIT);
    FireEvent(button, EVENT_RIGHT_DOUBLE_CLICK);
    // Commit runs RunOther and the right double click RunEdited; the old RunSend is gone.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"other", "edited"}));
    ASSERT_EQ(popups.calls().size(), 1u);
    EXPECT_EQ(popups.calls()[0].text, QStringLiteral("New help."));

    // The only new row for the button carries help alone.
    BindPage(&panel, {HelpRow(button, "Help alone.")});  // the commands go with the old rows
    g_ran.clear();
    FireEvent(button, EVENT_COMMIT);
    EXPECT_TRUE(g_ran.empty());
}

// Global, because a command takes no arguments and must find its button here.
QPushButton* g_doomed = nullptr;
void DeleteDoomedButton() {
    g_ran.push_back("deleted");
    delete g_doomed;
    g_doomed = nullptr;
}

// A command may take its own control with it (a panel discarded while the program ends): the
// rows bound to that control go too, and nothing touches them afterwards.
TEST_F(BinderTest, CommandMayDeleteItsControl) {
    g_ran.clear();
    g_doomed = new QPushButton("CLOSE", &panel);
    // QPointer becomes null once the button is deleted.
    QPointer<QPushButton> watch(g_doomed);
    BindPage(&panel, {
                         CommandRow(g_doomed, "Closes.", &DeleteDoomedButton),
                         CommandRow(g_doomed, nullptr, &RunOther),
                     });
    // FireEvent still returns true when the command deletes the control that raised the event.
    EXPECT_TRUE(FireEvent(g_doomed, EVENT_COMMIT));
    EXPECT_TRUE(watch.isNull());
    // Both rows of the event ran from the table as it stood when the event came.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"deleted", "other"}));
}

}  // namespace
