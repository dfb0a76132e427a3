// The scripted popup handler: records every popup, answers from its script in order, and
// falls back to the safe answer (no / cancelled) without blocking.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <memory>

#include "Popups.h"
#include "TestApp.h"

namespace {

// Each test gets its own scripted handler as a field, so popups raised in one test never reach
// another test's script and every test starts with an empty script and an empty call record.
class PopupsTest : public QtFixture {
  protected:
    ScriptedPopups popups;
};

TEST_F(PopupsTest, RecordsKindTitleAndTextAndAnswersInOrder) {
    // Answers are queued before the popups are raised and handed out in queue order; the message
    // popup takes none, so three answers serve four popups and the queue ends empty.
    popups.AnswerConfirm(1);
    popups.AnswerPrompt("1234");
    popups.AnswerFile("/data/Parameter.ini", kFileSelectNew);

    MessagePopup("INFO!", "Select TAB-window.");
    EXPECT_EQ(ConfirmPopup("ATTENTION!", "Overwrite?"), 1);
    const PromptResult prompt = PromptPopup("VALUE!", "Enter a value", 10);
    const FileSelection file =
        FileSelectPopup("/data", "Parameter.ini", "*.ini", "Parameter", true);

    EXPECT_TRUE(prompt.confirmed);
    EXPECT_EQ(prompt.text, "1234");
    EXPECT_EQ(file.result, kFileSelectNew);
    EXPECT_EQ(file.path, "/data/Parameter.ini");

    // The record holds every popup, message included, in the order raised, and the file selection
    // is recorded under its title argument ("Parameter"), not its directory or file name.
    ASSERT_EQ(popups.calls().size(), 4u);
    const PopupKind kinds[] = {PopupKind::Message, PopupKind::Confirm, PopupKind::Prompt,
                               PopupKind::FileSelect};
    const char* titles[] = {"INFO!", "ATTENTION!", "VALUE!", "Parameter"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(popups.calls()[i].kind, kinds[i]);
        EXPECT_EQ(popups.calls()[i].title, titles[i]);
        EXPECT_FALSE(popups.calls()[i].defaulted);
    }
    EXPECT_EQ(popups.calls()[0].text, "Select TAB-window.");
    EXPECT_EQ(popups.unusedAnswers(), 0u);
}

// With nothing scripted, each kind falls back to its refusing answer: 0 for a confirm, an
// unconfirmed prompt, a cancelled file selection and false for the print dialog, and each call is
// marked defaulted.
TEST_F(PopupsTest, EmptyScriptGivesSafeDefaultsAndRecordsThem) {
    EXPECT_EQ(ConfirmPopup("ATTENTION!", "Write EEPROM?"), 0);
    const PromptResult prompt = PromptPopup("VALUE!", "Enter", 5);
    EXPECT_FALSE(prompt.confirmed);
    EXPECT_EQ(FileSelectPopup("", "RecordFile.dat", "*.dat", "Record", true).result,
              kFileSelectCancelled);
    EXPECT_FALSE(PrintDialogPopup(nullptr));
    ASSERT_EQ(popups.calls().size(), 4u);
    for (const PopupRecord& call : popups.calls())
        EXPECT_TRUE(call.defaulted);
}

// A queued answer is kept until a popup of its own kind asks for it, so the confirm here defaults
// to 0 and the file answer is still there for the later file selection.
TEST_F(PopupsTest, AnswerOfAnotherKindIsNotConsumed) {
    popups.AnswerFile("/tmp/x.ini", kFileSelectExisting);
    EXPECT_EQ(ConfirmPopup("ATTENTION!", "Sure?"), 0);  // the file answer is not a yes
    EXPECT_TRUE(popups.calls().back().defaulted);
    EXPECT_EQ(popups.unusedAnswers(), 1u);
    EXPECT_EQ(FileSelectPopup("", "", "*.ini", "Load", false).path, "/tmp/x.ini");
}

TEST_F(PopupsTest, PromptTextIsCutToMaxLengthAndCancelReported) {
    // The second argument is whether the prompt was confirmed; the first answer is cut to the
    // prompt's limit of 4, "123456789" giving "1234", and the second reports a cancel.
    popups.AnswerPrompt("123456789", true);
    popups.AnswerPrompt("abc", false);
    EXPECT_EQ(PromptPopup("VALUE!", "Enter", 4).text, "1234");
    EXPECT_FALSE(PromptPopup("VALUE!", "Enter", 4).confirmed);
}

TEST_F(PopupsTest, CancelledFileSelectionHasNoPath) {
    // Both answers must come out as a cancel with an empty path: one says so outright, the other
    // has no path, whatever result it names.
    popups.AnswerFile("/tmp/ignored.ini", kFileSelectCancelled);
    popups.AnswerFile("", kFileSelectExisting);  // a "selection" without a path is no selection
    for (int i = 0; i < 2; ++i) {
        const FileSelection file = FileSelectPopup("", "", "*.ini", "Load", false);
        EXPECT_EQ(file.result, kFileSelectCancelled);
        EXPECT_TRUE(file.path.isEmpty());
    }
}

// Each handler installs itself on construction and puts the previous one back when it goes out of
// scope, so the inner one records only its own popup and the outer one records just the popup
// raised after the inner one is gone.
TEST(ScriptedPopupsScope, RestoresThePreviousHandler) {
    TestApp();
    ScriptedPopups outer;
    {
        ScriptedPopups inner;
        MessagePopup("INFO!", "inner");
        EXPECT_EQ(inner.calls().size(), 1u);
    }
    MessagePopup("INFO!", "outer");
    ASSERT_EQ(outer.calls().size(), 1u);
    EXPECT_EQ(outer.calls()[0].text, "outer");
}

// The real message and question dialogs fit the screen whatever their text: the list of the
// 64 defaulted teach vectors of a damaged file scrolls inside the dialog, and its buttons stay
// on the screen.
TEST_F(PopupsTest, TextPopupsFitTheScreenAndScrollLongTexts) {
    QString vectors = QStringLiteral(
        "Following teach vectors could not be read \nand where set to default value:\n\n");
    for (int r = 0; r < 64; ++r)
        vectors += QStringLiteral("TEACH VECTOR %1\n").arg(r);
    // The available area leaves out parts of the screen the desktop reserves, so a dialog within
    // it is fully usable.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row {
        const char* name;
        QString text;
        bool question;
        bool scrolls;
    };
    const Row rows[] = {
        {"short message", QStringLiteral("No file was selected!"), false, false},
        {"64 defaulted vectors", vectors, false, true},
        {"long question", vectors + QStringLiteral("Do you want to proceed anyway?"), true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> dialog(
            CreateTextPopup(nullptr, QStringLiteral("Attention!"), row.text, row.question));
        dialog->show();  // laid out as the operator would see it (not modal here)
        QCoreApplication::processEvents();
        EXPECT_LE(dialog->height(), screen.height());
        EXPECT_LE(dialog->width(), screen.width());
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("Popup.Text"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), row.text) << "the whole text, nothing cut";
        auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("Popup.Scroll"));
        ASSERT_NE(scroll, nullptr);
        // The text scrolls exactly when the label wants more height than the scroll area's
        // viewport shows; the short message must fit with no scrolling.
        EXPECT_EQ(label->sizeHint().height() > scroll->viewport()->height(), row.scrolls);
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("Popup.Buttons"));
        ASSERT_NE(buttons, nullptr);
        // A question shows two buttons, a message one.
        EXPECT_EQ(buttons->buttons().size(), row.question ? 2 : 1);
        // The buttons lie inside the dialog, so on the screen with it.
        EXPECT_LE(buttons->geometry().bottom(), dialog->height());
    }
}

}  // namespace
