// The parameter file's text and its tolerant reading, on documents and blocks only.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "IniText.h"
#include "ParameterFile.h"
#include "support/TextFiles.h"

namespace {

// Owns one INI document for a test.
struct Doc {
    // Each Doc lives inside the block that writes or reads one file, so the destructor frees the
    // document when that block closes and before the same path is opened again.
    IniText* ini = Ini_New(0);
    ~Doc() { Ini_Dispose(ini); }
};

// A block in which every word differs from its default and from its neighbours, each general
// word a value its control can hold.
constexpr std::uint16_t kDistinctGeneral[kGeneralWords] = {
    999, 1, 17, 3, 1004, 1005, 40, 2, 5, 2, 3, 1011, 1012, 1, 3, 6, 116};

// Gives general words from the table and teach word i the value 20000 + 7 * i. Every teach word is
// therefore unique and can be found by its text alone: row 3, word 2 sits at index 3 * 8 + 2 = 26
// and holds 20000 + 182 = 20182.
ParameterBlock DistinctBlock() {
    ParameterBlock block;
    for (std::size_t i = 0; i < kGeneralWords; ++i) {
        block.general[i] = kDistinctGeneral[i];
    }
    for (std::size_t i = 0; i < kTeachWords; ++i) {
        block.teach[i] = static_cast<std::uint16_t>(20000 + 7 * i);
    }
    return block;
}

// QTemporaryDir makes a new directory for each test and removes it afterwards, so files such as
// p.ini never carry over between tests.
class ParameterFileText : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

// The expected text is byte for byte: CRLF line endings, the GENERAL INFO header, an empty line,
// then the default sections from the support helper.
TEST_F(ParameterFileText, DefaultBlockWritesTheExactFileText) {
    std::string expected =
        "[GENERAL INFO]\r\n"
        "FILE TYPE: = \"Parameter File\"\r\n"
        "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n"
        "\r\n" +
        DefaultParameterSectionsText();

    // Changing a reserved word before writing shows that the text does not depend on reserved
    // words.
    ParameterBlock block = DefaultParameterBlock();
    block.row(5, kRwReserved) = 777;  // never stored
    Doc doc;
    PutParameterFileInfo(doc.ini);
    PutParameterSections(doc.ini, block);
    ASSERT_EQ(Ini_WriteToFile(doc.ini, Path("p.ini").c_str()), 0);
    EXPECT_EQ(ReadAll(Path("p.ini")), expected);
}

TEST_F(ParameterFileText, WriteThenReadRestoresEveryWordButTheReservedOnes) {
    const ParameterBlock written = DistinctBlock();
    {
        Doc doc;
        PutParameterFileInfo(doc.ini);
        PutParameterSections(doc.ini, written);
        ASSERT_EQ(Ini_WriteToFile(doc.ini, Path("p.ini").c_str()), 0);
    }
    // Reserved words start at 5 before the read. If the comparison still shows 5, reading left
    // them alone.
    ParameterBlock read = DefaultParameterBlock();
    for (std::size_t r = 0; r < kTeachRows; ++r)
        read.row(r, kRwReserved) = 5;
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);

    // An empty string means every key and every teach section was found.
    EXPECT_EQ(report.missingParameters, "");
    EXPECT_EQ(report.missingTeachVectors, "");
    ParameterBlock expected = written;
    for (std::size_t r = 0; r < kTeachRows; ++r)
        expected.row(r, kRwReserved) = 5;
    EXPECT_EQ(read, expected);
}

// One general key removed, spoiled or out of its control's range at a time: the word takes
// its default and the key its listing text, unless the low 16 bits of the value are one the
// control can hold.
struct MissingKeyCase {
    // Index into general, e.g. kPwPower.
    std::size_t word;
    const char* replacement;  // the whole line instead of the written one ("" removes it)
    // The word's value after the read: either its default or the low 16 bits of the replacement's
    // number.
    std::uint16_t expectedValue;
    // The exact missingParameters text, one key name per line ending in "\n", or "" when the value
    // was accepted.
    const char* listing;
};

// gtest calls this to name a failing parameter in its output.
void PrintTo(const MissingKeyCase& c, std::ostream* os) {
    *os << "word " << c.word << " '" << c.replacement << "'";
}

class ParameterFileMissingKey : public ParameterFileText,
                                public ::testing::WithParamInterface<MissingKeyCase> {};

