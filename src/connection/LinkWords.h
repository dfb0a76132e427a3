#pragma once
// Link failures in plain words for front ends that print rather than show the connection log:
// what was tried ("127.0.0.1:10001", "/dev/ttyUSB0 at 115200") and what went wrong
// ("connection refused", "no reply in time"). The log's own texts are not changed.

#include <string>

#include "Link.h"

// The sensor the settings name: "HOST:PORT" for TCP, "DEVICE at BAUD" for a serial line.
std::string LinkTargetText(const LinkSettings& settings);

// Why opening the link failed, from its negative open result.
std::string OpenFailureWords(const Link& link);

// What a reported link message means, in words; empty for a message that is no failure (the
// sensor's plausibility counts).
std::string ReportedFailureWords(const char* message);
