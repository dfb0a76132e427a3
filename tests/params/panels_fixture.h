#pragma once
// The parameter tests on the real panels: every panel built, the parameter callbacks bound,
// the block captured from the controls as start-up does, and popups scripted.

#include <qcustomplot.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

#include "Controls.h"
#include "Events.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "Popups.h"
#include "Wiring.h"
#include "support/ScriptedPanelsFixture.h"
#include "support/SimLinkFixture.h"

// An operator edit of a control: the new value, then the events the binder raises.
inline void Edit(QWidget* control, int value) {
    SetCtrlVal(control, value);
    FireEvent(control, EVENT_VAL_CHANGED);
    FireEvent(control, EVENT_COMMIT);
}

inline QStringList RingItems(const QComboBox* ring) {
    QStringList items;
    for (int i = 0; i < ring->count(); ++i)
        items << ring->itemText(i);
    return items;
}

class PanelsFixture : public ScriptedPanelsFixture<SimLinkFixture> {
  protected:
    void SetUp() override {
        ScriptedPanelsFixture::SetUp();
        if (HasFatalFailure()) return;
        WireSubsystems(link);
        BindParameterCallbacks();
        g_parameterBlock = DefaultParameterBlock();
        ControlsToParameterBlock();
    }
};
