#include "Popups.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

QWidget* DialogParent() {
    return QApplication::activeWindow();
}

PopupAnswer ShowQtDialog(const PopupRequest& request) {
    PopupAnswer answer;
    answer.kind = request.kind;
    switch (request.kind) {
        case PopupKind::Message:
            QMessageBox::information(DialogParent(), request.title, request.text);
            answer.result = 1;
            break;
        case PopupKind::Confirm:
            answer.result = QMessageBox::question(DialogParent(), request.title, request.text,
                                                  QMessageBox::Yes | QMessageBox::No,
                                                  QMessageBox::No) == QMessageBox::Yes;
            break;
        case PopupKind::Prompt: {
            QInputDialog dialog(DialogParent());
            dialog.setWindowTitle(request.title);
            dialog.setLabelText(request.text);
            dialog.setInputMode(QInputDialog::TextInput);
            if (auto* edit = dialog.findChild<QLineEdit*>(); edit && request.maxLength > 0)
                edit->setMaxLength(request.maxLength);
            answer.result = dialog.exec() == QDialog::Accepted;
            answer.text = dialog.textValue();
            break;
        }
        case PopupKind::FileSelect: {
            const QString start = request.defaultName.isEmpty()
                                      ? request.directory
                                      : QDir(request.directory).filePath(request.defaultName);
            const QString filter = request.filter.isEmpty() ? QStringLiteral("*") : request.filter;
            answer.text =
                request.save
                    ? QFileDialog::getSaveFileName(DialogParent(), request.title, start, filter)
                    : QFileDialog::getOpenFileName(DialogParent(), request.title, start, filter);
            if (answer.text.isEmpty())
                answer.result = kFileSelectCancelled;
            else
                answer.result =
                    QFileInfo::exists(answer.text) ? kFileSelectExisting : kFileSelectNew;
            break;
        }
        case PopupKind::PrintDialog: {
            if (!request.printer) break;
            QPrintDialog dialog(request.printer, DialogParent());
            answer.result = dialog.exec() == QDialog::Accepted;
            break;
        }
    }
    return answer;
}

PopupHandler& Handler() {
    static PopupHandler handler;
    return handler;
}

PopupAnswer Ask(const PopupRequest& request) {
    return Handler() ? Handler()(request) : ShowQtDialog(request);
}

}  // namespace

PopupHandler SetPopupHandler(PopupHandler handler) {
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
    return Ask(request).result == 1 ? 1 : 0;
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
    previous_ = SetPopupHandler([this](const PopupRequest& request) { return Handle(request); });
}

ScriptedPopups::~ScriptedPopups() {
    SetPopupHandler(std::move(previous_));
}

PopupAnswer ScriptedPopups::Handle(const PopupRequest& request) {
    PopupAnswer answer;
    answer.kind = request.kind;
    bool defaulted = false;
    if (request.kind == PopupKind::Message) {
        answer.result = 1;
    } else if (!script_.empty() && script_.front().kind == request.kind) {
        answer = script_.front();
        script_.pop_front();
    } else {
        defaulted = true;  // result 0: no / cancelled
    }
    calls_.push_back({request.kind, request.title, request.text, defaulted, request.directory});
    return answer;
}
