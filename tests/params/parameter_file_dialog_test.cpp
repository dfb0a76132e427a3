// SEND and GET with the FILE target on the real panels: dialogs, confirmations, listings and
// the report of a file that could not be written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ParameterFile.h"
#include "panels_fixture.h"

namespace {

// Fixture for the FILE target: SEND and GET open the scripted file dialog instead of using the
// link, and every path lives under a directory of its own, so tests never see each other's files.
class ParameterFileDialogs : public PanelsFixture {
  protected:
    // QTemporaryDir removes the directory and its contents when the fixture is destroyed, so each
    // test starts with an empty directory.
    QTemporaryDir dir;

    void SetUp() override {
        PanelsFixture::SetUp();
        // The target is assigned directly, without a selector event, so the first SEND or GET
        // already goes through the file dialog.
        g_app.memoryTarget = kMemFile;
        // Remembering a path inside the temporary directory makes the dialog start there rather
        // than in the project directory.
        g_parameterFilePath = dir.filePath("Parameter.ini");
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // QFile closes and flushes when it goes out of scope, so the text is on disk when the helper
    // returns.
    void Write(const char* name, const QByteArray& text) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // An unreadable or missing file yields an empty array, which compares unequal to any expected
    // non-empty text.
    QByteArray Read(const char* name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The answer must be queued before the event fires, because the scripted popup hands out
    // queued answers as the dialog opens; the default answer stands for a newly chosen file, and
    // an overwrite passes kFileSelectExisting.
    void Send(const char* name, int result = kFileSelectNew) {
        popups->AnswerFile(Path(name), result);
        FireEvent(g_ui.main.send, EVENT_COMMIT);
    }

    void Get(const char* name) {
        popups->AnswerFile(Path(name), kFileSelectExisting);
        FireEvent(g_ui.main.get, EVENT_COMMIT);
    }
};

// A valid file whose PARAMETER section is replaced by the given lines.
QByteArray FileWith(const QByteArray& info, const QByteArray& parameters, bool teach = true) {
    // Lines end in CRLF; with teach set, 64 TEACH VECTOR sections follow (r = 0..63), each with
    // five cells of 7, GROUP 0 and HOLD 33; without them every vector is missing and gets listed.
    QByteArray text = "[GENERAL INFO]\r\n" + info + "\r\n[PARAMETER]\r\n" + parameters + "\r\n";
    for (int r = 0; teach && r < 64; ++r) {
        text += "[TEACH VECTOR " + QByteArray::number(r) + "]\r\n";
        text += "CELL 0 = 7\r\nCELL 1 = 7\r\nCELL 2 = 7\r\nCELL 3 = 7\r\nCELL 4 = 7\r\n";
        text += "GROUP  = 0\r\nHOLD  = 33\r\n\r\n";
    }
    return text;
}

// The header the tests treat as matching: with it a load asks no question (see
// MatchingFileAsksNothing).
const QByteArray kGoodInfo =
    "FILE TYPE: = \"Parameter File\"\r\nSCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n";
// One line per general key, each appearing exactly once, so a test can swap a single line with
// QByteArray::replace; POWER 250 is what a successful load shows.
const QByteArray kAllParameters =
    "POWER = 250\r\nPOWER MODE = 0\r\nAVERAGE = 3\r\nEVALUATION MODE = 1\r\nHOLD FAIL = 11\r\n"
    "INTLIM = 0\r\nMAX VEC NO = 2\r\nDIGITAL OUTMODE = 0\r\nTRIGGER = 0\r\nEXTERN TEACH = 0\r\n"
    "CALCULATION MODE = 0\r\nDYNWIN LO = 3200\r\nDYNWIN HI = 3300\r\nCOLOR GROUP = 0\r\n"
    "LED MODE = 0\r\nGAIN = 5\r\nINTEGRAL = 1\r\n";

// Only controls travel through the file: the reserved words set in the block after saving are
// still 0x7777 after loading, and the only popups are the two file dialogs.
TEST_F(ParameterFileDialogs, SaveThenLoadRestoresTheControlsAndKeepsReservedWords) {
    Edit(g_ui.param.power, 777);
    Edit(g_ui.param.dynWinLo, 2900);
    // Cells far down each table check that the last rows are written and read back too.
    SetTableCellVal(g_ui.teachTable, 63, 4, 4321);
    SetTableCellVal(g_ui.groupHold.holdTable, 64, 0, 99);
    Send("saved.ini");
    ASSERT_TRUE(QFile::exists(Path("saved.ini")));
    EXPECT_EQ(g_parameterFilePath, Path("saved.ini"));

    Edit(g_ui.param.power, 1);
    SetTableCellVal(g_ui.teachTable, 63, 4, 1);
    // Written into the block, not the controls, so only the load itself could change them.
    for (std::size_t r = 0; r < kTeachRows; ++r)
        g_parameterBlock.row(r, kRwReserved) = 0x7777;
    Get("saved.ini");

    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 777);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.dynWinLo), 2900);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 63, 4), 4321);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.holdTable, 64, 0), 99);
    EXPECT_EQ(g_parameterBlock.row(0, kRwReserved), 0x7777);
    EXPECT_EQ(g_parameterBlock.row(63, kRwReserved), 0x7777);
    for (const PopupRecord& call : popups->calls()) {
        EXPECT_EQ(call.kind, PopupKind::FileSelect) << call.text.toStdString();
    }
}