TEST_P(ParameterFileMissingKey, TakesDefaultAndIsListed) {
    const MissingKeyCase& c = GetParam();
    const ParameterBlock written = DistinctBlock();
    {
        Doc doc;
        PutParameterFileInfo(doc.ini);
        PutParameterSections(doc.ini, written);
        ASSERT_EQ(Ini_WriteToFile(doc.ini, Path("p.ini").c_str()), 0);
    }
    std::string text = ReadAll(Path("p.ini"));
    // The leading "\n" anchors the match at the start of a line and to the exact written value, so
    // only the intended key line is found.
    const std::string line = std::string("\n") + GeneralWordName(c.word) + " = " +
                             std::to_string(written.general[c.word]) + "\r\n";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    // Starting at at + 1 keeps the preceding newline and replaces the line together with its CRLF.
    // An empty replacement therefore removes the whole line.
    text.replace(at + 1, line.size() - 1, c.replacement);
    WriteAll(Path("p.ini"), text);

    ParameterBlock read = DistinctBlock();
    read.general[c.word] = 1;
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);
    EXPECT_EQ(report.missingParameters, c.listing);
    EXPECT_EQ(report.missingTeachVectors, "");
    EXPECT_EQ(read.general[c.word], c.expectedValue);
}

// Worked cases: 70000 keeps its low 16 bits as 4464, which POWER refuses (1001 is refused, 1000
// accepted), so the word takes 500 and is listed. 65537 becomes 1, which AVERAGE accepts. -1
// becomes 65535, which HOLD FAIL accepts but INTLIM refuses, giving INTLIM its default 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ParameterFileMissingKey,
    ::testing::Values(MissingKeyCase{kPwPower, "", 500, "POWER\n"},
                      MissingKeyCase{kPwPowerMode, "POWER MODE = 1x\r\n", 0, "POWER MODE\n"},
                      MissingKeyCase{kPwEvalMode, "", 1, "EVALUATION MODE\n"},
                      MissingKeyCase{kPwHoldFail, "HOLD FAIL = \r\n", 10, "HOLD FAIL\n"},
                      MissingKeyCase{kPwMaxVecNo, "MAX VEC NO = 2.5\r\n", 1, "MAX VEC NO\n"},
                      MissingKeyCase{kPwExteach, "", 0, "EXTEACH\n"},
                      MissingKeyCase{kPwDynWinLo, "", 3200, "DYNWIN LO\n"},
                      MissingKeyCase{kPwDynWinHi, "DYNWIN HI = high\r\n", 3300, "DYNWIN HI\n"},
                      MissingKeyCase{kPwGain, "", 5, "GAIN\n"},
                      MissingKeyCase{kPwIntegral, "", 1, "INTEGRAL\n"},
                      // Values outside 0..65535 keep their low 16 bits; what the control cannot
                      // hold is refused like a missing key.
                      MissingKeyCase{kPwHoldFail, "HOLD FAIL = -1\r\n", 65535, ""},
                      MissingKeyCase{kPwAverage, "AVERAGE = 65537\r\n", 1, ""},
                      MissingKeyCase{kPwIntlim, "INTLIM = -1\r\n", 0, "INTLIM\n"},
                      MissingKeyCase{kPwPower, "POWER = 70000\r\n", 500, "POWER\n"},
                      MissingKeyCase{kPwPower, "POWER = 1001\r\n", 500, "POWER\n"},
                      MissingKeyCase{kPwPower, "POWER = 1000\r\n", 1000, ""},
                      MissingKeyCase{kPwAverage, "AVERAGE = -1\r\n", 1, "AVERAGE\n"},
                      MissingKeyCase{kPwAverage, "AVERAGE = 0\r\n", 1, "AVERAGE\n"},
                      MissingKeyCase{kPwIntegral, "INTEGRAL = 251\r\n", 1, "INTEGRAL\n"},
                      MissingKeyCase{kPwMaxVecNo, "MAX VEC NO = 65\r\n", 1, "MAX VEC NO\n"},
                      MissingKeyCase{kPwTrigger, "TRIGGER = 7\r\n", 0, "TRIGGER\n"},
                      MissingKeyCase{kPwLedMode, "LED MODE = 4\r\n", 0, "LED MODE\n"},
                      MissingKeyCase{kPwGain, "GAIN = 8\r\n", 5, "GAIN\n"},
                      MissingKeyCase{kPwColorGroup, "COLOR GROUP = 2\r\n", 0, "COLOR GROUP\n"},
                      MissingKeyCase{kPwExteach, "EXTERN TEACH = 4\r\n", 0, "EXTEACH\n"}),
    [](const ::testing::TestParamInfo<MissingKeyCase>& info) {
        // The index keeps names unique because several cases share a word; kPwPower appears in
        // four of them.
        return "case" + std::to_string(info.index) + "_word" + std::to_string(info.param.word);
    });

