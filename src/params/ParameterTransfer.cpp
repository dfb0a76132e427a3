#include "ParameterTransfer.h"

#include <cstdio>

#include "Link.h"

namespace {

constexpr const char* kMsgRamPlausibility =
    " PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";
constexpr const char* kMsgEepromPlausibility =
    " PARAMETER FROM EEPROM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";

// Reports the count of parameters the sensor reset to defaults, if any, through the link's
// report (which ends a running GO loop once the transfer is over).
// An error reply (command 0) carries an error code there, already reported by the link.
void ReportPlausibility(const char* what) {
    if (g_link.frames.reply.command == 0) return;
    const unsigned count = g_link.frames.reply.parameter;
    if (count == 0) return;
    char text[sizeof g_link.messageText];
    std::snprintf(text, sizeof text, "%s%u%s", "INFO!\n", count, what);
    SetLinkMessage(text);
    ReportLinkError();
}

int SendCommand(std::uint8_t command, std::uint16_t wordCount, std::uint16_t parameter) {
    const auto length = static_cast<std::uint16_t>(2 * wordCount);
    g_link.commandInProgress = command;
    BuildFrame(g_link.frames, command, wordCount, parameter, length);
    return Transact(static_cast<int>(kHeaderSize) + length);
}

int WritePart(const std::uint16_t* words, std::size_t count, std::uint16_t part) {
    for (std::size_t i = 0; i < count; ++i) {
        g_link.frames.txWords[i] = static_cast<std::int16_t>(words[i]);
    }
    if (SendCommand(kCmdWriteParameters, static_cast<std::uint16_t>(count), part) != 1) {
        return -1;
    }
    ReportPlausibility(kMsgRamPlausibility);
    return 1;
}

int ReadPart(std::uint16_t* words, std::size_t count, std::uint16_t part) {
    if (SendCommand(kCmdReadParameters, 0, part) != 1) return -1;
    // A short reply would leave words the sensor never sent; refuse it as a bad data frame.
    if (g_link.frames.reply.length < 2 * count) {
        SetLinkMessage(kMsgBadData);
        ReportLinkError();
        return -1;
    }
    CopyReplyToTxWords(g_link.frames);
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::uint16_t>(g_link.frames.txWords[i]);
    }
    return 1;
}

}  // namespace

int WriteParameterBlock(const ParameterBlock& block, int set, bool storeInEeprom) {
    if (WritePart(block.general, kGeneralWords, GeneralPartNumber(set)) != 1) return -1;
    if (WritePart(block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0)) != 1) return -1;
    if (WritePart(block.teach + kTeachHalfWords, kTeachHalfWords, TeachHalfPartNumber(set, 1)) !=
        1) {
        return -1;
    }
    if (storeInEeprom && SendCommand(kCmdStoreEeprom, 0, 0) != 1) return -1;
    return 1;
}

int ReadParameterBlock(ParameterBlock& block, int set, bool loadFromEeprom) {
    if (loadFromEeprom) {
        if (SendCommand(kCmdLoadEeprom, 0, 0) != 1) return -1;
        ReportPlausibility(kMsgEepromPlausibility);
    }
    if (ReadPart(block.general, kGeneralWords, GeneralPartNumber(set)) != 1) return -1;
    if (ReadPart(block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0)) != 1) return -1;
    if (ReadPart(block.teach + kTeachHalfWords, kTeachHalfWords, TeachHalfPartNumber(set, 1)) !=
        1) {
        return -1;
    }
    return 1;
}
