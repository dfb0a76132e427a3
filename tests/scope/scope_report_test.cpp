// The printed scope report: the whole print path into a PDF file chosen in the print dialog,
// read back with pdftotext.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Controls.h"
#include "Events.h"
#include "Panels.h"
#include "Popups.h"
#include "Scope.h"
#include "scope_fixture.h"
#include "support/ScriptedPanelsFixture.h"

namespace {

// The print dialog as an operator who picks "print to file" (PDF) would leave the printer;
// every other popup is recorded.
class PdfPrintDialog {
  public:
    explicit PdfPrintDialog(QString pdfPath, bool confirm = true)
        : pdfPath_(std::move(pdfPath)), confirm_(confirm) {
        previous_ = SetPopupHandler([this](const PopupRequest& request) {
            PopupAnswer answer;
            answer.kind = request.kind;
            if (request.kind == PopupKind::PrintDialog) {
                ++dialogs;
                if (confirm_) {
                    request.printer->setOutputFormat(QPrinter::PdfFormat);
                    request.printer->setOutputFileName(pdfPath_);
                }
                answer.result = confirm_ ? 1 : 0;
            } else {
                messages.push_back({request.title, request.text});
            }
            return answer;
        });
    }
    ~PdfPrintDialog() { SetPopupHandler(previous_); }

    int dialogs = 0;
    std::vector<std::pair<QString, QString>> messages;

  private:
    QString pdfPath_;
    bool confirm_;
    PopupHandler previous_;
};

// The PDF's text, line by line, empty lines left out.
QStringList PdfLines(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(20000)) return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        const QString trimmed = line.trimmed().remove(QChar('\f'));
        if (!trimmed.isEmpty()) lines << trimmed;
    }
    return lines;
}

