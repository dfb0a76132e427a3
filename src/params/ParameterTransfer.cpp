/*
 * Sends and fetches one parameter set as three link transactions in a fixed order: the general
 * words, then the two teach halves. During a write, a non-zero plausibility count from the sensor
 * is reported and the transfer goes on. An optional EEPROM store follows the three writes, and an
 * optional EEPROM load precedes the reads. Both functions return 1 or -1 and stop at the first
 * failed transaction.
 */
#include "ParameterTransfer.h"

#include <cstdio>

#include "Link.h"
#include "Request.h"

namespace {

constexpr const char* kMsgRamPlausibility =
    " PARAMETER IN RAM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";
constexpr const char* kMsgEepromPlausibility =
    " PARAMETER FROM EEPROM DID NOT PASS PLAUSIBILITY CHECK AND WERE SET TO DEFAULT VALUE!";

// Reports the count of parameters the sensor reset to defaults, if any, through the link's
// report (which ends a running GO loop once the transfer is over).
void ReportPlausibility(Link& link, unsigned count, const char* what) {
    // Zero means the sensor reset nothing, so no message is raised.
    if (count == 0) return;
    // Sized to the link's message field, so the formatted text fits what SetLinkMessage stores.
    char text[sizeof LinkState::messageText];
    std::snprintf(text, sizeof text, "%s%u%s", "INFO!\n", count, what);
    SetLinkMessage(link, text);
    ReportLinkError(link);
}

int WritePart(Link& link, const std::uint16_t* words, std::size_t count, std::uint16_t part,
              unsigned& plausibility) {
    // Cleared first so that a failed write leaves 0 for this part in the progress counts.
    plausibility = 0;
    if (WriteParameterPart(link, words, count, part, plausibility) != 1) return -1;
    ReportPlausibility(link, plausibility, kMsgRamPlausibility);
    return 1;
}

}  // namespace

int WriteParameterBlock(Link& link, const ParameterBlock& block, int set, bool storeInEeprom,
                        ParameterWriteProgress* progress) {
    ParameterWriteProgress local;
    // With no caller record, a local one is used so the loop below stays the same.
    ParameterWriteProgress& p = progress ? *progress : local;
    // Reset so a reused progress record starts from no parts written.
    p = ParameterWriteProgress{};
    const struct {
        const std::uint16_t* words;
        std::size_t count;
        std::uint16_t part;
    } parts[3] = {
        {block.general, kGeneralWords, GeneralPartNumber(set)},
        {block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0)},
        {block.teach + kTeachHalfWords, kTeachHalfWords, TeachHalfPartNumber(set, 1)},
    };
    for (const auto& part : parts) {
        // partsWritten is still the index of the part being sent, because it only rises after
        // success; a failure on the second part therefore leaves partsWritten at 1.
        if (WritePart(link, part.words, part.count, part.part, p.counts[p.partsWritten]) != 1)
            return -1;
        ++p.partsWritten;
    }
    // The store runs only after all three parts were acknowledged, so a failure here leaves
    // partsWritten at 3.
    if (storeInEeprom && !Request(link, kCmdStoreEeprom, 0).Ok()) return -1;
    return 1;
}

int ReadParameterBlock(Link& link, ParameterBlock& block, int set, bool loadFromEeprom,
                       unsigned* eepromCount) {
    // Zeroed up front so that a call without an EEPROM load reads back as a count of 0.
    if (eepromCount) *eepromCount = 0;
    if (loadFromEeprom) {
        const LinkReply reply = Request(link, kCmdLoadEeprom, 0);
        if (!reply.Ok()) return -1;
        // An error reply carries an error code there, already reported by the link.
        if (!reply.IsErrorReply()) {
            // In a non-error reply the header's parameter field carries the count of parameters
            // reset to defaults.
            ReportPlausibility(link, reply.header.parameter, kMsgEepromPlausibility);
            if (eepromCount) *eepromCount = reply.header.parameter;
        }
    }
    if (ReadParameterPart(link, block.general, kGeneralWords, GeneralPartNumber(set)) != 1)
        return -1;
    if (ReadParameterPart(link, block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0)) != 1)
        return -1;
    if (ReadParameterPart(link, block.teach + kTeachHalfWords, kTeachHalfWords,
                          TeachHalfPartNumber(set, 1)) != 1) {
        return -1;
    }
    return 1;
}
