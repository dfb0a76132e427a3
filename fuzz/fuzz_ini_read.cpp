// Feeds arbitrary bytes to the INI reader as a file, looks a few keys up, writes the document
// back and disposes it, as the program's load and save paths do.
#include <cstdint>
#include <cstdio>
#include <string>

#include "IniText.h"
#include "WorkFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string output = WorkFolder() + "/output.ini";
    const std::string input = WriteWorkFile("input.ini", data, size);

    IniText* ini = Ini_New(0);
    if (!ini) return 0;
    Ini_ReadFromFile(ini, input.c_str());

    std::int32_t number = 0;
    char text[300];
    Ini_GetInt(ini, "PARAMETER", "POWER", &number);
    Ini_GetInt(ini, "a", "b", &number);
    Ini_GetStringIntoBuffer(ini, "PARAMETER", "FILE TYPE:", text, sizeof text);
    Ini_GetStringIntoBuffer(ini, "a", "b", text, sizeof text);
    Ini_GetStringIntoBuffer(ini, "a", "b", text, 1);
    Ini_PutInt(ini, "a", "b", number);
    Ini_PutString(ini, "PARAMETER", "FILE TYPE:", text);

    Ini_WriteToFile(ini, output.c_str());
    Ini_Dispose(ini);
    return 0;
}
