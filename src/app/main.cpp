#include <cstdio>
#include <cstring>

#include "Application.h"

// --version is answered before anything else; --help by the program, which names the folder
// its files go to. Neither needs a display.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kolvex-dodid (KOLVEX-Dodid) %s\n", KOLVEX_VERSION);
            return 0;
        }
    }
    return RunProgram(argc, argv) == 0 ? 0 : 1;
}