// The dialog starts beside the remembered file; a cancel keeps it, a choice replaces it.
TEST_F(ParameterFileDialogs, DialogStartsWhereTheRememberedFileIs) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    const QString sub = QDir(Path("sub")).absolutePath();
    g_app.projectDir = Path("project");
    struct Case {
        QString remembered;
        QString startsIn;
    };
    // Three cases: a remembered file starts the dialog in its directory, a remembered directory in
    // itself, and no remembered path in the project directory.
    const Case cases[] = {{Path("sub/kept.ini"), sub}, {sub, sub}, {QString(), Path("project")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered.toStdString());
        g_parameterFilePath = c.remembered;
        popups->clear();
        // The queue is cleared each round, so calls()[0] is this round's dialog and the cancel
        // answer is the only one waiting.
        popups->AnswerFile(QString(), kFileSelectCancelled);
        FireEvent(g_ui.main.send, EVENT_COMMIT);
        ASSERT_FALSE(popups->calls().empty());
        EXPECT_EQ(popups->calls()[0].kind, PopupKind::FileSelect);
        EXPECT_EQ(popups->calls()[0].directory, c.startsIn);
        EXPECT_EQ(g_parameterFilePath, c.remembered);
    }

    // A real choice replaces the remembered path, unlike the cancels above.
    Send("sub/chosen.ini");
    EXPECT_EQ(g_parameterFilePath, Path("sub/chosen.ini"));
}

// A cancelled load reports that no file was selected and leaves the uncaptured edit of 640 on the
// slider.
TEST_F(ParameterFileDialogs, LoadCancelledChangesNothing) {
    Edit(g_ui.param.power, 640);
    popups->AnswerFile(QString(), kFileSelectCancelled);
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(PopupTexts("ATTENTION!"), QStringList{"No file was selected!"});
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 640);
}

// answers are the confirmation replies queued in order, 1 to proceed and 0 to decline; loaded says
// whether the file reached the controls.
struct ConfirmCase {
    const char* name;
    QByteArray info;
    std::vector<int> answers;
    QStringList attention;  // texts of the "ATTENTION!" popups, in order
    bool loaded;
};

// googletest prints a parameter through this, so failures name the case instead of dumping bytes.
void PrintTo(const ConfirmCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterFileConfirm : public ParameterFileDialogs,
                             public ::testing::WithParamInterface<ConfirmCase> {};

const QString kNotParameterFile =
    "Selected file is not a parameter file! \nDo you want to proceed anyway?";
const QString kVersionMismatch =
    "Selected file and scope version do not match! \nDo you want to proceed anyway?";

TEST_P(ParameterFileConfirm, AsksBeforeReadingAForeignFile) {
    const ConfirmCase& c = GetParam();
    Write("p.ini", FileWith(c.info, kAllParameters));
    Edit(g_ui.param.power, 640);  // an edit not yet captured into the block
    popups->AnswerFile(Path("p.ini"), kFileSelectExisting);
    for (int answer : c.answers)
        popups->AnswerConfirm(answer);
    FireEvent(g_ui.main.get, EVENT_COMMIT);
    EXPECT_EQ(PopupTexts("ATTENTION!"), c.attention);
    // Zero unused answers means every queued reply was consumed by a question.
    EXPECT_EQ(popups->unusedAnswers(), 0u);
    // Declined, the controls stay exactly as they were, the edit not yet sent included.
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), c.loaded ? 250 : 640);
    // Teach cell 0,0 shows 7 from the file when loaded and stays at its default of 1 when
    // declined.
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 0), c.loaded ? 7 : 1);
}

