#pragma once
// The live values as text for other systems: one data frame as a JSON object with the moment
// it was read, for `kolvex-cli watch` (a line on standard output or an MQTT payload).

#include <cstdint>
#include <string>
#include <string_view>

#include "DataFrame.h"

// The moment msSinceEpoch (milliseconds since 1970-01-01 00:00 UTC) as ISO 8601 in UTC with
// milliseconds: "2026-12-13T09:30:01.123Z".
std::string UtcTimeText(std::int64_t msSinceEpoch);

// text as a JSON string, quotes included. '"', '\' and control characters are escaped; bytes
// from 0x80 up are taken as Latin-1 and written as \u00XX, so any bytes a sensor sends make
// valid JSON.
std::string JsonString(std::string_view text);

// {"time":...,"red":...,"green":...,"blue":...,"x":...,"y":...,"int":...,"deltaC":...,
// "color":...,"group":...,"trigger":...,"temp":...}: words 0..10 of the frame in their wire
// order, keys in that order, no spaces. x, y, int hold s, i, M in the s/i/M calculation modes;
// deltaC is signed (no hit: -1), the others unsigned.
std::string LiveValuesJson(const DataFrame& frame, std::string_view time);
