// The process the crash-safety test kills. Two modes:
//
//   crashsafe_writer files <folder> <generation>
//     Builds the panels offscreen, fills them and the parameter block with the contents of
//     generation "A" or "B" (every row, text and path differs between the two), prints "ready"
//     and then saves, over and over until it is killed (printing "saved" after each round), the
//     panel settings file, a parameter file and a table-attributes file into folder, each through
//     the program's own writer. With "refs" in place of folder's generation it instead saves each
//     generation once under <folder>/A/ and <folder>/B/ and exits: the complete files the test
//     compares against.
//
//   crashsafe_writer record <path>
//     Appends record lines to path through the recorder's writer and prints the number of each
//     line once its append has returned, until it is killed.
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QString>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppState.h"
#include "Controls.h"
#include "DataFrame.h"
#include "HistoryCombo.h"
#include "IniText.h"
#include "Link.h"
#include "PanelSettings.h"
#include "Panels.h"
#include "ParameterBlock.h"
#include "ParameterFile.h"
#include "RecorderFile.h"
#include "TableAttributes.h"

namespace {

// Fills the panels and the block with generation g ('A' or 'B'). The row specifications take
// their full 99 characters and every teach value is set, so each file is as large as it gets.
void FillGeneration(char g, ParameterBlock& block) {
    const int shift = g == 'A' ? 0 : 1000;
    block = DefaultParameterBlock();
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t c = 0; c < kRowWords; ++c)
            block.row(r, c) = static_cast<std::uint16_t>((r * 8 + c + shift) % 4096);
    }
    for (int r = 0; r < kRowColourCount; ++r) {
        const QString text = QStringLiteral("%1 row %2 ")
                                 .arg(QChar(g))
                                 .arg(r)
                                 .leftJustified(kRowSpecificationMax, QChar(g));
        SetTableCellVal(g_ui.attr.table, r, 0, text);
    }
    SetCtrlVal(g_ui.conn.sensorId, QStringLiteral("SENSOR GENERATION %1").arg(QChar(g)));
    const QString folder = QStringLiteral("/generation-%1/").arg(QChar(g)).repeated(8);
    g_parameterFilePath = folder + QStringLiteral("Parameter.ini");
    g_recordFilePath = folder + QStringLiteral("RecordFile.dat");
    g_tableAttributesPath = folder + QStringLiteral("TableAttributes.ini");
    g_ui.conn.ipAddress->clear();
    for (int i = 0; i < 10; ++i)
        Combo_InsertItem(g_ui.conn.ipAddress, -1, QStringLiteral("10.%1.0.%2").arg(shift).arg(i));
}

bool SaveIni(IniText* ini, const QString& path) {
    const bool ok = Ini_WriteToFile(ini, QFile::encodeName(path).constData()) >= 0;
    Ini_Dispose(ini);
    return ok;
}

bool SaveAll(const QString& folder, const ParameterBlock& block) {
    g_app.panelSettingsPath = folder + QStringLiteral("/PanelSettings.cfg");
    LinkSettings settings;
    SavePanelSettings(settings);

    IniText* parameters = Ini_New(0);
    PutParameterFileInfo(parameters);
    PutParameterSections(parameters, block);
    if (!SaveIni(parameters, folder + QStringLiteral("/Parameter.ini"))) return false;

    IniText* attributes = Ini_New(0);
    PutFileHeader(attributes, kTableAttrFileType, kProgramVersion);
    WriteTableAttributeSections(attributes);
    return SaveIni(attributes, folder + QStringLiteral("/TableAttributes.ini"));
}

int RunFiles(int argc, char** argv, const QString& folder, const char* generation) {
    QApplication app(argc, argv);
    if (LoadPanels() != 0) return 2;
    ParameterBlock block;
    if (std::strcmp(generation, "refs") == 0) {
        for (char g : {'A', 'B'}) {
            const QString into = folder + QLatin1Char('/') + QChar(g);
            QDir().mkpath(into);
            FillGeneration(g, block);
            if (!SaveAll(into, block)) return 3;
        }
        return 0;
    }
    FillGeneration(generation[0], block);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        if (!SaveAll(folder, block)) return 3;
        std::printf("saved\n");
        std::fflush(stdout);
    }
}

int RunRecord(const QString& path) {
    RecordSession session;
    session.path = path;
    DataFrame frame{};
    for (std::uint32_t n = 1;; ++n) {
        for (std::size_t w = 0; w < kDataFrameWords; ++w)
            frame.words[w] = static_cast<std::uint16_t>(n + w);
        if (!AppendRecordLine(session, frame)) return 3;
        std::printf("%u\n", n);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "files") == 0)
        return RunFiles(argc, argv, QString::fromLocal8Bit(argv[2]), argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "record") == 0)
        return RunRecord(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: crashsafe_writer files FOLDER A|B|refs | record PATH\n");
    return 1;
}