// Only the sections are written here, without the file info. Row 3 loses two keys but must still
// be listed once.
TEST_F(ParameterFileText, TeachSectionMissesListTheirSectionOnceInRowOrder) {
    const ParameterBlock written = DistinctBlock();
    {
        Doc doc;
        PutParameterSections(doc.ini, written);
        ASSERT_EQ(Ini_WriteToFile(doc.ini, Path("p.ini").c_str()), 0);
    }
    std::string text = ReadAll(Path("p.ini"));
    // Row 3 loses CELL 2 and its GROUP, row 40 its HOLD (values from DistinctBlock).
    for (const std::string line :
         {"CELL 2 = 20182\r\n", "GROUP  = 20203\r\n", "HOLD  = 22282\r\n"}) {
        // Each value occurs once in a DistinctBlock file, so the first match is the intended line.
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.erase(at, line.size());
    }
    WriteAll(Path("p.ini"), text);

    ParameterBlock read = written;
    // 4444 is neither a written value nor a default, so the check below shows that the read
    // replaced each of the three words.
    read.row(3, 2) = read.row(3, kRwGroup) = read.row(40, kRwHold) = 4444;
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);
    EXPECT_EQ(report.missingTeachVectors, "TEACH VECTOR 3\nTEACH VECTOR 40\n");
    ParameterBlock expected = written;
    // The defaults that replace the missing keys: 1 for a teach cell, 0 for GROUP and 10 for HOLD.
    expected.row(3, 2) = 1;
    expected.row(3, kRwGroup) = 0;
    expected.row(40, kRwHold) = 10;
    EXPECT_EQ(read, expected);
}

TEST_F(ParameterFileText, FileWithoutTeachSectionsDefaultsAndListsAll64) {
    // A file with a single PARAMETER key and no teach sections at all.
    WriteAll(Path("p.ini"), "[PARAMETER]\r\nPOWER = 7\r\n");
    ParameterBlock read = DistinctBlock();
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);

    std::string vectors;
    for (int r = 0; r < 64; ++r)
        vectors += "TEACH VECTOR " + std::to_string(r) + "\n";
    EXPECT_EQ(report.missingTeachVectors, vectors);
    // Missing keys are listed in file order, and POWER is absent from the list because the file
    // supplies it.
    EXPECT_EQ(report.missingParameters,
              "POWER MODE\nAVERAGE\nEVALUATION MODE\nHOLD FAIL\nINTLIM\nMAX VEC NO\n"
              "DIGITAL OUTMODE\nTRIGGER\nEXTEACH\nCALCULATION MODE\nDYNWIN LO\nDYNWIN HI\n"
              "COLOR GROUP\nLED MODE\nGAIN\nINTEGRAL\n");
    EXPECT_EQ(read.general[kPwPower], 7);
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        // Row words 0 to 4 are the teach cells, and each defaults to 1.
        for (std::size_t c = 0; c < 5; ++c)
            EXPECT_EQ(read.row(r, c), 1);
        EXPECT_EQ(read.row(r, kRwGroup), 0);
        EXPECT_EQ(read.row(r, kRwHold), 10);
        // Reserved words keep what the block held before the read.
        EXPECT_EQ(read.row(r, kRwReserved), DistinctBlock().row(r, kRwReserved));
    }
}

// What the SEND button names while the controls differ from the sensor's block.
TEST(BlockDifferenceTest, NamesTheWordsInFileOrderAndTheRowsAsRuns) {
    // An unchanged block gives no difference and an empty description.
    const ParameterBlock sensor = DefaultParameterBlock();
    ParameterBlock shown = sensor;
    EXPECT_FALSE(CompareParameterBlocks(shown, sensor).Any());
    EXPECT_EQ(DescribeDifference(CompareParameterBlocks(shown, sensor)), "");

    // The words are set out of file order to show that the description sorts them into file order,
    // not the order of change.
    shown.general[kPwIntegral] = 9;  // last in the file
    shown.general[kPwHoldFail] = 3;  // word 4, fifth in the file
    shown.general[kPwPower] = 1;
    for (int r : {0, 1, 2, 7, 63})
        shown.row(static_cast<std::size_t>(r), kRwHold) = 1;
    shown.row(40, kRwReserved) = 0x1234;  // never shown: no difference
    // Consecutive changed rows 0, 1 and 2 collapse into the run "0-2"; lone rows stay single.
    EXPECT_EQ(DescribeDifference(CompareParameterBlocks(shown, sensor)),
              "parameters: POWER, HOLD FAIL, INTEGRAL\nteach rows: 0-2, 7, 63");
}

}  // namespace

