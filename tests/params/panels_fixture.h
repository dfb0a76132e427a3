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
#include <memory>

#include "Controls.h"
#include "Events.h"
#include "Panels.h"
#include "ParameterControls.h"
#include "ParameterTransfer.h"
#include "Popups.h"
#include "params_fixture.h"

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

class PanelsFixture : public SimFixture {
  protected:
    std::unique_ptr<ScriptedPopups> popups;

    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_EQ(LoadPanels(), 0);
        BindParameterCallbacks();
        g_parameterBlock = DefaultParameterBlock();
        ControlsToParameterBlock();
        popups = std::make_unique<ScriptedPopups>();
    }

    void TearDown() override {
        popups.reset();
        DiscardPanels();
        SimFixture::TearDown();
    }

    // The texts of the popups shown so far with the given title.
    QStringList PopupTexts(const QString& title) const {
        QStringList texts;
        for (const PopupRecord& call : popups->calls()) {
            if (call.title == title) texts << call.text;
        }
        return texts;
    }
};
