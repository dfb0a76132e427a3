/*
 * Shared helpers of the command-line front end: printing errors and link reports on standard
 * error, turning a command line or sensor list entry into link settings and an open link, reading
 * and writing parameter files through the INI text layer, small argument parsers, and reading a
 * parameter set from a file or from the sensor's RAM or EEPROM. Three file-level flags are shared:
 * the report count, a flag set only while ConnectSensor opens the link, and the time-stamp switch
 * that CliError and link reports consult. ReadEvaluatedBlock calls ConnectSensor before any sensor
 * read, and that call installs the report sink and the settings OpenLink uses.
 */
#include "CliCommon.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ConnectionSequence.h"
#include "IniText.h"
#include "Link.h"
#include "LinkWords.h"
#include "LiveFile.h"
#include "ModeEffect.h"
#include "ParameterFile.h"
#include "ParameterTransfer.h"
#include "SensorMemory.h"

namespace {

// Counts every report passed to PrintLinkReport, including those made while the link was opening;
// LinkReportCount returns it.
int g_reportCount = 0;
// Set while the link is being opened: the open's own report is followed by its own line.
bool g_opening = false;
// Off until SetMessageTimeStamps(true); read by StampPrefix and OneLineOnceStamped on every
// message.
bool g_timeStamps = false;

// "2026-12-13T09:30:01.123Z " before each message once time stamps are on, else nothing.
std::string StampPrefix() {
    // Empty when stamps are off, so callers can always prepend the result.
    if (!g_timeStamps) return {};
    return UtcTimeText(QDateTime::currentMSecsSinceEpoch()) + " ";
}

// With time stamps every message is one line, so that a log read line by line (a journal, a
// grep) never holds a line without its time: the lines of a text of several are joined.
std::string OneLineOnceStamped(std::string text) {
    // Unstamped output keeps its line breaks as given.
    if (!g_timeStamps) return text;
    // Trailing newlines are dropped before the rest are replaced, so "a\nb\n" becomes "a b" rather
    // than "a b ".
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

// Link failures and the sensor's plausibility reports: the connection log's texts, printed,
// each failure followed by a line naming the sensor and saying what went wrong in words.
void PrintLinkReport(const Link& link, const char* message) {
    // Counted before printing, so LinkReportCount includes reports whose words are empty and
    // reports made during an open.
    ++g_reportCount;
    std::fprintf(stderr, "%s%s\n", StampPrefix().c_str(), OneLineOnceStamped(message).c_str());
    const std::string words = ReportedFailureWords(message);
    // While opening, the failure words are held back because ConnectSensor prints its own line
    // naming the target and OpenFailureWords.
    if (!g_opening && !words.empty()) {
        CliError(LinkTargetText(link.settings) + ": " + words + " (command " +
                 std::to_string(link.state.commandInProgress) + ")");
    }
    // Flushed so the report and its explanation reach a log before the link's next step.
    std::fflush(stderr);
}

// Copies at most size - 1 characters and always terminates, so a long host is cut rather than
// overrunning the fixed buffer.
void CopyText(char* target, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

}  // namespace

// Stamp, program prefix and text go out in one fprintf, so one message is one write and one line
// once stamps are on.
void CliError(const std::string& text) {
    std::fprintf(stderr, "%skolvex-cli: %s\n", StampPrefix().c_str(),
                 OneLineOnceStamped(text).c_str());
    std::fflush(stderr);
}

void SetMessageTimeStamps(bool on) {
    g_timeStamps = on;
}

int LinkReportCount() {
    return g_reportCount;
}

// TCP fills both the text fields and the numeric port, e.g. port 502 gives portText "502" and
// tcpPort 502; serial leaves the TCP fields at their defaults.
LinkSettings LinkSettingsOf(const SensorAddress& address) {
    LinkSettings settings;
    if (address.tcp) {
        settings.protocol = kProtocolTcp;
        CopyText(settings.ipAddress, sizeof settings.ipAddress, address.host);
        CopyText(settings.portText, sizeof settings.portText, std::to_string(address.port));
        settings.tcpPort = address.port;
    } else {
        settings.protocol = kProtocolRs232;
        settings.serialDevice = QString::fromStdString(address.device);
        settings.baudIndex = static_cast<std::int16_t>(address.baudIndex);
    }
    return settings;
}

int ConnectSensor(Link& link, const CliCommandLine& line) {
    // The sink captures link by reference, so link must outlive every report the link still makes.
    SetLinkReportSink(link, [&link](const char* message) { PrintLinkReport(link, message); });
    SensorAddress address;
    address.tcp = line.tcp;
    address.host = line.host;
    address.port = line.port;
    address.device = line.device;
    address.baudIndex = line.baudIndex;
    // The settings are rebuilt from the command line each call, replacing any the link held.
    link.settings = LinkSettingsOf(address);
    const LinkSettings& settings = link.settings;
    // The flag brackets OpenLink only, so reports after a successful open again print their
    // failure words.
    g_opening = true;
    const int opened = OpenLink(link);
    g_opening = false;
    // OpenLink reports success as 1; any other value is a failure.
    if (opened == 1) return kExitOk;
    CliError("cannot reach the sensor at " + LinkTargetText(settings) + ": " +
             OpenFailureWords(link));
    return kExitLink;
}

int ReadParameterFileInto(const std::string& path, ParameterBlock& block,
                          const FileReadOptions& options) {
    const QFileInfo info(QString::fromStdString(path));
    // Checked first so a missing or unreadable path gives this message instead of an INI error.
    if (!info.isFile() || !info.isReadable()) {
        CliError(path + ": cannot be read");
        return kExitFile;
    }
    IniText* ini = Ini_New(0);
    // A failed allocation returns kExitFile without a message.
    if (!ini) return kExitFile;
    if (const int read = Ini_ReadFromFile(ini, path.c_str()); read < 0) {
        Ini_Dispose(ini);
        // Only the too-large error code gets an extra reason; other negative results print the
        // bare message.
        CliError(path + ": cannot be read" +
                 (read == kIniErrFileTooLarge ? std::string(": ") + kIniFileTooLargeText : ""));
        return kExitFile;
    }
    const char* refusal = nullptr;
    const FileHeaderCheck header = CheckFileHeader(ini, kParamFileType, kProgramVersion);
    if (!header.typeMatches)
        refusal = "Selected file is not a parameter file! ";
    else if (!header.versionMatches)
        refusal = "Selected file and scope version do not match! ";
    // With force the header mismatch is passed over without any message.
    if (refusal && !options.force) {
        Ini_Dispose(ini);
        CliError(path + ": " + refusal + "(--force reads it anyway)");
        return kExitFile;
    }
    const ParameterReadReport report = ReadParameterSections(ini, block);
    Ini_Dispose(ini);
    if (!report.missingParameters.empty())
        std::fprintf(stderr, "%s%s", kMsgMissingParametersHead, report.missingParameters.c_str());
    if (!report.missingTeachVectors.empty())
        std::fprintf(stderr, "%s%s", kMsgMissingVectorsHead, report.missingTeachVectors.c_str());
    // Missing items already hold their defaults in block; only acceptDefaults decides whether that
    // counts as success.
    if (!options.acceptDefaults &&
        !(report.missingParameters.empty() && report.missingTeachVectors.empty())) {
        CliError(path +
                 ": file rejected: the items listed above are missing or out of range "
                 "(--accept-defaults takes their defaults, as the window's load does)");
        return kExitFile;
    }
    return kExitOk;
}

int WriteParameterFile(const ParameterBlock& block, const std::string& path) {
    IniText* ini = Ini_New(0);
    if (!ini) return kExitFile;
    PutParameterFileInfo(ini);
    PutParameterSections(ini, block);
    // An empty path and "-" both mean standard output.
    const bool toStdout = path.empty() || path == "-";
    // The INI layer writes only to files, so standard output goes through a file in a scratch
    // directory that is removed when scratch goes out of scope.
    QTemporaryDir scratch;
    const std::string target =
        toStdout
            ? (scratch.path() + QStringLiteral("/") + QString::fromLatin1(kParamFileDefaultName))
                  .toStdString()
            : path;
    // An invalid scratch directory counts as a write failure without calling the writer.
    const int written = toStdout && !scratch.isValid() ? -1 : Ini_WriteToFile(ini, target.c_str());
    Ini_Dispose(ini);
    if (written < 0) {
        CliError(target + ": cannot be written");
        return kExitFile;
    }
    // The scratch file is copied to standard output as raw bytes, unchanged.
    if (toStdout) {
        QFile file(QString::fromStdString(target));
        if (!file.open(QIODevice::ReadOnly)) {
            CliError(target + ": cannot be read back");
            return kExitFile;
        }
        const QByteArray bytes = file.readAll();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
    return kExitOk;
}

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string& value) {
    // i must index args; a missing value is reported and i is left unchanged.
    if (i + 1 >= args.size()) {
        CliError(args[i] + " needs a value");
        return false;
    }
    value = args[++i];
    return true;
}

bool ParseInt(const std::string& text, long min, long max, long& value) {
    // strtol would return 0 for empty text, so empty is refused first.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // errno is cleared beforehand because strtol sets it only on overflow; value is written even
    // when the result is refused.
    value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits, e.g. "12x" and "70000" for a port range both return false.
    return *end == '\0' && errno == 0 && value >= min && value <= max;
}

bool SplitHostPort(const std::string& text, std::string& host, int& port) {
    const auto colon = text.rfind(':');
    long n = 0;
    // A colon first or absent, or no valid port after the last one, fails: ":80", "host" and
    // "host:" are all refused.
    if (colon == std::string::npos || colon == 0 || !ParseInt(text.substr(colon + 1), 1, 65535, n))
        return false;
    host = text.substr(0, colon);
    port = static_cast<int>(n);
    return true;
}

bool ParseMemory(const std::string& text, bool& eeprom) {
    if (text == "ram") {
        eeprom = false;
        return true;
    }
    if (text == "eeprom") {
        eeprom = true;
        return true;
    }
    return false;
}

bool ParseOperandsAndFileOptions(const CliCommandLine& line, std::vector<std::string>& operands,
                                 FileReadOptions& options) {
    // The options are reset but operands is only appended to, so the caller supplies it empty.
    options = FileReadOptions{};
    for (const std::string& arg : line.args) {
        if (arg == "--force") {
            options.force = true;
        } else if (arg == "--accept-defaults") {
            options.acceptDefaults = true;
        } else if (!arg.empty() && arg[0] == '-') {
            CliError("unexpected argument '" + arg + "'");
            return false;
        } else {
            operands.push_back(arg);
        }
    }
    return true;
}

BlockOperand ParseBlockOperand(const std::string& text) {
    BlockOperand operand;
    const auto colon = text.find(':');
    long set = 0;
    // Both halves must parse, e.g. "eeprom:1" gives a sensor operand with set 1, while "ram:2" and
    // "notes.ini" become paths; eeprom may be left set on a path operand, so only sensor decides
    // which kind it is.
    if (colon != std::string::npos && ParseMemory(text.substr(0, colon), operand.eeprom) &&
        ParseInt(text.substr(colon + 1), 0, 1, set)) {
        operand.sensor = true;
        operand.set = static_cast<int>(set);
    } else {
        operand.path = text;
    }
    return operand;
}

BlockOperand EvaluatedSetOperand(const std::string& params, const std::string& from) {
    // A named params file takes precedence over from, which is then ignored.
    if (params.empty()) return ParseBlockOperand(from);
    BlockOperand file;
    file.path = params;
    return file;
}

int ReadEepromSets(Link& link, std::array<ParameterBlock, 2>& sets,
                   const std::array<bool, 2>& wanted, unsigned& eepromCount) {
    // Maps each outcome to an exit code; kRamNotRestored gets its own message because the sensor's
    // state may have changed.
    switch (ReadEepromKeepingRam(link, sets, wanted, eepromCount)) {
        case EepromRead::kDone:
            return kExitOk;
        case EepromRead::kFailed:
            return kExitLink;
        case EepromRead::kRamNotRestored:
            CliError(
                "the sensor's RAM could not be put back as it was: it may now hold the "
                "EEPROM's parameter sets and calibration values");
            return kExitLink;
    }
    // Reached only for an outcome value outside the listed cases.
    return kExitLink;
}

int ReadEvaluatedBlock(Link& link, const CliCommandLine& line, const BlockOperand& operand,
                       ParameterBlock& block, const FileReadOptions& options) {
    if (!operand.sensor) {
        // Starting from the defaults means items missing from the file keep default values.
        block = DefaultParameterBlock();
        if (const int code = ReadParameterFileInto(operand.path, block, options); code != kExitOk)
            return code;
        // The mode rules adjust the loaded block as the sensor would, and each of their messages
        // goes to standard error.
        for (const ModeEffect::Message& message : ApplyModeRulesToBlock(block, 0).messages)
            std::fprintf(stderr, "%s\n", message.text.c_str());
        return kExitOk;
    }
    // A file operand needs no sensor, so the missing link is only an error here.
    if (!line.linkGiven) {
        CliError("name the sensor: --tcp or --serial");
        return kExitUsage;
    }
    if (const int code = ConnectSensor(link, line); code != kExitOk) return code;
    if (!operand.eeprom)
        return ReadParameterBlock(link, block, operand.set, false) == 1 ? kExitOk : kExitLink;
    std::array<ParameterBlock, 2> sets;
    std::array<bool, 2> wanted = {false, false};
    // Only the requested set is marked, so the other EEPROM set is not read.
    wanted[static_cast<std::size_t>(operand.set)] = true;
    unsigned eepromCount = 0;
    if (const int code = ReadEepromSets(link, sets, wanted, eepromCount); code != kExitOk)
        return code;
    // sets holds both slots; only the wanted one is copied out.
    block = sets[static_cast<std::size_t>(operand.set)];
    return kExitOk;
}

std::string AddressToken(const SensorAddress& address) {
    std::string token =
        address.tcp ? address.host + ":" + std::to_string(address.port) : address.device;
    std::replace(token.begin(), token.end(), ':', '_');
    std::replace(token.begin(), token.end(), '/', '_');
    return token;
}

bool ReadSensorList(const std::string& path, std::vector<SensorAddress>& sensors,
                    std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = path + ": cannot be read";
        return false;
    }
    // On failure sensors keeps the entries accepted before the bad line.
    sensors.clear();
    int number = 0;
    while (!file.atEnd()) {
        // Blank and comment lines are counted too, so the number in an error is the physical line
        // in the file.
        ++number;
        const std::string text = file.readLine(4096).trimmed().toStdString();
        if (text.empty() || text[0] == '#') continue;
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::size_t equals = text.find('=');
        std::vector<std::string> words;
        // Words are split on spaces after the first '='; with no '=', words stays empty and the
        // line is refused below.
        if (equals != std::string::npos) {
            const QStringList parts = QString::fromStdString(text.substr(equals + 1))
                                          .split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& part : parts)
                words.push_back(part.toStdString());
        }
        SensorAddress address;
        address.name = QString::fromStdString(text.substr(0, equals)).trimmed().toStdString();
        const bool nameOk =
            !address.name.empty() &&
            std::all_of(address.name.begin(), address.name.end(), [](unsigned char c) {
                return std::isalnum(c) || c == '-' || c == '_' || c == '.';
            });
        if (equals == std::string::npos || !nameOk || words.empty()) {
            error = where + "NAME = tcp HOST:PORT, or NAME = serial DEVICE [BAUD], expected";
            return false;
        }
        // A serial line without a baud field takes index 4; a TCP entry keeps the struct's own
        // default.
        long baud = 4;
        if (words[0] == "tcp" && words.size() == 2) {
            address.tcp = true;
            if (!SplitHostPort(words[1], address.host, address.port)) {
                error = where + "tcp needs HOST:PORT, not '" + words[1] + "'";
                return false;
            }
        } else if (words[0] == "serial" && (words.size() == 2 || words.size() == 3)) {
            address.device = words[1];
            if (words.size() == 3 && !ParseInt(words[2], 0, 4, baud)) {
                error = where + "the baud rate is 0..4, not '" + words[2] + "'";
                return false;
            }
            address.baudIndex = static_cast<int>(baud);
        } else {
            error = where + "NAME = tcp HOST:PORT, or NAME = serial DEVICE [BAUD], expected";
            return false;
        }
        // Names are compared with every earlier entry, so a repeat fails at its second occurrence.
        for (const SensorAddress& other : sensors) {
            if (other.name == address.name) {
                error = where + "the name '" + address.name + "' is given twice";
                return false;
            }
        }
        sensors.push_back(address);
    }
    // A file containing only blanks and comments is an error, so callers always get at least one
    // sensor.
    if (sensors.empty()) {
        error = path + ": names no sensor";
        return false;
    }
    return true;
}
