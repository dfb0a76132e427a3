/*
 * Opens the link its settings name, then identifies the sensor by its firmware text and keeps that
 * text in the link state.
 */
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

int OpenLink(Link& link) {
    if (link.settings.protocol == kProtocolTcp) {
        ConnectTcpServer(link);
    } else {
        // A port opened anew ends whatever ran over it before.
        g_run.goRunning = 0;
        OpenComPort(link);
    }
    // Success is read from the sign of the open result set by whichever open ran.
    return link.state.openResult >= 0 ? 1 : -1;
}

int IdentifySensor(Link& link) {
    std::string firmware;
    if (ReadFirmwareText(link, firmware) != 1) return -1;
    // Both buffers get the same text, each cut to its own size.
    CopyText(link.state.messageText, sizeof LinkState::messageText, firmware);
    CopyText(link.state.firmwareVersion, sizeof link.state.firmwareVersion, firmware);
    return 1;
}
