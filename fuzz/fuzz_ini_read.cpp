// Feeds arbitrary bytes to the INI reader as a file, looks a few keys up, writes the document
// back and disposes it, as the program's load and save paths do.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "IniText.h"

namespace {

// One private folder per process for the input file, the written copy and its temporary file.
// Kept on the heap so that it outlives static destruction for the exit-time clean-up.
const std::string* g_folder = nullptr;

void RemoveWorkFolder() {
    ::unlink((*g_folder + "/input.ini").c_str());
    ::unlink((*g_folder + "/output.ini").c_str());
    ::rmdir(g_folder->c_str());
}

const std::string& WorkFolder() {
    if (!g_folder) {
        // Every run syncs its written file to disk: prefer a memory file system for speed.
        const char* base = std::getenv("TMPDIR");
        if (!base || !*base) base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/fuzz-ini-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        g_folder = new std::string(pattern);
        std::atexit(RemoveWorkFolder);
    }
    return *g_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = WorkFolder() + "/input.ini";
    static const std::string output = WorkFolder() + "/output.ini";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (!file) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();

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
