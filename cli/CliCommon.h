#pragma once
// Shared pieces of the command-line front end: exit codes, the parsed command line, and the
// helpers every command uses to reach the sensor and to read and write parameter files.

#include <QString>
#include <array>
#include <string>
#include <vector>

#include "AcquisitionPolicies.h"  // RetryDelay
#include "ParameterBlock.h"

class Link;

enum CliExit : int {
    kExitOk = 0,
    kExitLink = 1,        // link or sensor failure (diff and check: kExitCompareLink)
    kExitFinding = 1,     // diff: the sets differ; check: rows overlap
    kExitUsage = 2,       // the command line is wrong
    kExitFile = 3,        // a file was rejected: unreadable, or of another type or version
    kExitPlausible = 4,   // the sensor reset values that failed its plausibility check
    kExitCompareLink = 5  // diff and check: link or sensor failure, apart from their finding
};

// A link or sensor failure of diff or check as their own status; other codes unchanged.
inline int CompareExit(int code) {
    return code == kExitLink ? kExitCompareLink : code;
}

// One sensor named on the command line or in a configuration file.
struct SensorAddress {
    std::string name;  // its token in topics and its Sparkplug device name
    bool tcp = false;
    std::string host;  // TCP
    int port = 0;
    std::string device;  // serial
    int baudIndex = 4;
};

// The command line after the link options: the command name and its own arguments.
struct CliCommandLine {
    std::string command;
    std::vector<std::string> args;
    bool linkGiven = false;  // --tcp or --serial named a sensor
    bool tcp = false;
    std::string host;  // --tcp HOST:PORT
    int port = 0;
    std::string device;  // --serial DEVICE
    int baudIndex = 4;   // --baud 0..4
    // Every sensor named, the one above first; watch takes several.
    std::vector<SensorAddress> sensors;
};

// The sensor's address as a token for topics and names: ':' and '/' made '_'.
std::string AddressToken(const SensorAddress& address);

// Reads a line of sensors: one a line, "NAME = tcp HOST:PORT" or "NAME = serial DEVICE
// [BAUD 0..4]"; blank lines and lines starting with '#' are skipped. NAME is one token of
// letters, digits, '-', '_' and '.', each name once. False with the reason in error (the line
// number and what is wrong).
bool ReadSensorList(const std::string& path, std::vector<SensorAddress>& sensors,
                    std::string& error);

// Prints "kolvex-cli: <text>" on standard error.
void CliError(const std::string& text);

// From here on every message on standard error (CliError and the link's reports) starts with
// the UTC time, "2026-12-13T09:30:01.123Z ", for a command that runs for days into a log.
void SetMessageTimeStamps(bool on);

// Link reports seen since the start (the sink counts them); every one has been printed.
int LinkReportCount();

// Fresh link settings for the sensor at the address (the protocol's waits).
LinkSettings LinkSettingsOf(const SensorAddress& address);

// Opens the link named on the command line. kExitOk, or kExitLink (reported).
int ConnectSensor(Link& link, const CliCommandLine& line);

// How a command takes a parameter file. --force: one of another file type or program version
// is read. --accept-defaults: one with items missing or out of range is used with those items
// at their defaults, as the window's load leaves them; without it such a file is rejected, so
// a script never sends or judges values the file did not hold without being told.
struct FileReadOptions {
    bool force = false;
    bool acceptDefaults = false;
};

// Reads a parameter file into block like the window's GET from FILE: the file type and the
// program version must match unless options.force is set; items missing or out of range take
// their defaults and are listed on standard error, and reject the file unless
// options.acceptDefaults is set. kExitOk or kExitFile (message printed).
int ReadParameterFileInto(const std::string& path, ParameterBlock& block,
                          const FileReadOptions& options);

// Writes block as the window's SEND to FILE writes it; "-" or an empty path means standard
// output. A file is replaced whole or not at all. kExitOk or kExitFile.
int WriteParameterFile(const ParameterBlock& block, const std::string& path);

// Small option helpers: the value after args[i] (advancing i), or a usage error.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& value);
bool ParseInt(const std::string& text, long min, long max, long& value);

// "HOST:PORT" with PORT 1..65535 (the last colon splits, so "[::1]:1883" keeps its brackets).
bool SplitHostPort(const std::string& text, std::string& host, int& port);

// memory "ram" or "eeprom".
bool ParseMemory(const std::string& text, bool& eeprom);

// A parameter set named on the command line: a parameter file, or ram:S / eeprom:S.
struct BlockOperand {
    bool sensor = false;
    bool eeprom = false;
    int set = 0;
    std::string path;
};
// Anything that is not ram:0, ram:1, eeprom:0 or eeprom:1 names a file.
BlockOperand ParseBlockOperand(const std::string& text);
// The parameter set of a command that takes --params FILE or a sensor's set (ram:N|eeprom:N):
// the file when one is named, else the set.
BlockOperand EvaluatedSetOperand(const std::string& params, const std::string& from);
// Splits the arguments of a command that takes operands, --force and --accept-defaults alone.
// False (reported) at any other option.
bool ParseOperandsAndFileOptions(const CliCommandLine& line, std::vector<std::string>& operands,
                                 FileReadOptions& options);

// Reads the EEPROM's sets marked in wanted and puts the sensor's RAM back as it was.
// kExitOk, or kExitLink (reported; also when the RAM could not be put back).
int ReadEepromSets(Link& link, std::array<ParameterBlock, 2>& sets,
                   const std::array<bool, 2>& wanted, unsigned& eepromCount);

// The set an operand names, as the sensor would evaluate it: a file read as the window loads
// it (ReadParameterFileInto with options), with the values the mode rules force (their
// messages on standard error); a sensor set as the sensor holds it, an EEPROM set read leaving
// the RAM as it was. kExitOk, kExitFile or kExitLink.
int ReadEvaluatedBlock(Link& link, const CliCommandLine& line, const BlockOperand& operand,
                       ParameterBlock& block, const FileReadOptions& options);

// The commands; each returns its exit code. args are the command's own arguments.
int RunInfo(const CliCommandLine& line);
int RunGet(const CliCommandLine& line);
int RunSend(const CliCommandLine& line);
int RunDiff(const CliCommandLine& line);
int RunRecord(const CliCommandLine& line);
int RunHwfile(const CliCommandLine& line);
int RunScan(const CliCommandLine& line);
int RunWatch(const CliCommandLine& line);
int RunCheck(const CliCommandLine& line);
int RunReplay(const CliCommandLine& line);
int RunHistory(const CliCommandLine& line);
int RunStats(const CliCommandLine& line);

// Help texts.
extern const char* const kProgramHelp;
extern const char* const kWatchHelp;
extern const char* const kHistoryHelp;
const char* CommandHelp(const std::string& command);  // nullptr for an unknown command
