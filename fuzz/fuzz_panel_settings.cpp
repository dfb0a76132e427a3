// Feeds arbitrary bytes as the panel settings file to both of its readers at start-up: the
// window, identification, paths, IP history and colours, then the communication settings.
#include <cstdint>

#include "AppState.h"
#include "Link.h"
#include "PanelSettings.h"
#include "PanelsOnce.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PanelsSetUp();
    g_app.panelSettingsPath = WriteInputFile("PanelSettings.cfg", data, size);
    LoadPanelSettings();
    LinkSettings settings;
    LoadCommunicationSettings(settings);
    return 0;
}
