#include "IniFileHeader.h"

#include <cstring>

namespace {

// The item as a C string of at most 1023 characters; empty when missing.
bool ItemIs(IniText* ini, const char* key, const char* expected) {
    char buffer[1024] = "";
    Ini_GetStringIntoBuffer(ini, kFileInfoSection, key, buffer, sizeof buffer);
    return std::strcmp(buffer, expected) == 0;
}

}  // namespace

void PutFileHeader(IniText* ini, const char* fileType, const char* version) {
    Ini_PutString(ini, kFileInfoSection, kFileTypeKey, fileType);
    Ini_PutString(ini, kFileInfoSection, kFileVersionKey, version);
}

FileHeaderCheck CheckFileHeader(IniText* ini, const char* fileType, const char* version) {
    return {ItemIs(ini, kFileTypeKey, fileType), ItemIs(ini, kFileVersionKey, version)};
}
