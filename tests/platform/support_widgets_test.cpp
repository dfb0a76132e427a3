// The password field and the history combo box, driven through real key input.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "HistoryCombo.h"
#include "PasswordField.h"
#include "TestApp.h"

namespace {

class PasswordFieldTest : public QtFixture {
  protected:
    void SetUp() override {
        // The field is limited to 20 characters and masked with '*'; showing it and giving it
        // focus lets the simulated key clicks reach it.
        PasswordCtrl_ConvertFromString(&field, 20, u'*');
        field.show();
        field.setFocus();
    }
    QLineEdit field;
};

TEST_F(PasswordFieldTest, TypedTextIsMaskedButReadBack) {
    QTest::keyClicks(&field, "varkun");
    EXPECT_EQ(PasswordCtrl_GetValue(&field), "varkun");
    EXPECT_EQ(field.displayText(), "******");
    EXPECT_EQ(PasswordCtrl_GetMaskCharacter(&field), u'*');
}

TEST_F(PasswordFieldTest, MaskCharacterCanChange) {
    PasswordCtrl_SetMaskCharacter(&field, u'#');
    QTest::keyClicks(&field, "abc");
    EXPECT_EQ(field.displayText(), "###");
    EXPECT_EQ(PasswordCtrl_GetValue(&field), "abc");
}

// Of the 24 typed characters only the first 20 are kept, and a value set in code is held to the
// same limit of 20.
TEST_F(PasswordFieldTest, TypingStopsAtMaxLength) {
    QTest::keyClicks(&field, "123456789012345678901234");  // 24 typed
    EXPECT_EQ(PasswordCtrl_GetValue(&field), "12345678901234567890");
    PasswordCtrl_SetValue(&field, "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(PasswordCtrl_GetValue(&field).size(), 20);
}

TEST_F(PasswordFieldTest, SetValueClearsWithoutSignals) {
    QTest::keyClicks(&field, "wrong");
    // The spy is created after typing, so only signals raised by the clear are counted.
    QSignalSpy changed(&field, &QLineEdit::textChanged);
    PasswordCtrl_SetValue(&field, "");
    EXPECT_EQ(PasswordCtrl_GetValue(&field), "");
    EXPECT_EQ(field.displayText(), "");
    EXPECT_EQ(changed.count(), 0);
}

class HistoryComboTest : public QtFixture {
  protected:
    // Each test starts with an edit limit of 255 characters; the last test converts again to lower
    // it to 5.
    void SetUp() override { Combo_ConvertFromString(&combo, 255); }
    // Collects the list entries through the same helpers the program uses, not through the combo
    // box directly.
    QStringList Entries() const {
        QStringList out;
        for (int i = 0; i < Combo_GetItemCount(&combo); ++i)
            out << Combo_GetItemText(&combo, i);
        return out;
    }
    QComboBox combo;
};

TEST_F(HistoryComboTest, InsertFindReadDelete) {
    Combo_SetText(&combo, "10.0.0.9");
    Combo_InsertItem(&combo, 0, "192.168.0.1");
    Combo_InsertItem(&combo, 0, "192.168.0.2");
    Combo_InsertItem(&combo, -1, "sensor.local");  // appended
    Combo_InsertItem(&combo, 1, "127.0.0.1");
    EXPECT_EQ(Entries(), QStringList({"192.168.0.2", "127.0.0.1", "192.168.0.1", "sensor.local"}));
    // The typed text is not replaced by list operations.
    EXPECT_EQ(Combo_GetText(&combo), "10.0.0.9");

    // Search is exact and case-sensitive and looks only at the list, never at the typed text; a
    // position outside the list reads as empty text.
    EXPECT_EQ(Combo_FindItem(&combo, "192.168.0.1"), 2);
    EXPECT_EQ(Combo_FindItem(&combo, "SENSOR.LOCAL"), -1);
    EXPECT_EQ(Combo_FindItem(&combo, "10.0.0.9"), -1);
    EXPECT_EQ(Combo_GetItemText(&combo, 9), "");
    EXPECT_EQ(Combo_GetItemText(&combo, -1), "");

    // One argument deletes one entry; a second argument of -1 deletes from that position to the
    // end.
    Combo_DeleteItems(&combo, 1);
    EXPECT_EQ(Entries(), QStringList({"192.168.0.2", "192.168.0.1", "sensor.local"}));
    Combo_DeleteItems(&combo, 1, -1);
    EXPECT_EQ(Entries(), QStringList({"192.168.0.2"}));
    Combo_DeleteItems(&combo, 5);  // outside: ignored
    EXPECT_EQ(Combo_GetItemCount(&combo), 1);
    EXPECT_EQ(Combo_GetText(&combo), "10.0.0.9");
}

TEST_F(HistoryComboTest, ListOperationsRaiseNoSignals) {
    QSignalSpy text(&combo, &QComboBox::editTextChanged);
    QSignalSpy index(&combo, &QComboBox::currentIndexChanged);
    Combo_InsertItem(&combo, 0, "a");
    Combo_InsertItem(&combo, 0, "b");
    Combo_SetText(&combo, "c");
    Combo_DeleteItems(&combo, 0, -1);
    EXPECT_EQ(text.count(), 0);
    EXPECT_EQ(index.count(), 0);
}

// Enter in the edit field keeps the typed text but adds nothing to the list.
TEST_F(HistoryComboTest, EnterDoesNotAddToTheList) {
    combo.show();
    combo.setFocus();
    QTest::keyClicks(&combo, "10.1.2.3");
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(Combo_GetText(&combo), "10.1.2.3");
    EXPECT_EQ(Combo_GetItemCount(&combo), 0);
}

TEST_F(HistoryComboTest, TextIsCutToMaxLength) {
    Combo_ConvertFromString(&combo, 5);
    combo.show();
    combo.setFocus();
    QTest::keyClicks(&combo, "1234567");
    EXPECT_EQ(Combo_GetText(&combo), "12345");
}

}  // namespace