// Traced: a lower-case type counts as foreign, so one question is asked and declined; a foreign
// type accepted with version 1.0 leads to a second question, declined; an empty header asks both,
// and two yes answers load the file.
INSTANTIATE_TEST_SUITE_P(
    Checks, ParameterFileConfirm,
    ::testing::Values(
        ConfirmCase{"TypeInOtherCaseDeclined",
                    "FILE TYPE: = \"parameter file\"\r\nSCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n",
                    {0},
                    {kNotParameterFile, "No parameter where read!"},
                    false},
        ConfirmCase{"TypeAcceptedVersionDeclined",
                    "FILE TYPE: = \"Table\"\r\nSCOPE VERSION: = \"KOLVEX-Dodid V1.0\"\r\n",
                    {1, 0},
                    {kNotParameterFile, kVersionMismatch, "No parameter where read!"},
                    false},
        ConfirmCase{"NoInfoBothAccepted", "", {1, 1}, {kNotParameterFile, kVersionMismatch}, true},
        ConfirmCase{"MatchingFileAsksNothing", kGoodInfo, {}, {}, true}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

// EXTERN TEACH is absent and GAIN is not a number, so both are listed (EXTERN TEACH as EXTEACH);
// INTLIM = -65536 has low 16 bits 0 and is read, not listed. Without teach sections all 64 vectors
// are listed and show the defaults 1 and 10.
TEST_F(ParameterFileDialogs, MissingKeysAreListedWithTheirDefaults) {
    QByteArray parameters = kAllParameters;
    parameters.replace("EXTERN TEACH = 0\r\n", "");
    parameters.replace("INTLIM = 0\r\n", "INTLIM = -65536\r\n");  // low 16 bits: 0
    parameters.replace("GAIN = 5\r\n", "GAIN = five\r\n");
    Write("p.ini", FileWith(kGoodInfo, parameters, false));
    Get("p.ini");

    QString vectors;
    for (int r = 0; r < 64; ++r)
        vectors += QStringLiteral("TEACH VECTOR %1\n").arg(r);
    EXPECT_EQ(PopupTexts("Attention!"),
              (QStringList{"Following parameter could not be read \nand where set to default "
                           "value:\n\nEXTEACH\nGAIN\n",
                           "Following teach vectors could not be read \nand where set to default "
                           "value:\n\n" +
                               vectors}));
    EXPECT_EQ(g_parameterBlock.general[kPwIntlim], 0);
    EXPECT_EQ(g_parameterBlock.general[kPwGain], 5);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 40, 3), 1);
    EXPECT_EQ(GetTableCellValInt(g_ui.groupHold.holdTable, 41, 0), 10);
}

// A value the control cannot hold counts as unreadable: listed, and the default shown whatever
// the control showed before the load.
struct FileValueCase {
    const char* name;
    QByteArray line;  // the PARAMETER line as found in the file
    QByteArray good;  // the line of kAllParameters it replaces
    // A function rather than a pointer, because the cases are built before SetUp creates the
    // panels and g_ui only holds the controls afterwards.
    QWidget* (*control)();
    int before;   // what the control shows before the load
    bool listed;  // in the "Attention!" list
    int shown;    // what the control shows after the load
};

