#pragma once
// The help popup a right click on a control shows, checked the same way by every page's tests.

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>
#include <initializer_list>

#include "Events.h"
#include "Popups.h"

// Right-clicks each of controls as the operator does and expects one message popup for each,
// titled title, with text (or, with firstLineOnly, text as its first line); nothing else shows.
inline void ExpectHelpOnRightClick(ScriptedPopups& popups, std::initializer_list<QWidget*> controls,
                                   const char* text, bool firstLineOnly = false,
                                   const char* title = "INFO!") {
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        popups.clear();
        ASSERT_TRUE(FireEvent(control, EVENT_RIGHT_CLICK));
        ASSERT_EQ(popups.calls().size(), 1u);
        const PopupRecord& shown = popups.calls()[0];
        EXPECT_EQ(shown.kind, PopupKind::Message);
        EXPECT_EQ(shown.title, QString::fromLatin1(title));
        EXPECT_EQ(firstLineOnly ? shown.text.section(QLatin1Char('\n'), 0, 0) : shown.text,
                  QString::fromLatin1(text));
    }
}
