// The hardware initial file's text on a plain record: the DATA digits, the order of the
// sections, the read-back through the INI store, and a write that cannot take place.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "CalibFile.h"
#include "IniText.h"
#include "calib/HardwareFileText.h"

namespace {

class HardwareFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Words 0x00AB, 0xFFFF, 0x1000, 0x0000 repeating; factors and offsets all different.
    static HardwareFileRecord Record() {
        HardwareFileRecord r;
        const std::uint16_t pattern[4] = {0x00AB, 0xFFFF, 0x1000, 0x0000};
        for (std::size_t i = 0; i < kHardwareInfoWords; ++i)
            r.hardwareInfo[i] = pattern[i % 4];
        r.factors = {2048, 1024, 512};
        r.offsets = {38, 31, 44};
        r.parameters = DefaultParameterBlock();
        return r;
    }
};

TEST_F(HardwareFile, DataIsFourUpperCaseDigitsPerWord) {
    const std::string text = HardwareInfoText(Record().hardwareInfo);
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 20), "00ABFFFF1000000000AB");
    std::array<std::uint16_t, kHardwareInfoWords> zero{};
    EXPECT_EQ(HardwareInfoText(zero), std::string(1024, '0'));
}

// The whole text, written by hand: an empty firmware text stays an empty quoted value, the
// 1024 digits go out as twelve lines of 80 and one of 64.
TEST_F(HardwareFile, WholeTextInTheOrderOfTheFile) {
    const std::string path = Path("hw.ini");
    ASSERT_EQ(WriteHardwareFile(path, Record()), 0);

    const std::string data = RepeatedDigits("00ABFFFF10000000");
    std::string expected =
        "[GENERAL INFO]\r\n"
        "FILE TYPE: = \"Hardware Initial File\"\r\n"
        "SCOPE VERSION: = \"KOLVEX-Dodid V1.1\"\r\n"
        "FIRMWARE VERSION: = \"\"\r\n"
        "\r\n"
        "[HARDWARE INFO]\r\n" +
        DataLines(data) +
        "\r\n"
        "[CALIBRATION FACTOR]\r\n"
        "RED = 2048\r\n"
        "GREEN = 1024\r\n"
        "BLUE = 512\r\n"
        "\r\n"
        "[OFFSET]\r\n"
        "RED = 38\r\n"
        "GREEN = 31\r\n"
        "BLUE = 44\r\n"
        "\r\n" +
        DefaultParameterSectionsText();
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(HardwareFile, ReadsBackWithOneDataItemOf1024Digits) {
    const std::string path = Path("hw.ini");
    ASSERT_EQ(WriteHardwareFile(path, Record()), 0);
    IniText* ini = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(ini, path.c_str()), 0);
    char data[2048];
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "HARDWARE INFO", "DATA", data, sizeof data), 1);
    EXPECT_EQ(std::string(data), RepeatedDigits("00ABFFFF10000000"));
    char line[128];
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "HARDWARE INFO", "DATA Line0001", line, sizeof line), 0);
    std::int32_t blue = 0;
    EXPECT_EQ(Ini_GetInt(ini, "OFFSET", "BLUE", &blue), 1);
    EXPECT_EQ(blue, 44);
    Ini_Dispose(ini);
}

// Every temporary name the store may use is taken, so the write fails before the target is
// touched: the earlier file stays as it was.
TEST_F(HardwareFile, FailedWriteLeavesTheEarlierFile) {
    const std::string path = Path("hw.ini");
    WriteAll(path, "earlier file\r\n");
    TakeEveryTemporaryName(dir.path().toStdString());
    EXPECT_LT(WriteHardwareFile(path, Record()), 0);
    EXPECT_EQ(ReadAll(path), "earlier file\r\n");
}

}  // namespace
