// info, get, send and diff: the firmware text and the parameter sets, over the window's
// request path, transfer and parameter-file code.

#include <array>
#include <cstdio>
#include <string>

#include "CliCommon.h"
#include "ConnectionSequence.h"
#include "Link.h"
#include "ModeEffect.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"

namespace {

struct SetOptions {
    bool eeprom = false;
    int set = 0;
    std::string output;  // -o; empty: standard output
    std::string file;    // the positional FILE of send
    FileReadOptions fileOptions;
};

// Parses --memory, --set, -o/--output and (when fileWanted) --force, --accept-defaults and one
// positional FILE.
bool ParseSetOptions(const std::vector<std::string>& args, bool fileWanted, bool outputWanted,
                     SetOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        if (arg == "--memory") {
            if (!TakeValue(args, i, value)) return false;
            if (!ParseMemory(value, options.eeprom)) {
                CliError("--memory takes ram or eeprom, not '" + value + "'");
                return false;
            }
        } else if (arg == "--set") {
            long n = 0;
            if (!TakeValue(args, i, value)) return false;
            if (!ParseInt(value, 0, 1, n)) {
                CliError("--set takes 0 or 1, not '" + value + "'");
                return false;
            }
            options.set = static_cast<int>(n);
        } else if (outputWanted && (arg == "-o" || arg == "--output")) {
            if (!TakeValue(args, i, options.output)) return false;
        } else if (fileWanted && arg == "--force") {
            options.fileOptions.force = true;
        } else if (fileWanted && arg == "--accept-defaults") {
            options.fileOptions.acceptDefaults = true;
        } else if (fileWanted && options.file.empty() && !arg.empty() && arg[0] != '-') {
            options.file = arg;
        } else {
            CliError("unexpected argument '" + arg + "'");
            return false;
        }
    }
    if (fileWanted && options.file.empty()) {
        CliError("a parameter FILE is needed");
        return false;
    }
    return true;
}

void PrintDifference(const char* name, std::uint16_t a, std::uint16_t b) {
    std::printf("%s: %u %u\n", name, static_cast<unsigned>(a), static_cast<unsigned>(b));
}

// Prints one line per differing general item (file order) and teach cell; true when any.
bool PrintDifferences(const ParameterBlock& a, const ParameterBlock& b) {
    const BlockDifference difference = CompareParameterBlocks(a, b);
    for (std::size_t word : difference.generalWords) {
        const std::string name = std::string("PARAMETER ") + GeneralWordName(word);
        PrintDifference(name.c_str(), a.general[word], b.general[word]);
    }
    static const char* const kRowItems[] = {"CELL 0", "CELL 1", "CELL 2", "CELL 3",
                                            "CELL 4", "GROUP",  "HOLD"};
    for (int r : difference.teachRows) {
        for (std::size_t w = 0; w < kRwReserved; ++w) {
            if (a.row(r, w) == b.row(r, w)) continue;
            const std::string name = "TEACH VECTOR " + std::to_string(r) + " " + kRowItems[w];
            PrintDifference(name.c_str(), a.row(r, w), b.row(r, w));
        }
    }
    return difference.Any();
}

}  // namespace

int RunInfo(const CliCommandLine& line) {
    Link link;
    if (!line.args.empty()) {
        CliError("info takes no arguments");
        return kExitUsage;
    }
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    if (IdentifySensor(link) != 1) return kExitLink;
    std::printf("%s\n", link.state.firmwareVersion);
    return kExitOk;
}

int RunGet(const CliCommandLine& line) {
    Link link;
    SetOptions options;
    if (!ParseSetOptions(line.args, false, true, options)) return kExitUsage;
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    ParameterBlock block;
    unsigned eepromCount = 0;
    const int reportsBefore = LinkReportCount();
    if (options.eeprom) {
        std::array<ParameterBlock, 2> sets;
        std::array<bool, 2> wanted = {false, false};
        wanted[options.set] = true;
        if (const int code = ReadEepromSets(link, sets, wanted, eepromCount); code != kExitOk)
            return code;
        block = sets[options.set];
    } else if (ReadParameterBlock(link, block, options.set, false) != 1) {
        return kExitLink;
    }
    if (const int code = WriteParameterFile(block, options.output); code != kExitOk) return code;
    const int reports = LinkReportCount() - reportsBefore;
    if (reports > (eepromCount != 0 ? 1 : 0)) return kExitLink;
    return eepromCount != 0 ? kExitPlausible : kExitOk;
}

