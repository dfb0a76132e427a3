#include "PanelsOnce.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Panels.h"
#include "Popups.h"

namespace {

ScriptedPopups* g_popups = nullptr;
std::string* g_folder = nullptr;

void RemoveWorkFolder() {
    QDir(QString::fromStdString(*g_folder)).removeRecursively();
}

}  // namespace

void PanelsSetUp() {
    if (!g_popups) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        if (LoadPanels() != 0) std::abort();
        g_popups = new ScriptedPopups;

        const char* base = std::getenv("TMPDIR");
        if (!base || !*base) base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/fuzz-panels-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        g_folder = new std::string(pattern);
        std::atexit(RemoveWorkFolder);
    }
    g_popups->clear();
}

QString WriteInputFile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    const std::string path = *g_folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return QString::fromStdString(path);
}