// Header (date, time), the report's lines, the caption, the footer.
void ExpectPage(const QStringList& lines, const QStringList& body) {
    ASSERT_GE(lines.size(), body.size() + 3) << lines.join('|').toStdString();
    const QRegularExpression date(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}$"));
    const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(date.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(time.match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(lines.mid(2, body.size()), body);
    EXPECT_EQ(lines.mid(2 + body.size()), (QStringList{"Panel", "Page 1 of 1"}));
}

class ScopePrintTest : public ScriptedPanelsFixture<> {
  protected:
    QTemporaryDir dir;
    QTemporaryDir tempFolder;  // the program's temporary folder during the test
    QByteArray savedTmp;

    void SetUp() override {
        ScriptedPanelsFixture<>::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(tempFolder.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tempFolder.path().toLocal8Bit());
        g_scope = ScopeState{};
        BindScopeCallbacks();
        ShowChildPanel(g_ui.scopep);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    void TearDown() override {
        qputenv("TMPDIR", savedTmp);
        ScriptedPanelsFixture<>::TearDown();
    }

    static void Print() { ASSERT_TRUE(FireEvent(g_ui.scopeSet.print, EVENT_COMMIT)); }
};

// The scan settings as the page shows them, after the comment.
TEST_F(ScopePrintTest, WithPanelIdCommentAndSettings) {
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    PdfPrintDialog dialog(pdf);
    SetCtrlVal(g_ui.conn.sensorId, QStringLiteral("LINE 4 LEFT"));
    g_ui.scopeSet.comment->setPlainText(QStringLiteral("Edge at sample 40\nsecond run"));
    const ScopePageUi& s = g_ui.scopeSet;
    SetCtrlVal(s.triggerMode, 2);
    SetCtrlVal(s.triggerLevel, 3100);
    SetCtrlVal(s.preTrig, 10);
    SetCtrlVal(s.scanRate, 5);
    SetCtrlVal(s.recSignal, 1);
    SetCtrlVal(s.cycleTime, 0.5);
    SetCtrlVal(s.scanFreq, 2000.0);
    Print();
    EXPECT_EQ(dialog.dialogs, 1);
    EXPECT_EQ(dialog.messages,
              (std::vector<std::pair<QString, QString>>{{"Info!", "Print successful!"}}));
    ExpectPage(PdfLines(pdf), {"Dodid Screen Shot", "KOLVEX-Dodid V1.1", "PANEL ID: LINE 4 LEFT",
                               "COMMENT:", "Edge at sample 40", "second run",
                               "TRIGGER MODE: FALLING EDGE", "TRIGGER LEVEL: 3100",
                               "PRE TRIGGER: 10", "SCAN RATE: 5", "RECORD SIGNAL: X Y INT / s i M",
                               "CYCLE TIME [ms]: 0.50", "SCAN FREQ. [Hz]: 2000"});
    // The panel picture was a temporary file and is gone.
    EXPECT_TRUE(QDir(tempFolder.path()).isEmpty());
}

TEST_F(ScopePrintTest, WithoutPanelIdAndComment) {
    const QString pdf = dir.filePath(QStringLiteral("bare.pdf"));
    PdfPrintDialog dialog(pdf);
    SetCtrlVal(g_ui.conn.sensorId, QString());
    Print();
    // The settings as the page starts (no cycle time measured yet).
    ExpectPage(PdfLines(pdf),
               {"Dodid Screen Shot", "KOLVEX-Dodid V1.1", "TRIGGER MODE: SINGLE SHOT",
                "TRIGGER LEVEL: 2000", "PRE TRIGGER: 0", "SCAN RATE: 1",
                "RECORD SIGNAL: RED GREEN BLUE", "CYCLE TIME [ms]: 0.00", "SCAN FREQ. [Hz]: 0"});
}

TEST_F(ScopePrintTest, CancelledDialogIsSilent) {
    const QString pdf = dir.filePath(QStringLiteral("none.pdf"));
    PdfPrintDialog dialog(pdf, false);
    Print();
    EXPECT_EQ(dialog.dialogs, 1);
    EXPECT_TRUE(dialog.messages.empty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(QDir(tempFolder.path()).isEmpty());
}

TEST_F(ScopePrintTest, FailedPrintSaysPrintError) {
    PdfPrintDialog dialog(dir.filePath(QStringLiteral("missing/folder/report.pdf")));
    Print();
    EXPECT_EQ(dialog.messages,
              (std::vector<std::pair<QString, QString>>{{"Info!", "Print error "}}));
}

TEST_F(ScopePrintTest, NoReportWithoutItsPicture) {
    PdfPrintDialog dialog(dir.filePath(QStringLiteral("report.pdf")));
    // A temporary folder that is a plain file: no folder for the picture can be made in it.
    const QString notAFolder = dir.filePath(QStringLiteral("plain-file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    Print();
    EXPECT_EQ(dialog.dialogs, 0);
    EXPECT_EQ(dialog.messages,
              (std::vector<std::pair<QString, QString>>{
                  {"ERROR",
                   "THE PICTURE OF THE SCOPE PANEL COULD NOT BE MADE! \nMake sure, that "
                   "the folder for temporary files exists and can be "
                   "written. \nNothing was printed."}}));
}

// The report of a scan lists the settings its traces were taken with, not those the page shows
// by the time it is printed; a scan broken off before its trigger leaves the traces and so
// their settings.
class ScopePrintAfterScan : public ScopeFixture {
  protected:
    QTemporaryDir dir;

    void SetUp() override {
        ScopeFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        SetCtrlVal(g_ui.conn.sensorId, QString());
        g_ui.scopeSet.comment->setPlainText(QString());
    }

    QStringList PrintedLines(const QString& name) {
        const QString pdf = dir.filePath(name);
        PdfPrintDialog dialog(pdf);
        Commit(g_ui.scopeSet.print);
        return PdfLines(pdf);
    }
};

TEST_F(ScopePrintAfterScan, ListsTheSettingsOfTheTracesShown) {
    Start(Transport::kTcp);
    SetSettings(0, 0, 2500, 4, 1);  // SINGLE SHOT: the traces come at once
    Scan();
    ASSERT_EQ(g_ui.scope.graph->graphCount(), 3);
    const QStringList taken = {"Dodid Screen Shot",
                               "KOLVEX-Dodid V1.1",
                               "TRIGGER MODE: SINGLE SHOT",
                               "TRIGGER LEVEL: 2500",
                               "PRE TRIGGER: 0",
                               "SCAN RATE: 4",
                               "RECORD SIGNAL: X Y INT / s i M",
                               "CYCLE TIME [ms]: 0.00",
                               "SCAN FREQ. [Hz]: 0"};

    SetSettings(2, 10, 3100, 5, 0);
    Commit(g_ui.scopeSet.getCycleTime);  // 0.25 ms from the simulated sensor
    ExpectPage(PrintedLines(QStringLiteral("first.pdf")), taken);

    SetSettings(1, 10, kNeverLevel, 5, 0);
    Scan([] { Commit(g_ui.scopeSet.breakScan); });
    ExpectPage(PrintedLines(QStringLiteral("broken.pdf")), taken);
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