int RunSend(const CliCommandLine& line) {
    Link link;
    SetOptions options;
    if (!ParseSetOptions(line.args, true, false, options)) return kExitUsage;
    // The file is checked before the sensor is touched, so a rejected file changes nothing.
    ParameterBlock fromFile = DefaultParameterBlock();
    if (const int code = ReadParameterFileInto(options.file, fromFile, options.fileOptions);
        code != kExitOk) {
        return code;
    }
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    // A file holds no reserved row words: they go back with the values the sensor holds, as
    // they do from the window after its GET.
    ParameterBlock block;
    if (ReadParameterBlock(link, block, options.set, false) != 1) return kExitLink;
    for (std::size_t r = 0; r < kTeachRows; ++r)
        fromFile.row(r, kRwReserved) = block.row(r, kRwReserved);
    // The values the window would show after loading the file are the ones it sends. The set
    // asked for is kept: a script restoring set 1 means set 1.
    const ModeEffect effect = ApplyModeRulesToBlock(fromFile, options.set);
    for (const ModeEffect::Message& message : effect.messages)
        std::fprintf(stderr, "%s\n", message.text.c_str());
    ParameterWriteProgress progress;
    const int reportsBefore = LinkReportCount();
    const int result = WriteParameterBlock(link, fromFile, options.set, options.eeprom, &progress);
    // Only the parts the sensor took have a count; the rest are named as not sent.
    static const char* const kPartNames[3] = {"general", "teach rows 0-31", "teach rows 32-63"};
    const unsigned* counts = progress.counts;
    for (int p = 0; p < progress.partsWritten; ++p)
        std::printf("%s: %u\n", kPartNames[p], counts[p]);
    std::fflush(stdout);
    if (result != 1) {
        if (progress.partsWritten < 3) {
            std::string text = std::string("send failed at ") + kPartNames[progress.partsWritten];
            std::string notSent;
            for (int p = progress.partsWritten + 1; p < 3; ++p)
                notSent += std::string(notSent.empty() ? "" : ", ") + kPartNames[p];
            if (options.eeprom)
                notSent += std::string(notSent.empty() ? "" : ", ") + "the EEPROM store";
            if (!notSent.empty()) text += "; not sent: " + notSent;
            CliError(text + "; the sensor's RAM may hold set " + std::to_string(options.set) +
                     " partly from the file");
        } else {
            CliError("the store in the EEPROM failed: set " + std::to_string(options.set) +
                     " is in the sensor's RAM, the EEPROM may still hold the old values");
        }
        return kExitLink;
    }
    const int plausibilityReports = (counts[0] != 0) + (counts[1] != 0) + (counts[2] != 0);
    if (LinkReportCount() - reportsBefore > plausibilityReports) return kExitLink;
    return plausibilityReports != 0 ? kExitPlausible : kExitOk;
}

int RunDiff(const CliCommandLine& line) {
    Link link;
    std::vector<std::string> names;
    FileReadOptions fileOptions;
    if (!ParseOperandsAndFileOptions(line, names, fileOptions)) return kExitUsage;
    if (names.size() != 2) {
        CliError("diff needs two operands: parameter files or ram:0, ram:1, eeprom:0, eeprom:1");
        return kExitUsage;
    }
    const BlockOperand operands[2] = {ParseBlockOperand(names[0]), ParseBlockOperand(names[1])};
    ParameterBlock blocks[2] = {DefaultParameterBlock(), DefaultParameterBlock()};
    // Files first: a rejected file ends the comparison before the sensor is touched.
    std::array<bool, 2> eepromWanted = {false, false};
    bool sensorWanted = false;
    for (int i = 0; i < 2; ++i) {
        if (operands[i].sensor) {
            sensorWanted = true;
            if (operands[i].eeprom) eepromWanted[operands[i].set] = true;
            continue;
        }
        if (const int code = ReadParameterFileInto(operands[i].path, blocks[i], fileOptions);
            code != kExitOk) {
            return code;
        }
    }
    if (sensorWanted) {
        if (!line.linkGiven) {
            CliError("name the sensor: --tcp or --serial");
            return kExitUsage;
        }
        if (const int code = ConnectSensor(link, line); code != kExitOk) return CompareExit(code);
        // The RAM sides are read before the EEPROM is loaded, and the EEPROM sides all come
        // from one load that is undone afterwards.
        for (int i = 0; i < 2; ++i) {
            if (operands[i].sensor && !operands[i].eeprom &&
                ReadParameterBlock(link, blocks[i], operands[i].set, false) != 1) {
                return kExitCompareLink;
            }
        }
        if (eepromWanted[0] || eepromWanted[1]) {
            std::array<ParameterBlock, 2> sets;
            unsigned eepromCount = 0;
            if (const int code = ReadEepromSets(link, sets, eepromWanted, eepromCount);
                code != kExitOk)
                return CompareExit(code);
            for (int i = 0; i < 2; ++i) {
                if (operands[i].sensor && operands[i].eeprom) blocks[i] = sets[operands[i].set];
            }
        }
    }
    return PrintDifferences(blocks[0], blocks[1]) ? kExitFinding : kExitOk;
}
