// kolvex-cli: the sensor from scripts. The same link, transfer and file code as the window,
// on a QCoreApplication with no widgets.

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CliCommon.h"
#include "Link.h"

const char* const kProgramHelp =
    "usage: kolvex-cli (--tcp HOST:PORT | --serial DEVICE [--baud 0..4]) COMMAND [options]\n"
    "       kolvex-cli [COMMAND] --help\n"
    "       kolvex-cli --version\n"
    "\n"
    "commands:\n"
    "  info     the sensor's firmware version text\n"
    "  get      read one parameter set into a parameter file\n"
    "  send     write a parameter file's set to the sensor\n"
    "  diff     compare two parameter sets (files or sensor memories)\n"
    "  record   record data frames, timed or on trigger events, to a record file\n"
    "  hwfile   write the hardware initial file for service\n"
    "  scan     one scope scan as CSV\n"
    "  watch    data frames as JSON to standard output or MQTT brokers (or Sparkplug B),\n"
    "           until stopped\n"
    "  check    list the teach rows whose tolerance regions overlap\n"
    "  replay   classify a record file again against another parameter set\n"
    "  history  the frames kept in the history: sessions, export of a range\n"
    "  stats    spread, capability, X-bar/R charts per teach row of a record file\n"
    "\n"
    "--baud picks the serial line rate: 0 = 9600, 1 = 19200, 2 = 38400, 3 = 57600,\n"
    "4 = 115200 (the default).\n"
    "watch serves several sensors: --tcp and --serial repeated, or --config FILE\n"
    "naming them, one a line, NAME = tcp HOST:PORT or NAME = serial DEVICE [BAUD]\n"
    "(see kolvex-cli watch --help); --baud applies to every serial one.\n"
    "\n"
    "exit status (each command's --help names its own):\n"
    "  0  success; diff: the sets are equal; check: no rows overlap\n"
    "  1  link or sensor failure (scan: also stopped or out of time);\n"
    "     diff: the sets differ; check: rows overlap\n"
    "  2  usage error, an option value the window's control cannot hold among them\n"
    "     (record --interval below 0.25, a scan setting out of its range)\n"
    "  3  a file rejected (parameter file: another type or program version without\n"
    "     --force, or items missing or out of range without --accept-defaults), or one\n"
    "     that cannot be read or written\n"
    "  4  get, send: the sensor reset values that failed its plausibility check\n"
    "  5  diff, check: link or sensor failure\n";

