// The parameter file's text and its tolerant reading, on documents and blocks only.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "IniText.h"
#include "ParameterFile.h"
#include "support/TextFiles.h"

namespace {

// Owns one INI document for a test.
struct Doc {
    IniText* ini = Ini_New(0);
    ~Doc() { Ini_Dispose(ini); }
};

// A block in which every word differs from its default and from its neighbours.
ParameterBlock DistinctBlock() {
    ParameterBlock block;
    for (std::size_t i = 0; i < kGeneralWords; ++i) {
        block.general[i] = static_cast<std::uint16_t>(1000 + i);
    }
    for (std::size_t i = 0; i < kTeachWords; ++i) {
        block.teach[i] = static_cast<std::uint16_t>(20000 + 7 * i);
    }
    return block;
}

class ParameterFileText : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
};

TEST_F(ParameterFileText, DefaultBlockWritesTheExactFileText) {
    std::string expected =
        "[GENERAL INFO]\r\n"
        "FILE TYPE: = \"Parameter File\"\r\n"
        "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n"
        "\r\n" +
        DefaultParameterSectionsText();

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
    ParameterBlock read = DefaultParameterBlock();
    for (std::size_t r = 0; r < kTeachRows; ++r)
        read.row(r, kRwReserved) = 5;
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);

    EXPECT_EQ(report.missingParameters, "");
    EXPECT_EQ(report.missingTeachVectors, "");
    ParameterBlock expected = written;
    for (std::size_t r = 0; r < kTeachRows; ++r)
        expected.row(r, kRwReserved) = 5;
    EXPECT_EQ(read, expected);
}

// One general key removed or spoiled at a time: the word takes its default and the key its
// listing text.
struct MissingKeyCase {
    const char* line;  // the line of the written file to replace
    const char* replacement;
    std::size_t word;
    std::uint16_t expectedValue;
    const char* listing;
};

void PrintTo(const MissingKeyCase& c, std::ostream* os) {
    *os << "word " << c.word;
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
    const std::size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos) << c.line;
    text.replace(at, std::string(c.line).size(), c.replacement);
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

INSTANTIATE_TEST_SUITE_P(
    Keys, ParameterFileMissingKey,
    ::testing::Values(
        MissingKeyCase{"POWER = 1000\r\n", "", kPwPower, 500, "POWER\n"},
        MissingKeyCase{"POWER MODE = 1001\r\n", "POWER MODE = 1x\r\n", kPwPowerMode, 0,
                       "POWER MODE\n"},
        MissingKeyCase{"EVALUATION MODE = 1003\r\n", "", kPwEvalMode, 1, "EVALUATION MODE\n"},
        MissingKeyCase{"HOLD FAIL = 1004\r\n", "HOLD FAIL = \r\n", kPwHoldFail, 10, "HOLD FAIL\n"},
        MissingKeyCase{"MAX VEC NO = 1006\r\n", "MAX VEC NO = 2.5\r\n", kPwMaxVecNo, 1,
                       "MAX VEC NO\n"},
        MissingKeyCase{"EXTERN TEACH = 1009\r\n", "", kPwExteach, 0, "EXTEACH\n"},
        MissingKeyCase{"DYNWIN LO = 1011\r\n", "", kPwDynWinLo, 3200, "DYNWIN LO\n"},
        MissingKeyCase{"DYNWIN HI = 1012\r\n", "DYNWIN HI = high\r\n", kPwDynWinHi, 3300,
                       "DYNWIN HI\n"},
        MissingKeyCase{"GAIN = 1015\r\n", "", kPwGain, 5, "GAIN\n"},
        MissingKeyCase{"INTEGRAL = 1016\r\n", "", kPwIntegral, 1, "INTEGRAL\n"},
        // Values outside 0..65535 keep their low 16 bits.
        MissingKeyCase{"INTLIM = 1005\r\n", "INTLIM = -1\r\n", kPwIntlim, 65535, ""},
        MissingKeyCase{"AVERAGE = 1002\r\n", "AVERAGE = 65537\r\n", kPwAverage, 1, ""}),
    [](const ::testing::TestParamInfo<MissingKeyCase>& info) {
        return "word" + std::to_string(info.param.word);
    });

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
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.erase(at, line.size());
    }
    WriteAll(Path("p.ini"), text);

    ParameterBlock read = written;
    read.row(3, 2) = read.row(3, kRwGroup) = read.row(40, kRwHold) = 4444;
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);
    EXPECT_EQ(report.missingTeachVectors, "TEACH VECTOR 3\nTEACH VECTOR 40\n");
    ParameterBlock expected = written;
    expected.row(3, 2) = 1;
    expected.row(3, kRwGroup) = 0;
    expected.row(40, kRwHold) = 10;
    EXPECT_EQ(read, expected);
}

TEST_F(ParameterFileText, FileWithoutTeachSectionsDefaultsAndListsAll64) {
    WriteAll(Path("p.ini"), "[PARAMETER]\r\nPOWER = 7\r\n");
    ParameterBlock read = DistinctBlock();
    Doc doc;
    ASSERT_EQ(Ini_ReadFromFile(doc.ini, Path("p.ini").c_str()), 0);
    const ParameterReadReport report = ReadParameterSections(doc.ini, read);

    std::string vectors;
    for (int r = 0; r < 64; ++r)
        vectors += "TEACH VECTOR " + std::to_string(r) + "\n";
    EXPECT_EQ(report.missingTeachVectors, vectors);
    EXPECT_EQ(report.missingParameters,
              "POWER MODE\nAVERAGE\nEVALUATION MODE\nHOLD FAIL\nINTLIM\nMAX VEC NO\n"
              "DIGITAL OUTMODE\nTRIGGER\nEXTEACH\nCALCULATION MODE\nDYNWIN LO\nDYNWIN HI\n"
              "COLOR GROUP\nLED MODE\nGAIN\nINTEGRAL\n");
    EXPECT_EQ(read.general[kPwPower], 7);
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t c = 0; c < 5; ++c)
            EXPECT_EQ(read.row(r, c), 1);
        EXPECT_EQ(read.row(r, kRwGroup), 0);
        EXPECT_EQ(read.row(r, kRwHold), 10);
        EXPECT_EQ(read.row(r, kRwReserved), DistinctBlock().row(r, kRwReserved));
    }
}

// What the SEND button names while the controls differ from the sensor's block.
TEST(BlockDifferenceTest, NamesTheWordsInFileOrderAndTheRowsAsRuns) {
    const ParameterBlock sensor = DefaultParameterBlock();
    ParameterBlock shown = sensor;
    EXPECT_FALSE(CompareParameterBlocks(shown, sensor).Any());
    EXPECT_EQ(DescribeDifference(CompareParameterBlocks(shown, sensor)), "");

    shown.general[kPwIntegral] = 9;  // last in the file
    shown.general[kPwHoldFail] = 3;  // word 4, fifth in the file
    shown.general[kPwPower] = 1;
    for (int r : {0, 1, 2, 7, 63})
        shown.row(static_cast<std::size_t>(r), kRwHold) = 1;
    shown.row(40, kRwReserved) = 0x1234;  // never shown: no difference
    EXPECT_EQ(DescribeDifference(CompareParameterBlocks(shown, sensor)),
              "parameters: POWER, HOLD FAIL, INTEGRAL\nteach rows: 0-2, 7, 63");
}

}  // namespace
