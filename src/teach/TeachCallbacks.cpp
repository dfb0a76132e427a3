// Binding of the teach callbacks to their controls.

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "Events.h"
#include "Panels.h"
#include "Teach.h"

void BindTeachCallbacks() {
    QWidget* teachPage = g_ui.main.pages[kPageTeach];
    const TeachPageUi& t = g_ui.teach;
    BindControl(teachPage, g_ui.teachTable, CBF_GridCtt);
    BindControl(teachPage, t.rowNo, CBF_EditNo);
    BindControl(teachPage, t.autoInc, CBF_RadioInc);
    BindControl(teachPage, t.teachDataTo, CBF_ButtonTeachDataTo);
    BindControl(teachPage, t.resetTable, CBF_ButtonResetTable);
    BindControl(teachPage, t.teachMeanVal, CBF_ButtonTeachMeanVal);
    BindControl(teachPage, t.teachRecVal, CBF_ButtonTeachRecVal);
    BindControl(teachPage, t.replay, CBF_ButtonReplay);
    BindControl(teachPage, t.replayClear, CBF_ButtonReplayClear);
    BindControl(teachPage, t.replayTable, CBF_GridReplay);

    QWidget* groupPage = g_ui.main.pages[kPageGroupHold];
    BindControl(groupPage, g_ui.groupHold.resetGroup, CBF_ButtonResetGroupTable);
    BindControl(groupPage, g_ui.groupHold.resetHold, CBF_ButtonResetHoldTable);

    const TeachPanel1Ui& p1 = g_ui.tp1;
    QWidget* tp1 = g_ui.teachp1;
    BindPanel(tp1, CBF_TEACHP1);
    BindControl(tp1, p1.capture, CBF_ButtonTP1Capture);
    BindControl(tp1, p1.undo, CBF_ButtonTP1Undo);
    BindControl(tp1, p1.resetTable, CBF_ButtonTP1ResetTable);
    BindControl(tp1, p1.teach, CBF_ButtonTP1Teach);
    BindControl(tp1, p1.close, CBF_ButtonCloseTeachPanel);
    BindControl(tp1, p1.values, CBF_GridTP1Values);
    BindControl(tp1, p1.mean, CBF_GridTP1Mean);
    BindControl(tp1, p1.counter, CBF_DispTP1Counter);
    BindControl(tp1, p1.maxDeltaXy, CBF_DispTP1MaxDeltaXY);
    BindControl(tp1, p1.maxDeltaInt, CBF_DispTP1MaxDeltaInt);
    BindControl(tp1, p1.ctoWith, CBF_EditTP1TeachCtoWith);
    BindControl(tp1, p1.itoWith, CBF_EditTP1TeachItoWith);
    BindControl(tp1, p1.valueCto, CBF_EditTP1ValueCto);
    BindControl(tp1, p1.valueIto, CBF_EditTP1ValueIto);

    const TeachPanel2Ui& p2 = g_ui.tp2;
    QWidget* tp2 = g_ui.teachp2;
    BindPanel(tp2, CBF_TEACHP2);
    BindControl(tp2, p2.start, CBF_ButtonTP2Start);
    BindControl(tp2, p2.reset, CBF_ButtonTP2Reset);
    BindControl(tp2, p2.teach, CBF_ButtonTP2Teach);
    BindControl(tp2, p2.close, CBF_ButtonCloseTeachPanel);
    BindControl(tp2, p2.graphXy, CBF_GraphXYTP2);
    BindControl(tp2, p2.graphXInt, CBF_GraphXIntTP2);
    BindControl(tp2, p2.graphYInt, CBF_GraphYIntTP2);
    BindControl(tp2, p2.counter, CBF_DispTP2Counter);
}