namespace {

// One row of the dispatch table: main looks up the command word by name, prints help when --help
// or -h appears among the command's arguments, checks needsLink, then returns whatever run returns
// as the process exit status.
struct CommandEntry {
    const char* name;
    // Receives the whole parsed command line, including the link fields copied from the first
    // sensor; its return value goes unchanged to the shell.
    int (*run)(const CliCommandLine&);
    // When true, main stops with a usage error before run is called if no sensor came from --tcp,
    // --serial or --config.
    bool needsLink;  // false: the link options are optional (diff of two files)
    // Text printed for COMMAND --help; the watch and history rows take theirs from the named
    // constants kWatchHelp and kHistoryHelp.
    const char* help;
};

// Searched front to back by FindCommand. Each name appears once, so the order of rows changes
// nothing but the search length.
const CommandEntry kCommands[] = {
    {"info", &RunInfo, true,
     "usage: kolvex-cli LINK info\n"
     "Reads the sensor's firmware version text (command 7) and prints it.\n"
     "Exit status: 0 printed, 1 link or sensor failure, 2 usage error.\n"},
    {"get", &RunGet, true,
     "usage: kolvex-cli LINK get [--memory ram|eeprom] [--set 0|1] [-o FILE]\n"
     "Reads one parameter set (default: ram, set 0) and writes it as a parameter file,\n"
     "to FILE or to standard output. FILE is replaced whole or not at all.\n"
     "The EEPROM can only be read through the sensor's RAM: --memory eeprom first reads\n"
     "the RAM (both sets and the calibration values), loads the EEPROM, reads the set,\n"
     "then writes back what the load changed and reads it again, so the sensor is left\n"
     "as it was. If that fails: exit 1, and the RAM may hold the EEPROM's values.\n"
     "Exit status: 0 written, 1 link or sensor failure (no FILE written), 2 usage\n"
     "error, 3 FILE cannot be written, 4 written, but the EEPROM load reset values that\n"
     "failed the sensor's plausibility check.\n"},
    {"send", &RunSend, true,
     "usage: kolvex-cli LINK send FILE [--memory ram|eeprom] [--set 0|1] [--force]\n"
     "                                 [--accept-defaults]\n"
     "Writes the parameter set of FILE to the sensor's RAM (default) or, after that, to\n"
     "its EEPROM. A file of another type or program version is refused (exit 3) unless\n"
     "--force is given. Items missing or out of range are listed on standard error and\n"
     "the file is refused (exit 3, nothing sent) unless --accept-defaults is given,\n"
     "which sends them at their defaults, as the window's load and SEND do. The reserved\n"
     "word of each teach row keeps the value the sensor holds. Prints the number of\n"
     "values the sensor reset for each of the three parts it took (exit 4 when any).\n"
     "A send that fails part-way prints only the parts sent and names on standard\n"
     "error the part that failed and what was not sent.\n"
     "Exit status: 0 sent, 1 link or sensor failure, 2 usage error, 3 FILE rejected\n"
     "(nothing sent), 4 sent, but the sensor reset values that failed its plausibility\n"
     "check.\n"},
    {"diff", &RunDiff, false,
     "usage: kolvex-cli [LINK] diff [--force] [--accept-defaults] A B\n"
     "A and B are parameter files or ram:0, ram:1, eeprom:0, eeprom:1 (LINK needed then).\n"
     "Prints one line per differing general item and teach row cell with both values,\n"
     "A's first. An eeprom side is read as get --memory eeprom reads it: the sensor's\n"
     "RAM is left as it was. A file of another type or program version is refused\n"
     "unless --force is given; one with items missing or out of range (listed on\n"
     "standard error) unless --accept-defaults is given, which compares them at their\n"
     "defaults, as the window's load shows them.\n"
     "Exit status: 0 equal, 1 different, 2 usage error, 3 a file rejected, 5 link or\n"
     "sensor failure.\n"},
    {"record", &RunRecord, true,
     "usage: kolvex-cli LINK record --count N --interval S [-o FILE] [--id TEXT]\n"
     "                              [--history]\n"
     "       kolvex-cli LINK record --triggered --count N [-o FILE] [--id TEXT] [--history]\n"
     "Records N data frames in the record file format, to FILE (replaced) or to standard\n"
     "output: one every S seconds (at least 0.25: a shorter S is a usage error), or one\n"
     "per trigger event the sensor sends. --id sets the PANEL ID line. Ctrl+C ends the\n"
     "recording cleanly: the triggered output is switched off again and every line\n"
     "written stays in the file. --history also keeps every frame in the history\n"
     "(see kolvex-cli history --help).\n"
     "Progress goes to standard error when it is a terminal.\n"
     "Exit status: 0 recorded (also when Ctrl+C ended it), 1 link or sensor failure\n"
     "(the lines recorded stay), 2 usage error (an interval below 0.25 among them),\n"
     "3 FILE cannot be written.\n"},
    {"hwfile", &RunHwfile, true,
     "usage: kolvex-cli LINK hwfile -o FILE [--set 0|1]\n"
     "Writes the hardware initial file: firmware version, hardware information,\n"
     "calibration factors and offsets, and the parameter set (default 0) from RAM.\n"
     "Exit status: 0 written, 1 link or sensor failure (no FILE written), 2 usage\n"
     "error, 3 FILE cannot be written.\n"},
    {"scan", &RunScan, true,
     "usage: kolvex-cli LINK scan [--trigger-mode M] [--pre-trigger P] [--level L]\n"
     "                            [--rate R] [--signal S] [--timeout SEC] [-o FILE]\n"
     "One scope scan of 128 samples as CSV (to FILE or standard output): sample, the\n"
     "three traces, the two digital lines and, when the cycle time is known, the time\n"
     "of each sample in ms. The settings take what the scope page's controls take, with\n"
     "the same defaults; a value outside is a usage error (exit 2, nothing sent):\n"
     "M TRIGGER MODE 0 SINGLE SHOT (default), 1 RISING EDGE, 2 FALLING EDGE,\n"
     "3 INTERNAL C-No.0, 4 EXTERNAL IN0; P PRE TRIGGER 0..128 (default 0);\n"
     "L TRIGGER LEVEL 0..4095 (default 2000); R SCAN RATE 1..65535, every R-th scan\n"
     "(default 1); S RECORD SIGNAL 0 RGB (default), 1 coordinates.\n"
     "Ctrl+C while waiting for the trigger breaks the scan (exit 1, nothing written).\n"
     "--timeout SEC breaks it when the traces have not come SEC seconds after the\n"
     "start (exit 1, nothing written); 0 waits without limit. Default: SINGLE SHOT\n"
     "waits for its 128 samples (R times the sensor's cycle time each) and half as\n"
     "long again, plus 5 s; the other modes wait for their trigger without limit.\n"
     "Exit status: 0 written, 1 link or sensor failure, stopped or out of time,\n"
     "2 usage error, 3 FILE cannot be written.\n"},
    {"watch", &RunWatch, true, kWatchHelp},
    {"check", &RunCheck, false,
     "usage: kolvex-cli [LINK] check [--force] [--accept-defaults] FILE|ram:N|eeprom:N\n"
     "Lists the pairs of evaluated teach rows whose tolerance regions overlap (circle\n"
     "and intensity band in the 2D calculation modes, sphere in the 3D modes), one line\n"
     "per pair: the two row numbers, lower first, the depth (how far the circles or\n"
     "spheres reach into each other), in 2D the depth of the intensity bands, and the\n"
     "groups of the two rows:\n"
     "  3 7 depth 12 intensity 30 groups 0 1\n"
     "Rows that only touch overlap with depth 0. Rows from MAX VEC NO on are not\n"
     "evaluated; MIN DIST and the threshold modes have no regions. A FILE is read as\n"
     "the window loads it, with the values the mode rules force (one of another type\n"
     "or program version only with --force, one with items missing or out of range only\n"
     "with --accept-defaults); an eeprom side leaves the sensor's RAM as it was.\n"
     "Exit status: 0 no rows overlap, 1 rows overlap, 2 usage error, 3 FILE rejected,\n"
     "5 link or sensor failure.\n"},
    {"replay", &RunReplay, false,
     "usage: kolvex-cli [LINK] replay RECORD (--params FILE | --from ram:N|eeprom:N)\n"
     "                                [-o OUT] [--force] [--accept-defaults]\n"
     "Classifies every data line of the record file RECORD again against the parameter\n"
     "set, from the line's X s, Y i and INT M (RED, GREEN, BLUE in the threshold modes),\n"
     "and writes the file again, byte for byte, with COLOR, GROUP and delta C replaced:\n"
     "to OUT (replaced whole or not at all) or to standard output. Other lines are\n"
     "copied; a line that is not a data line is named on standard error and copied.\n"
     "Prints 'N lines, M changed' and the lines per row before and after on standard\n"
     "error. The trigger modes' hold of a colour after IN0 falls is not replayed.\n"
     "A parameter FILE of another type or program version is read only with --force,\n"
     "one with items missing or out of range only with --accept-defaults.\n"
     "Exit status: 0 written, 1 link or sensor failure, 2 usage error, 3 RECORD is not\n"
     "a record file, FILE rejected, or OUT cannot be written.\n"},
    {"history", &RunHistory, false, kHistoryHelp},
    {"stats", &RunStats, false,
     "usage: kolvex-cli [LINK] stats RECORD (--params FILE | --from ram:N|eeprom:N)\n"
     "       kolvex-cli [LINK] stats --history --from TIME --to TIME [--sensor S]\n"
     "             [--store DIR] (--params FILE | --from ram:N|eeprom:N)\n"
     "                               [--format table|csv|json] [--subgroup N]\n"
     "                               [--baseline K|FIRST-LAST] [--capability C]\n"
     "                               [--force] [--accept-defaults]\n"
     "Classifies every data line of the record file RECORD against the parameter set,\n"
     "as replay does, and gives for each evaluated teach row, over the lines it takes,\n"
     "in the row's own coordinates (X Y INT or s i M): the count, the mean and standard\n"
     "deviation per axis, the covariance ellipse in the colour plane (its semi-axes are\n"
     "standard deviations, its angle in degrees from the first axis), the distance of\n"
     "the mean inside the circle (3D: sphere) and, in 2D, inside the intensity band, and\n"
     "the capability: that margin over three standard deviations, per axis and for the\n"
     "circle (along the line from its centre through the mean). Lines in groups of N\n"
     "(2..10, default 5) per row make the X-bar and R charts; their limits come from\n"
     "the first K groups (default 20) or groups FIRST to LAST, counted from 1. Then the\n"
     "run rules, each named with the group it fires on: a point beyond the limits,\n"
     "8 in a row on one side of the centre line, 6 rising or falling. A row's capability\n"
     "alarm is raised below C (default 1.33, judged from 30 lines on) and cleared at\n"
     "C + 0.1; its run-rule alarm is cleared after 8 groups without a rule firing.\n"
     "A figure that cannot be had is '-' (null in JSON); a spread of 0 gives 'inf'.\n"
     "MIN DIST bounds a row by its intensity band only; the threshold modes have no\n"
     "rows. Lines that are not data lines are counted on standard error and left out.\n"
     "--history takes the frames the history kept from TIME to TIME (both included; the\n"
     "times as history export takes them) in place of RECORD, each frame classified as\n"
     "its record line would be; one sensor's frames: name it with --sensor when the\n"
     "range holds several.\n"
     "A parameter FILE of another type or program version is read only with --force,\n"
     "one with items missing or out of range only with --accept-defaults.\n"
     "Exit status: 0 written, 1 link or sensor failure, 2 usage error, 3 RECORD is not\n"
     "a record file or cannot be read, the history cannot be opened or read, or FILE\n"
     "rejected.\n"},
};

// Linear search with exact, case-sensitive comparison, so "Info" or "inf" is not found. The
// pointer returned points into the static table and stays valid for the whole run; an unknown name
// gives nullptr.
const CommandEntry* FindCommand(const std::string& name) {
    for (const CommandEntry& entry : kCommands) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// Help is printed to standard output the moment the caller returns Usage, so a caller can write
// return Usage(...) and get the usage exit status with the message already on standard error.
// Usage itself writes the message through CliError, then a one-line hint pointing at --help, then
// returns kExitUsage.
int Usage(const std::string& text) {
    CliError(text);
    std::fprintf(stderr, "Try 'kolvex-cli --help'.\n");
    return kExitUsage;
}

}  // namespace

// Outside the anonymous namespace so other files can fetch a command's help text. Returns nullptr
// for a name not in kCommands.
const char* CommandHelp(const std::string& command) {
    const CommandEntry* entry = FindCommand(command);
    return entry ? entry->help : nullptr;
}

// Parsing runs in two phases. Global options are read up to the first argument that does not start
// with '-', which becomes the command word, and everything after it is handed to the command
// untouched. Then the link fields are filled from the first sensor, --baud is spread over the
// sensors, the combinations are checked, and the command runs.
int main(int argc, char** argv) {
    // Built before any parsing and alive until entry->run returns, since run is called from inside
    // this scope.
    QCoreApplication app(argc, argv);
    // Skips argv[0]. With no arguments at all, args is empty and the result is "no command given".
    std::vector<std::string> args(argv + 1, argv + argc);
    CliCommandLine line;
    // Declared outside the loop because its final value is used afterwards. On break it indexes
    // the command word; if every argument was an option, it equals args.size().
    std::size_t i = 0;
    // Tells an explicit --baud apart from whatever value line.baudIndex starts with. The choice
    // between overriding every sensor and taking the first sensor's own rate depends on it.
    bool baudGiven = false;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        // Seen before the command word, --help wins at once, even if later arguments are wrong.
        // For example, "--help --bogus" prints help, but "--bogus --help" is a usage error,
        // because --bogus is reached first.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kProgramHelp, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("kolvex-cli (KOLVEX-Dodid) %s\n", KOLVEX_VERSION);
            return kExitOk;
        } else if (arg == "--tcp" || arg == "--serial") {
            if (!TakeValue(args, i, value)) return Usage("missing value");
            SensorAddress address;
            address.tcp = arg == "--tcp";
            // A value that SplitHostPort cannot split into host and port is a usage error that
            // quotes the value.
            if (address.tcp && !SplitHostPort(value, address.host, address.port))
                return Usage("--tcp needs HOST:PORT, not '" + value + "'");
            // The serial device path is kept as given; host and port are not filled for a serial
            // sensor.
            if (!address.tcp) address.device = value;
            // This name is what the duplicate check below compares, so giving the same --tcp value
            // twice is refused when there are several sensors.
            address.name = AddressToken(address);
            line.sensors.push_back(address);
        } else if (arg == "--config") {
            if (!TakeValue(args, i, value)) return Usage("missing value");
            std::vector<SensorAddress> listed;
            std::string error;
            if (!ReadSensorList(value, listed, error)) {
                CliError(error);
                return kExitFile;
            }
            line.sensors.insert(line.sensors.end(), listed.begin(), listed.end());
        } else if (arg == "--baud") {
            long n = 0;
            if (!TakeValue(args, i, value)) return Usage("missing value");
            if (!ParseInt(value, 0, 4, n)) return Usage("--baud takes 0..4, not '" + value + "'");
            line.baudIndex = static_cast<int>(n);
            baudGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage("unknown option '" + arg + "'");
        } else {
            // The first non-option ends global parsing. Options after it, --tcp included, belong
            // to the command and are not read here.
            break;
        }
    }
    if (i >= args.size()) return Usage("no command given");
    line.command = args[i];
    // Everything after the command word, possibly nothing. The index is cast for the iterator
    // arithmetic.
    line.args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
    const CommandEntry* entry = FindCommand(line.command);
    if (!entry) return Usage("unknown command '" + line.command + "'");
    // --help anywhere among the command's arguments, even as the value of another option, as in
    // "-o --help", prints that command's help. It exits before any link checks, so "get --help"
    // works with no --tcp given.
    for (const std::string& arg : line.args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(entry->help, stdout);
            return kExitOk;
        }
    }
    if (!line.sensors.empty()) {
        // The first sensor is the one of every command; watch serves them all.
        const SensorAddress& first = line.sensors.front();
        // The only place linkGiven becomes true: a link exists exactly when at least one sensor
        // was named by option or list file.
        line.linkGiven = true;
        line.tcp = first.tcp;
        line.host = first.host;
        line.port = first.port;
        line.device = first.device;
        // An explicit --baud overrides every sensor's own rate, including a BAUD from the --config
        // file. Without it, line.baudIndex takes the first sensor's own value.
        if (baudGiven) {
            for (SensorAddress& address : line.sensors)
                address.baudIndex = line.baudIndex;
        } else {
            line.baudIndex = first.baudIndex;
        }
    }
    // Several sensors are allowed only for watch. This check comes after the help check, so "get
    // --help" with two --tcp options still prints help.
    if (line.sensors.size() > 1 && line.command != "watch")
        return Usage("name one sensor: --tcp or --serial, once");
    // Every sensor is compared with each earlier one by name, and the later of a matching pair is
    // the one named in the error. For three sensors that is pairs (1,0), (2,0), (2,1).
    if (line.sensors.size() > 1) {
        for (std::size_t a = 0; a < line.sensors.size(); ++a) {
            for (std::size_t b = 0; b < a; ++b) {
                if (line.sensors[a].name == line.sensors[b].name)
                    return Usage("the sensor '" + line.sensors[a].name + "' is named twice");
            }
        }
    }
    // all_of is true on an empty range, so --baud with no sensor at all is refused here too. With
    // at least one serial sensor it is accepted and set on every sensor, TCP ones included.
    if (baudGiven && std::all_of(line.sensors.begin(), line.sensors.end(),
                                 [](const SensorAddress& address) { return address.tcp; }))
        return Usage("--baud applies to --serial only");
    // Commands that can work from files alone (diff, check, replay, history, stats) skip this
    // check; whether they still need a link for ram: or eeprom: sides is left to their run
    // functions.
    if (entry->needsLink && !line.linkGiven) return Usage("name the sensor: --tcp or --serial");
    // The command's return value becomes the exit status of the program.
    return entry->run(line);
}
