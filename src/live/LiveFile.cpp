/*
 * Turns a live frame into one line of JSON text. UtcTimeText writes a millisecond time as UTC
 * text, JsonString quotes and escapes any text, and LiveValuesJson puts a time text first and the
 * frame's display values after it in a single object.
 */
#include "LiveFile.h"

#include <chrono>
#include <cstdio>

std::string UtcTimeText(std::int64_t msSinceEpoch) {
    using namespace std::chrono;
    // floor<days> keeps the time of day non-negative before 1970: 0 gives
    // 1970-01-01T00:00:00.000Z, and -1 gives 1969-12-31T23:59:59.999Z.
    const sys_time<milliseconds> moment{milliseconds{msSinceEpoch}};
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{moment - day};
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int{date.year()},
        unsigned{date.month()}, unsigned{date.day()}, static_cast<int>(clock.hours().count()),
        static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
        static_cast<int>(clock.subseconds().count()));
    return text;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (c == '\n') {
            json += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            json += escaped;
        } else {
            json += c;
        }
    }
    json += '"';
    return json;
}

std::string LiveValuesJson(const DataFrame& frame, std::string_view time) {
    const std::uint16_t* w = frame.words;
    char numbers[200];
    // Opens with a comma and closes the object, so appending it to the time member completes it;
    // deltaC alone is signed because it can be -1.
    std::snprintf(numbers, sizeof numbers,
                  ",\"red\":%u,\"green\":%u,\"blue\":%u,\"x\":%u,\"y\":%u,\"int\":%u,\"deltaC\":%d,"
                  "\"color\":%u,\"group\":%u,\"trigger\":%u,\"temp\":%u}",
                  unsigned{w[kDwRed]}, unsigned{w[kDwGreen]}, unsigned{w[kDwBlue]},
                  unsigned{w[kDwXs]}, unsigned{w[kDwYi]}, unsigned{w[kDwIntM]}, int{frame.deltaC()},
                  unsigned{w[kDwColor]}, unsigned{w[kDwGroup]}, unsigned{w[kDwTrigger]},
                  unsigned{w[kDwTemp]});
    return "{\"time\":" + JsonString(time) + numbers;
}
