#pragma once
// Modal popups. Every popup goes through one replaceable handler: by default the real one
// shows Qt dialogs; tests install ScriptedPopups, which records each popup and answers from
// a script without ever blocking.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QDialog;
class QPrinter;
class QWidget;

enum class PopupKind { Message, Confirm, Prompt, FileSelect, PrintDialog, Choice };

// Results of a file selection.
inline constexpr int kFileSelectCancelled = 0;
inline constexpr int kFileSelectExisting = 1;  // the chosen file exists
inline constexpr int kFileSelectNew = 2;       // the chosen file does not exist yet

struct PopupRequest {
    PopupKind kind = PopupKind::Message;
    QString title;
    QString text;                 // message, question or prompt text
    int maxLength = 0;            // Prompt: most characters the operator may type
    QString directory;            // FileSelect: start directory
    QString defaultName;          // FileSelect: proposed file name
    QString filter;               // FileSelect: e.g. "*.ini"
    bool save = false;            // FileSelect: choose a file to write (else to read)
    QPrinter* printer = nullptr;  // PrintDialog: the printer to set up
    QStringList choices;          // Choice: the button captions, left to right
    int safeChoice = 0;           // Choice: the answer of Escape, closing, or no script
};

struct PopupAnswer {
    PopupKind kind = PopupKind::Message;
    int result = 0;  // Confirm 1 yes / 0 no; Prompt and PrintDialog 1 confirmed / 0 cancelled;
                     // FileSelect one of the kFileSelect values; Choice the chosen index
    QString text;    // Prompt: the typed text; FileSelect: the chosen path
};

using PopupHandler = std::function<PopupAnswer(const PopupRequest&)>;

// Installs handler for every popup and returns the previous one; an empty handler restores
// the real dialogs.
PopupHandler SetPopupHandler(PopupHandler handler);

void MessagePopup(const QString& title, const QString& text);

// The message (OK) or question (Yes, No; No is the default) dialog the real handler shows,
// built but not shown. It always fits the screen: a text taller than the screen scrolls
// inside it, and its buttons stay in view. The caller owns the dialog.
QDialog* CreateTextPopup(QWidget* parent, const QString& title, const QString& text, bool question);

// "ATTENTION!": a file the program wanted to write could not be written; names the file and
// says that the earlier file of that name is still as it was.
void FileNotSavedPopup(const QString& path);
// "ATTENTION!": a file the program was asked to read was refused; names the file, why, and
// what the program did instead.
void FileNotReadPopup(const QString& path, const QString& why);

// 1 for yes, 0 for no.
int ConfirmPopup(const QString& title, const QString& question);

// A question with a button per choice; the index of the chosen one. Escape, closing the
// dialog, or an answer out of range give safeChoice, the one that loses nothing.
int ChoicePopup(const QString& title, const QString& question, const QStringList& choices,
                int safeChoice);

struct PromptResult {
    bool confirmed = false;
    QString text;  // at most maxLength characters
};
PromptResult PromptPopup(const QString& title, const QString& text, int maxLength);

struct FileSelection {
    int result = kFileSelectCancelled;
    QString path;  // empty when cancelled
};
FileSelection FileSelectPopup(const QString& directory, const QString& defaultName,
                              const QString& filter, const QString& title, bool save);

// The file dialog for a file the program remembers: it starts in the remembered file's
// directory (or in the remembered path itself when that is a directory, or in
// fallbackDirectory when nothing is remembered yet), and a chosen path becomes the remembered
// one; a cancel leaves it as it was.
FileSelection RememberedFileSelectPopup(QString& rememberedPath, const QString& fallbackDirectory,
                                        const QString& defaultName, const QString& filter,
                                        const QString& title, bool save);

// Lets the operator choose and set up a printer; true when confirmed.
bool PrintDialogPopup(QPrinter* printer);

// Test double: while alive it records every popup and answers from its script. Messages
// need no answer; every other popup takes the next scripted answer if that answer is of its
// kind, otherwise it gets the safe default (no, cancelled, the safe choice) and is marked as
// defaulted.
struct PopupRecord {
    PopupKind kind;
    QString title;
    QString text;
    bool defaulted;       // answered by the safe default, not by the script
    QString directory;    // where a file dialog starts
    QStringList choices;  // a choice's button captions
};

class ScriptedPopups {
  public:
    ScriptedPopups();
    ~ScriptedPopups();
    ScriptedPopups(const ScriptedPopups&) = delete;
    ScriptedPopups& operator=(const ScriptedPopups&) = delete;

    void AnswerConfirm(int yes) { script_.push_back({PopupKind::Confirm, yes, {}}); }
    void AnswerPrompt(const QString& text, bool confirmed = true) {
        script_.push_back({PopupKind::Prompt, confirmed ? 1 : 0, text});
    }
    void AnswerFile(const QString& path, int result) {
        script_.push_back({PopupKind::FileSelect, result, path});
    }
    void AnswerPrint(bool confirmed) { script_.push_back({PopupKind::PrintDialog, confirmed, {}}); }
    void AnswerChoice(int index) { script_.push_back({PopupKind::Choice, index, {}}); }

    const std::vector<PopupRecord>& calls() const { return calls_; }
    std::size_t unusedAnswers() const { return script_.size(); }
    void clear() {
        calls_.clear();
        script_.clear();
    }

  private:
    PopupAnswer Handle(const PopupRequest& request);

    std::vector<PopupRecord> calls_;
    std::deque<PopupAnswer> script_;
    PopupHandler previous_;
};
