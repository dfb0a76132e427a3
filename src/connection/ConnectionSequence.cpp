#include "ConnectionSequence.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Link.h"
#include "Request.h"
#include "RunState.h"

namespace {

void CopyText(char* target, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

int OpenLink() {
    if (g_linkSettings.protocol == kProtocolTcp) {
        ConnectTcpServer();
    } else {
        // A port opened anew ends whatever ran over it before.
        g_run.goRunning = 0;
        OpenComPort();
    }
    return g_link.openResult >= 0 ? 1 : -1;
}

int IdentifySensor() {
    std::string firmware;
    if (ReadFirmwareText(firmware) != 1) return -1;
    CopyText(g_link.messageText, sizeof g_link.messageText, firmware);
    CopyText(g_link.firmwareVersion, sizeof g_link.firmwareVersion, firmware);
    return 1;
}
