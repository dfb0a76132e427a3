// Work not yet sent to the sensor: the SEND button's marker while the controls differ from
// the block last read from or written to the sensor, and the question TRY TO CONNECT and GET
// ask before they read the sensor over such changes.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "HistoryCombo.h"
#include "UnsentWork.h"
#include "panels_fixture.h"

namespace {

using Strings = std::vector<std::string>;

class UnsentWork : public PanelsFixture {
  protected:
    void SetUp() override {
        PanelsFixture::SetUp();
        if (HasFatalFailure()) return;
        BindConnectionCallbacks();
        StartSim();
        ParameterBlock sensor = DefaultParameterBlock();
        sensor.general[kPwPower] = 321;
        ASSERT_EQ(WriteParameterBlock(link, sensor, 0, false), 1);
        FireEvent(g_ui.main.get, EVENT_COMMIT);  // what the sensor holds is now known
        Requests();
        popups->clear();
    }

    static QString Caption() { return g_ui.main.send->text(); }
    static QString Tip() { return g_ui.main.send->toolTip(); }

    // Operator input: Qt setters raise the signals that the operator's hand would.
    static void TypeTeachValue(int row, int column, int value) {
        g_ui.teachTable->item(row, column)->setData(Qt::EditRole, value);
    }

    void PressTryToConnect() {
        SetCtrlVal(g_ui.conn.protocol, static_cast<int>(kProtocolTcp));
        Combo_SetText(g_ui.conn.ipAddress, QStringLiteral("127.0.0.1"));
        SetCtrlVal(g_ui.conn.portNumber, QString::number(sim.port()));
        FireEvent(g_ui.conn.tryConnect, EVENT_COMMIT);
    }
};

TEST_F(UnsentWork, MarkerShowsWhatDiffersUntilItIsSent) {
    EXPECT_EQ(Caption(), QStringLiteral("SEND"));
    EXPECT_EQ(Tip(), QStringLiteral("F9"));

    g_ui.param.powerValue->setValue(640);  // typed beside the slider
    EXPECT_EQ(Caption(), QStringLiteral("SEND *"));
    EXPECT_EQ(Tip(), QStringLiteral("F9\nNot sent to the sensor yet:\nparameters: POWER"));
    g_ui.param.average->setValue(7);
    EXPECT_EQ(Tip(), QStringLiteral("F9\nNot sent to the sensor yet:\nparameters: POWER, AVERAGE"));

    TypeTeachValue(3, 0, 77);
    TypeTeachValue(4, 2, 78);
    TypeTeachValue(9, 1, 79);
    EXPECT_EQ(Tip(), QStringLiteral("F9\nNot sent to the sensor yet:\nparameters: POWER, AVERAGE"
                                    "\nteach rows: 3-4, 9"));

    FireEvent(g_ui.main.send, EVENT_COMMIT);
    EXPECT_EQ(Requests(),
              (Strings{"cmd=1 par=0 len=34", "cmd=1 par=2 len=512", "cmd=1 par=3 len=512"}));
    EXPECT_EQ(Caption(), QStringLiteral("SEND"));
    EXPECT_EQ(Tip(), QStringLiteral("F9"));

    // A value put back to what the sensor holds is no change.
    g_ui.param.power->setValue(641);
    EXPECT_EQ(Caption(), QStringLiteral("SEND *"));
    g_ui.param.power->setValue(640);
    EXPECT_EQ(Caption(), QStringLiteral("SEND"));
}

// F9 to F12 press SEND, GET, GO and STOP whatever the marker has done to SEND's caption: before
// any change, after an edit, after SEND, after a file load.
TEST_F(UnsentWork, FunctionKeysActInEveryStateOfTheMarker) {
    QWidget* window = g_ui.mainp;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("other.ini"));
    const std::pair<const char*, std::function<void()>> states[] = {
        {"as read", [] { FireEvent(g_ui.main.get, EVENT_COMMIT); }},
        {"after an edit", [] { g_ui.param.average->setValue(9); }},
        {"after SEND",
         [] {
             g_ui.param.average->setValue(8);
             FireEvent(g_ui.main.send, EVENT_COMMIT);
         }},
        {"after a file load",
         [this, file] {
             // A file with another AVERAGE, loaded with GET from FILE.
             g_ui.param.average->setValue(11);
             g_app.memoryTarget = kMemFile;
             popups->AnswerFile(file, kFileSelectNew);
             FireEvent(g_ui.main.send, EVENT_COMMIT);
             FireEvent(g_ui.main.get, EVENT_COMMIT);
             popups->AnswerFile(file, kFileSelectExisting);
             FireEvent(g_ui.main.get, EVENT_COMMIT);
             g_app.memoryTarget = kMemRam;
         }},
    };
    const std::pair<QPushButton*, Qt::Key> keys[] = {{g_ui.main.send, Qt::Key_F9},
                                                     {g_ui.main.get, Qt::Key_F10},
                                                     {g_ui.main.go, Qt::Key_F11},
                                                     {g_ui.main.stop, Qt::Key_F12}};
    for (const auto& [state, enter] : states) {
        for (const auto& [button, key] : keys) {
            enter();
            const QString caption = Caption();
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            QTest::keyClick(window, key);
            if (clicks.isEmpty()) clicks.wait(500);  // a button's own shortcut clicks late
            EXPECT_EQ(clicks.count(), 1)
                << state << ", " << QKeySequence(key).toString().toStdString() << ", SEND showing '"
                << caption.toStdString() << "'";
        }
    }
}