namespace {

// The recovery file of unsent work: the kept block and the sensor's block come back as they
// were written; a file of another type, or one whose kept half lost an item, is refused; a
// sensor half with a refused value still gives the kept work back.
TEST_F(ParameterFileText, UnsentWorkFileKeepsBothBlocks) {
    const ParameterBlock shown = DistinctBlock();
    // The sensor block's POWER of 321 differs from the kept 999, so the two halves can be told
    // apart in the text.
    ParameterBlock sensor = DefaultParameterBlock();
    sensor.general[kPwPower] = 321;
    {
        Doc doc;
        PutUnsentWorkFile(doc.ini, shown, sensor);
        ASSERT_EQ(Ini_WriteToFile(doc.ini, Path("u.ini").c_str()), 0);
    }
    const std::string text = ReadAll(Path("u.ini"));
    // rfind with position 0 only matches at the start, so this checks that the file begins with
    // the header and then the kept block's PARAMETER section.
    EXPECT_EQ(
        text.rfind("[GENERAL INFO]\r\nFILE TYPE: = \"Unsent Parameters\"\r\n"
                   "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n\r\n[PARAMETER]\r\nPOWER = 999\r\n",
                   0),
        0u);
    EXPECT_NE(text.find("[TEACH VECTOR 63]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[SENSOR PARAMETER]\r\nPOWER = 321\r\n"), std::string::npos);
    EXPECT_NE(text.find("[SENSOR TEACH VECTOR 63]\r\n"), std::string::npos);

    struct Row {
        const char* name;
        std::string text;
        bool accepted;
    };
    // Each variant below edits one spot of the written text: a refused sensor value, a misspelt
    // kept key, or a different file type.
    const std::string sensorPower = "[SENSOR PARAMETER]\r\nPOWER = 321";
    const std::string shownPower = "[PARAMETER]\r\nPOWER = 999";
    std::string refusedSensorValue = text;
    refusedSensorValue.replace(text.find(sensorPower), sensorPower.size(),
                               "[SENSOR PARAMETER]\r\nPOWER = 70000");
    std::string shownItemLost = text;
    shownItemLost.replace(text.find(shownPower), shownPower.size(), "[PARAMETER]\r\nPOWR = 999");
    std::string otherType = text;
    // 17 is the length of "Unsent Parameters", so exactly the type string is replaced.
    otherType.replace(otherType.find("Unsent Parameters"), 17, "Parameter File");
    const Row rows[] = {
        {"as written", text, true},
        {"a sensor value out of range", refusedSensorValue, true},
        {"a kept item lost", shownItemLost, false},
        {"a parameter file", otherType, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteAll(Path("r.ini"), row.text);
        Doc doc;
        ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("r.ini").c_str()), 0);
        // Both targets start from defaults, so accepted values can only come from the file.
        ParameterBlock readShown = DefaultParameterBlock();
        ParameterBlock readSensor = DefaultParameterBlock();
        EXPECT_EQ(ReadUnsentWorkFile(doc.ini, readShown, readSensor), row.accepted);
        if (!row.accepted) continue;
        // Reading does not restore reserved words, so they are copied from the written block
        // before the whole-block comparison.
        for (std::size_t r = 0; r < kTeachRows; ++r)
            readShown.row(r, kRwReserved) = shown.row(r, kRwReserved);
        EXPECT_EQ(readShown, shown);
        // When the sensor's 70000 is refused, that word falls back to the default 500 while the
        // rest of the file is still accepted.
        EXPECT_EQ(readSensor.general[kPwPower], row.text == text ? 321 : 500);
        // Only the teach words are compared here, because in the refused case the sensor's general
        // words differ from what was written.
        EXPECT_TRUE(std::equal(std::begin(readSensor.teach), std::end(readSensor.teach),
                               std::begin(sensor.teach)));
    }
}

}  // namespace