void PrintTo(const FileValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterFileValues : public ParameterFileDialogs,
                            public ::testing::WithParamInterface<FileValueCase> {};

TEST_P(ParameterFileValues, ValueOutsideTheControlIsListedAndDefaulted) {
    const FileValueCase& c = GetParam();
    QByteArray parameters = kAllParameters;
    ASSERT_TRUE(parameters.contains(c.good));
    parameters.replace(c.good, c.line);
    Write("p.ini", FileWith(kGoodInfo, parameters));
    SetCtrlVal(c.control(), c.before);
    Get("p.ini");
    // The key is the text before " = ": "POWER = 5000\r\n" gives "POWER" and the listing
    // "POWER\n".
    const QByteArray key = c.line.left(c.line.indexOf(" = "));
    const QString listing = QString::fromLatin1(key == "EXTERN TEACH" ? "EXTEACH" : key) + "\n";
    const QStringList expected =
        c.listed ? QStringList{"Following parameter could not be read \nand where set to default "
                               "value:\n\n" +
                               listing}
                 : QStringList{};
    EXPECT_EQ(PopupTexts("Attention!"), expected);
    EXPECT_EQ(GetCtrlValInt(c.control()), c.shown);
}

// The slider tops out at 1000, so 5000 is listed and shows the default 500 while 1000 loads;
// AVERAGE's least value is 1, so -1 and 0 both fall back to 1; TRIGGER 6 has an item and 7 does
// not; COLOR GROUP 2 falls back to 0.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ParameterFileValues,
    ::testing::Values(
        FileValueCase{"PowerAboveTheSlider", "POWER = 5000\r\n", "POWER = 250\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.power); }, 800, true, 500},
        FileValueCase{"PowerAtTheTopOfTheSlider", "POWER = 1000\r\n", "POWER = 250\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.power); }, 800, false, 1000},
        FileValueCase{"AverageMinusOne", "AVERAGE = -1\r\n", "AVERAGE = 3\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.average); }, 9, true, 1},
        FileValueCase{"AverageBelowItsLeast", "AVERAGE = 0\r\n", "AVERAGE = 3\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.average); }, 9, true, 1},
        FileValueCase{"EvaluationModeWithoutItem", "EVALUATION MODE = 42\r\n",
                      "EVALUATION MODE = 1\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.evalMode); }, 2, true, 1},
        FileValueCase{"TriggerBeyondPara", "TRIGGER = 7\r\n", "TRIGGER = 0\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.trigger); }, 1, true, 0},
        FileValueCase{"TriggerParaIsAnItem", "TRIGGER = 6\r\n", "TRIGGER = 0\r\n",
                      [] { return static_cast<QWidget*>(g_ui.param.trigger); }, 1, false, 6},
        FileValueCase{"ColourGroupTwo", "COLOR GROUP = 2\r\n", "COLOR GROUP = 0\r\n",
                      [] { return static_cast<QWidget*>(g_ui.groupHold.colorGroup); }, 1, true, 0}),
    [](const ::testing::TestParamInfo<FileValueCase>& info) { return info.param.name; });

// A file far beyond the size of a parameter file is refused before it is read: said so, no
// question asked, nothing changed. Sparse, so its size costs no disk.
TEST_F(ParameterFileDialogs, FileOverTheSizeBoundIsRefusedAndChangesNothing) {
    Write("huge.ini", FileWith(kGoodInfo, kAllParameters));
    // 268 MiB is 281,018,368 bytes, far over the 16 MB bound; resize extends the file with a hole
    // instead of written data.
    ASSERT_TRUE(QFile::resize(Path("huge.ini"), 268LL * 1024 * 1024));
    Edit(g_ui.param.power, 640);  // an edit not yet captured into the block
    Get("huge.ini");
    EXPECT_EQ(PopupTexts("ATTENTION!"),
              QStringList{"THE FILE COULD NOT BE READ! \n" + Path("huge.ini") +
                          "\nThe file is larger than 16 MB, far more than any file of this "
                          "program holds.\nNo parameter was changed."});
    // No confirmation answers were queued and none is left over, so the refusal asks nothing.
    EXPECT_EQ(popups->unusedAnswers(), 0u);
    EXPECT_EQ(GetCtrlValInt(g_ui.param.power), 640);
    EXPECT_EQ(GetTableCellValInt(g_ui.teachTable, 0, 0), 1);
}

TEST_F(ParameterFileDialogs, FailedWriteIsReportedAndKeepsTheOldFile) {
    Write("p.ini", "[OLD]\r\nKEPT = 1\r\n");
    // Every name the store may use for its temporary file is taken, so the write must fail
    // before it could touch the target.
    for (int i = 0; i < 1000; ++i) {
        // Names ini$$0.CVI to ini$$999.CVI are created as empty files; each QFile closes at the
        // end of its iteration, and the file stays on disk.
        QFile busy(dir.filePath(QStringLiteral("ini$$%1.CVI").arg(i)));
        ASSERT_TRUE(busy.open(QIODevice::WriteOnly));
    }
    // kFileSelectExisting makes this an overwrite of p.ini, which must fail.
    Send("p.ini", kFileSelectExisting);
    const QStringList reports = PopupTexts("ATTENTION!");
    ASSERT_EQ(reports.size(), 1);
    // The report names the target with native separators, so the expected path is converted the
    // same way.
    EXPECT_TRUE(reports[0].contains(QDir::toNativeSeparators(Path("p.ini"))))
        << reports[0].toStdString();
    // The target keeps its old content byte for byte after the failed write.
    EXPECT_EQ(Read("p.ini"), QByteArray("[OLD]\r\nKEPT = 1\r\n"));
}

}  // namespace