TEST_F(UnsentWork, FailedSendKeepsTheMarker) {
    sim.stop();
    g_ui.param.power->setValue(640);
    FireEvent(g_ui.main.send, EVENT_COMMIT);
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Caption(), QStringLiteral("SEND *"));
}

const Strings kConnectAndRead = {"cmd=7 par=0 len=0", "cmd=2 par=0 len=0", "cmd=2 par=2 len=0",
                                 "cmd=2 par=3 len=0"};
const QString kUnsentHead =
    QStringLiteral("CHANGES NOT SENT TO THE SENSOR! \n\nparameters: POWER\nteach rows: 0\n\n");

// TRY TO CONNECT over unsent changes: read the sensor (the changes go), connect and identify
// the sensor only (the changes and their marker stay, the connection buttons are usable), or
// stay as it is. Escape gives the last, which loses nothing.
TEST_F(UnsentWork, TryToConnectAsksBeforeItDiscardsChanges) {
    struct Row {
        const char* name;
        int answer;  // -1: no answer (Escape)
        Strings requests;
        int power;  // shown afterwards
        bool marked;
        bool identified;
    };
    const Row rows[] = {
        {"CANCEL keeps the edits and sends nothing", 2, {}, 640, true, false},
        {"Escape is CANCEL", -1, {}, 640, true, false},
        {"READ PARAMETERS reads the sensor", 0, kConnectAndRead, 321, false, true},
        {"KEEP CHANGES identifies the sensor and reads nothing",
         1,
         {"cmd=7 par=0 len=0"},
         640,
         true,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        popups->clear();
        g_ui.param.power->setValue(640);
        TypeTeachValue(0, 0, 4321);
        SetCtrlVal(g_ui.data.status, QStringLiteral("before"));
        DimConnectionButtons(true);
        if (row.answer >= 0) popups->AnswerChoice(row.answer);
        PressTryToConnect();
        ASSERT_EQ(popups->calls().size(), 1u);
        const PopupRecord& question = popups->calls()[0];
        EXPECT_EQ(question.kind, PopupKind::Choice);
        EXPECT_EQ(question.title, QStringLiteral("ATTENTION!"));
        EXPECT_EQ(question.text,
                  kUnsentHead +
                      QStringLiteral(
                          "READ PARAMETERS: connect and read the parameters of the sensor; \n"
                          "these changes are discarded. \nKEEP CHANGES: connect and identify the "
                          "sensor only; \nthe changes stay in the controls, not sent. \nCANCEL: "
                          "do not connect."));
        EXPECT_EQ(question.choices,
                  (QStringList{QStringLiteral("READ PARAMETERS"), QStringLiteral("KEEP CHANGES"),
                               QStringLiteral("CANCEL")}));
        EXPECT_EQ(popups->unusedAnswers(), 0u);
        EXPECT_EQ(Requests(), row.requests);
        EXPECT_EQ(GetCtrlValInt(g_ui.param.power), row.power);
        EXPECT_EQ(g_ui.teachTable->item(0, 0)->data(Qt::EditRole).toInt(), row.marked ? 4321 : 1);
        EXPECT_EQ(Caption(), row.marked ? QStringLiteral("SEND *") : QStringLiteral("SEND"));
        EXPECT_EQ(GetCtrlValText(g_ui.data.status) != QStringLiteral("before"), row.identified);
        EXPECT_EQ(g_ui.conn.genHwFile->isEnabled(), row.identified);
        EXPECT_EQ(g_ui.conn.accept->isEnabled(), row.identified);
    }
}

// GET over unsent changes asks first: READ PARAMETERS reads as before, KEEP CHANGES (and
// Escape) send nothing and leave the changes marked. GET from FILE asks in its file dialog.
TEST_F(UnsentWork, GetAsksBeforeItDiscardsChanges) {
    struct Row {
        const char* name;
        int answer;
        Strings requests;
        int power;
    };
    const Row rows[] = {
        {"KEEP CHANGES sends nothing", 1, {}, 640},
        {"Escape is KEEP CHANGES", -1, {}, 640},
        {"READ PARAMETERS reads RAM",
         0,
         {"cmd=2 par=0 len=0", "cmd=2 par=2 len=0", "cmd=2 par=3 len=0"},
         321},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        popups->clear();
        g_ui.param.power->setValue(640);
        TypeTeachValue(0, 0, 4321);
        if (row.answer >= 0) popups->AnswerChoice(row.answer);
        FireEvent(g_ui.main.get, EVENT_COMMIT);
        ASSERT_EQ(popups->calls().size(), 1u);
        const PopupRecord& question = popups->calls()[0];
        EXPECT_EQ(question.kind, PopupKind::Choice);
        EXPECT_EQ(question.title, QStringLiteral("ATTENTION!"));
        EXPECT_EQ(question.text,
                  kUnsentHead + QStringLiteral("READ PARAMETERS: GET reads the parameters of the "
                                               "sensor; \nthese changes are discarded. \nKEEP "
                                               "CHANGES: no GET; the changes stay in the controls, "
                                               "not sent."));
        EXPECT_EQ(question.choices,
                  (QStringList{QStringLiteral("READ PARAMETERS"), QStringLiteral("KEEP CHANGES")}));
        EXPECT_EQ(Requests(), row.requests);
        EXPECT_EQ(GetCtrlValInt(g_ui.param.power), row.power);
        EXPECT_EQ(Caption(), row.power == 640 ? QStringLiteral("SEND *") : QStringLiteral("SEND"));
    }
}

TEST_F(UnsentWork, TryToConnectWithoutChangesAsksNothing) {
    PressTryToConnect();
    EXPECT_TRUE(popups->calls().empty());
    EXPECT_EQ(Requests(), kConnectAndRead);
}

}  // namespace
