#include <cstdio>
#include <cstring>

#include "Application.h"

namespace {

// Answered before any window or display is needed, so that scripts and packaging tools can
// ask a machine with no desktop.
constexpr const char* kHelp =
    "usage: kolvex-dodid [--home DIR] [--tcp HOST:PORT | --serial DEVICE] [--baud 0..4]\n"
    "       kolvex-dodid --help | --version\n"
    "\n"
    "The configuration and monitoring program for the KOLVEX colour sensor: connects over\n"
    "RS-232 or TCP, reads and writes the parameter set (RAM, EEPROM, parameter file), shows\n"
    "the live colour values and graphs, teaches colours, records data frames, runs scope\n"
    "scans and calibrates the sensor. It needs a desktop (or a virtual display).\n"
    "\n"
    "  --home DIR        the folder for the program's files (panel settings, parameter\n"
    "                    and record files); also the environment variable KOLVEX_HOME\n"
    "  --tcp HOST:PORT   the sensor's TCP address for this run\n"
    "  --serial DEVICE   the sensor's serial device for this run (COM n: /dev/ttyS(n-1))\n"
    "  --baud 0..4       the serial line rate for this run: 0 = 9600, 1 = 19200,\n"
    "                    2 = 38400, 3 = 57600, 4 = 115200\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kolvex-dodid (KOLVEX-Dodid) %s\n", KOLVEX_VERSION);
            return 0;
        }
    }
    return RunProgram(argc, argv) == 0 ? 0 : 1;
}
