/*
 * Every popup function fills a PopupRequest and passes it to Ask. Ask gives the request to the
 * installed PopupHandler or, when there is none, to ShowQtDialog, which shows a modal Qt dialog
 * and returns a PopupAnswer. The public functions turn the raw result into their own return value
 * and bring it into range, so an answer from any handler stays valid. ScriptedPopups installs
 * itself as the handler for its lifetime, answers from a queue of prepared answers, records each
 * request, and puts the previous handler back when it is destroyed. CreateTextPopup builds the
 * text dialog used for messages, confirmations and choices.
 */
#include "Popups.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

namespace {

// The dialog is parented to the active window; when no window is active, this is null and the
// dialog is top-level.
QWidget* DialogParent() {
    return QApplication::activeWindow();
}

PopupAnswer ShowQtDialog(const PopupRequest& request) {
    PopupAnswer answer;
    answer.kind = request.kind;
    switch (request.kind) {
        case PopupKind::Message: {
            // CreateTextPopup returns a heap dialog and exec does not delete it, so the unique_ptr
            // does.
            std::unique_ptr<QDialog> dialog(
                CreateTextPopup(DialogParent(), request.title, request.text, false));
            dialog->exec();
            // A message always answers 1, however it is closed.
            answer.result = 1;
            break;
        }
        case PopupKind::Confirm: {
            std::unique_ptr<QDialog> dialog(
                CreateTextPopup(DialogParent(), request.title, request.text, true));
            // Only Yes accepts; No, Escape and closing the window give 0.
            answer.result = dialog->exec() == QDialog::Accepted;
            break;
        }
        case PopupKind::Prompt: {
            QInputDialog dialog(DialogParent());
            dialog.setWindowTitle(request.title);
            dialog.setLabelText(request.text);
            dialog.setInputMode(QInputDialog::TextInput);
            // QInputDialog has no length setting of its own, so the limit goes on the line edit
            // found among its children; a maxLength of 0 or below leaves the length as it is.
            if (auto* edit = dialog.findChild<QLineEdit*>(); edit && request.maxLength > 0)
                edit->setMaxLength(request.maxLength);
            answer.result = dialog.exec() == QDialog::Accepted;
            // The text is read even on cancel; PromptPopup passes it on with confirmed false.
            answer.text = dialog.textValue();
            break;
        }
        case PopupKind::FileSelect: {
            // A default name is joined to the directory, so "logs" and "a.txt" start the dialog at
            // "logs/a.txt".
            const QString start = request.defaultName.isEmpty()
                                      ? request.directory
                                      : QDir(request.directory).filePath(request.defaultName);
            // An empty filter shows every file.
            const QString filter = request.filter.isEmpty() ? QStringLiteral("*") : request.filter;
            // Whether an existing file may be replaced is the caller's question (or none): the
            // dialog never asks a second time.
            answer.text =
                request.save
                    ? QFileDialog::getSaveFileName(DialogParent(), request.title, start, filter,
                                                   nullptr, QFileDialog::DontConfirmOverwrite)
                    : QFileDialog::getOpenFileName(DialogParent(), request.title, start, filter);
            // An empty name means the dialog was cancelled; otherwise whether the file exists once
            // the dialog has closed decides between existing and new.
            if (answer.text.isEmpty())
                answer.result = kFileSelectCancelled;
            else
                answer.result =
                    QFileInfo::exists(answer.text) ? kFileSelectExisting : kFileSelectNew;
            break;
        }
        case PopupKind::Choice: {
            std::unique_ptr<QDialog> dialog(
                CreateTextPopup(DialogParent(), request.title, request.text, true));
            // The button box is found by the object name CreateTextPopup gives it, and its Yes and
            // No buttons are cleared to make room for the choices.
            auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("Popup.Buttons"));
            // Results above QDialog's own two tell a chosen button from Escape.
            constexpr int kChosen = 2;
            box->clear();
            for (int i = 0; i < request.choices.size(); ++i) {
                QPushButton* button =
                    box->addButton(request.choices[i], QDialogButtonBox::ActionRole);
                button->setObjectName(QStringLiteral("Popup.Choice%1").arg(i));
                // Button i ends the dialog with kChosen + i: the third button (i = 2) ends it with
                // 4, which is read back as 2.
                QObject::connect(button, &QPushButton::clicked, dialog.get(),
                                 [d = dialog.get(), i] { d->done(kChosen + i); });
                if (i == request.safeChoice) {
                    button->setDefault(true);
                    button->setFocus();
                }
            }
            const int result = dialog->exec();
            // Escape or closing the window gives a result below kChosen, which answers with the
            // safe choice.
            answer.result = result >= kChosen ? result - kChosen : request.safeChoice;
            break;
        }
        case PopupKind::PrintDialog: {
            // Without a printer nothing is shown and the answer keeps its default result.
            if (!request.printer) break;
            QPrintDialog dialog(request.printer, DialogParent());
            answer.result = dialog.exec() == QDialog::Accepted;
            break;
        }
    }
    return answer;
}

