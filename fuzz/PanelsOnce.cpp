/*
 * Builds one offscreen Qt application and every panel on the first call, aborting when LoadPanels
 * fails; later calls only clear the scripted popup record.
 */
#include "PanelsOnce.h"

#include <QApplication>
#include <cstdlib>

#include "Panels.h"
#include "Popups.h"
#include "WorkFolder.h"

namespace {

ScriptedPopups* g_popups = nullptr;

}  // namespace

void PanelsSetUp() {
    if (!g_popups) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, as QApplication keeps referring to argc and argv after construction.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        if (LoadPanels() != 0) std::abort();
        g_popups = new ScriptedPopups;
    }
    g_popups->clear();
}

QString WriteInputFile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    return QString::fromStdString(WriteWorkFile(name, bytes, size));
}
