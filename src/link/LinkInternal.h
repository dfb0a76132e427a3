#pragma once
// What the link's transactions and its transports share inside the link; not for its users.

#include <cstdint>

#include "Link.h"
#include "LinkBackend.h"

// The serial and the TCP transport (one each, for the whole run), and the one the protocol
// setting names.
LinkBackend& SerialTransport();
LinkBackend& TcpTransport();
LinkBackend& TransportOf(std::int16_t protocol);

// Moves what the transport in use has received into the receive area behind the bytes already
// there, as far as the area's 2048 bytes reach.
void PullReceivedBytes();

// The operator waits for the sensor (see SetLinkBusySink): shown once, ended once.
void ShowLinkBusy();
void EndLinkBusy();
