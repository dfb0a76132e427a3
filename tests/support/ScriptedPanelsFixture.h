#pragma once
// Base of the tests on the real panels: one Qt application, every panel built anew for each
// test, and popups scripted so that no test blocks on a dialog. Base is the fixture beneath
// (SimLinkFixture for the tests that also talk to the simulator).

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "AppState.h"
#include "Panels.h"
#include "Popups.h"
#include "platform/TestApp.h"

template <class Base = ::testing::Test>
class ScriptedPanelsFixture : public Base {
  protected:
    std::unique_ptr<ScriptedPopups> popups;

    void SetUp() override {
        Base::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        TestApp();
        // Fresh panels start as a fresh program does: no sensor identified yet.
        g_app.sensorIdentified = 0;
        g_app.settingsInUse = 0;
        ASSERT_EQ(LoadPanels(), 0);
        popups = std::make_unique<ScriptedPopups>();
    }

    // What lies beneath goes first (a link that reports while it closes may still write to
    // the panels), then the popups and the panels.
    void TearDown() override {
        Base::TearDown();
        popups.reset();
        DiscardPanels();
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