// A function-local static created on first use; while it is empty, Ask shows real dialogs.
PopupHandler& Handler() {
    static PopupHandler handler;
    return handler;
}

PopupAnswer Ask(const PopupRequest& request) {
    // An empty std::function tests false, which selects the Qt dialogs.
    return Handler() ? Handler()(request) : ShowQtDialog(request);
}

}  // namespace

// The dialog comes back unshown; the caller runs exec and deletes it, as ShowQtDialog does with a
// unique_ptr.
QDialog* CreateTextPopup(QWidget* parent, const QString& title, const QString& text,
                         bool question) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setObjectName(QStringLiteral("Popup"));
    auto* layout = new QVBoxLayout(dialog);

    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(dialog);
    const QStyle::StandardPixmap kind =
        question ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    const int iconSize = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog->style()->standardIcon(kind).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);

    // The label gets no parent here; setWidget below puts it into the scroll area, which then owns
    // it.
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("Popup.Text"));
    // Plain text, so characters that look like markup in a message are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label->setContentsMargins(4, 4, 4, 4);
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("Popup.Scroll"));
    scroll->setWidget(label);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text area is as large as its text but never so large that the dialog, with its
    // buttons, outgrows the screen; a longer text scrolls inside it.
    const QScreen* screen =
        parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // Without any screen, an 800 by 600 area sets the limits.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize wanted = label->sizeHint();
    const int scrollBar = scroll->verticalScrollBar()->sizeHint().width();
    // On a screen with 1080 pixels of available height, maxHeight is 720; a text that wants 2000
    // pixels is shown 720 high and scrolls.
    const int maxHeight = qMax(100, available.height() * 2 / 3);
    const int maxWidth = qMax(200, available.width() * 2 / 3);
    const int height = qMin(wanted.height(), maxHeight);
    // The scroll bar's width is added only when the text will scroll vertically, so the bar does
    // not cover the text.
    const int width =
        qMin(wanted.width() + (wanted.height() > maxHeight ? scrollBar : 0), maxWidth);
    scroll->setMinimumSize(qMin(width, 200), qMin(height, 60));
    // The two extra pixels leave one pixel on each side of the text area.
    scroll->setFixedSize(width + 2, height + 2);
    row->addWidget(scroll, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(
        question ? QDialogButtonBox::Yes | QDialogButtonBox::No : QDialogButtonBox::Ok, dialog);
    buttons->setObjectName(QStringLiteral("Popup.Buttons"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // A question's safe answer is the one Enter gives.
    QPushButton* preferred =
        buttons->button(question ? QDialogButtonBox::No : QDialogButtonBox::Ok);
    if (preferred) {
        preferred->setDefault(true);
        preferred->setFocus();
    }
    layout->addWidget(buttons);
    // Sizes the dialog to the fixed text area and the button row before it is shown.
    dialog->adjustSize();
    return dialog;
}

void FileNotSavedPopup(const QString& path) {
    MessagePopup(QStringLiteral("ATTENTION!"),
                 QStringLiteral("THE FILE COULD NOT BE SAVED! \n") + path +
                     QStringLiteral("\nA previous file of this name is unchanged."));
}

void FileNotReadPopup(const QString& path, const QString& why) {
    MessagePopup(QStringLiteral("ATTENTION!"),
                 QStringLiteral("THE FILE COULD NOT BE READ! \n") + path + QLatin1Char('\n') + why);
}

PopupHandler SetPopupHandler(PopupHandler handler) {
    // The current handler is moved out first, so the caller gets it back and can restore it later.
    PopupHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void MessagePopup(const QString& title, const QString& text) {
    PopupRequest request;
    request.kind = PopupKind::Message;
    request.title = title;
    request.text = text;
    Ask(request);
}

int ConfirmPopup(const QString& title, const QString& question) {
    PopupRequest request;
    request.kind = PopupKind::Confirm;
    request.title = title;
    request.text = question;
    // Any result other than 1, including one from a handler, counts as no.
    return Ask(request).result == 1 ? 1 : 0;
}

int ChoicePopup(const QString& title, const QString& question, const QStringList& choices,
                int safeChoice) {
    PopupRequest request;
    request.kind = PopupKind::Choice;
    request.title = title;
    request.text = question;
    request.choices = choices;
    request.safeChoice = safeChoice;
    const int result = Ask(request).result;
    // An answer outside the choices gives the safe choice: with 3 choices, a result of 5 returns
    // safeChoice.
    return result >= 0 && result < choices.size() ? result : safeChoice;
}

PromptResult PromptPopup(const QString& title, const QString& text, int maxLength) {
    PopupRequest request;
    request.kind = PopupKind::Prompt;
    request.title = title;
    request.text = text;
    request.maxLength = maxLength;
    const PopupAnswer answer = Ask(request);
    PromptResult result;
    result.confirmed = answer.result == 1;
    // The text is cut to maxLength here as well, so an answer from a handler keeps the same limit
    // as the dialog.
    result.text = maxLength > 0 ? answer.text.left(maxLength) : answer.text;
    return result;
}

FileSelection FileSelectPopup(const QString& directory, const QString& defaultName,
                              const QString& filter, const QString& title, bool save) {
    PopupRequest request;
    request.kind = PopupKind::FileSelect;
    request.title = title;
    request.directory = directory;
    request.defaultName = defaultName;
    request.filter = filter;
    request.save = save;
    const PopupAnswer answer = Ask(request);
    FileSelection selection;
    // Only an existing or new result with a non-empty path fills the selection; any other answer
    // leaves the default FileSelection.
    if (answer.result == kFileSelectExisting || answer.result == kFileSelectNew) {
        if (!answer.text.isEmpty()) {
            selection.result = answer.result;
            selection.path = answer.text;
        }
    }
    return selection;
}

FileSelection RememberedFileSelectPopup(QString& rememberedPath, const QString& fallbackDirectory,
                                        const QString& defaultName, const QString& filter,
                                        const QString& title, bool save) {
    QString directory = fallbackDirectory;
    if (!rememberedPath.isEmpty()) {
        const QFileInfo info(rememberedPath);
        // A remembered folder is used as it is; a remembered file gives the folder it lies in, so
        // the next dialog opens where the last choice was made.
        directory = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    }
    FileSelection choice = FileSelectPopup(directory, defaultName, filter, title, save);
    if (choice.result != kFileSelectCancelled) rememberedPath = choice.path;
    return choice;
}

bool PrintDialogPopup(QPrinter* printer) {
    PopupRequest request;
    request.kind = PopupKind::PrintDialog;
    request.printer = printer;
    return Ask(request).result == 1;
}

ScriptedPopups::ScriptedPopups() {
    // The handler calls back into this object, so the object must outlive its installation, and
    // nested instances must end in reverse order for each one to restore the right previous
    // handler.
    previous_ = SetPopupHandler([this](const PopupRequest& request) { return Handle(request); });
}

ScriptedPopups::~ScriptedPopups() {
    SetPopupHandler(std::move(previous_));
}

// A message is answered with 1 without taking a scripted answer. Another kind takes the front
// scripted answer only when that answer's kind matches; otherwise it gets the default no or
// cancel, and a choice gets its safe choice. Every request is recorded with whether it was
// defaulted.
PopupAnswer ScriptedPopups::Handle(const PopupRequest& request) {
    PopupAnswer answer;
    answer.kind = request.kind;
    bool defaulted = false;
    if (request.kind == PopupKind::Message) {
        answer.result = 1;
    } else if (!script_.empty() && script_.front().kind == request.kind) {
        // The whole scripted answer is returned as it was prepared, its own kind and text
        // included.
        answer = script_.front();
        script_.pop_front();
    } else {
        defaulted = true;  // result 0: no / cancelled
        if (request.kind == PopupKind::Choice) answer.result = request.safeChoice;
    }
    calls_.push_back(
        {request.kind, request.title, request.text, defaulted, request.directory, request.choices});
    return answer;
}
