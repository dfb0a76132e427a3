/*
 * Creates one work folder per process on first use, under TMPDIR or else a writable /dev/shm or
 * /tmp, and removes its files and itself at exit; WriteWorkFile aborts on any open, write or close
 * failure.
 */
#include "WorkFolder.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// On the heap, so that it outlives static destruction for the exit-time clean-up.
const std::string* g_folder = nullptr;

void RemoveWorkFolder() {
    if (DIR* dir = ::opendir(g_folder->c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((*g_folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(g_folder->c_str());
}

}  // namespace

const std::string& WorkFolder() {
    if (!g_folder) {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        if (!base || !*base) base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created path.
        if (!::mkdtemp(pattern.data())) std::abort();
        g_folder = new std::string(pattern);
        std::atexit(RemoveWorkFolder);
    }
    return *g_folder;
}

std::string WriteWorkFile(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::string path = WorkFolder() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    // With size 0 bytes is never read, and an empty file is still created.
    if (size > 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
    return path;
}
