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
void ReportPlausibility(unsigned count, const char* what) {
    if (count == 0) return;
    char text[sizeof g_link.messageText];
    std::snprintf(text, sizeof text, "%s%u%s", "INFO!\n", count, what);
    SetLinkMessage(text);
    ReportLinkError();
}

int WritePart(const std::uint16_t* words, std::size_t count, std::uint16_t part,
              unsigned& plausibility) {
    plausibility = 0;
    if (WriteParameterPart(words, count, part, plausibility) != 1) return -1;
    ReportPlausibility(plausibility, kMsgRamPlausibility);
    return 1;
}

}  // namespace

int WriteParameterBlock(const ParameterBlock& block, int set, bool storeInEeprom,
                        unsigned (*counts)[3]) {
    unsigned local[3] = {0, 0, 0};
    unsigned(&n)[3] = counts ? *counts : local;
    n[0] = n[1] = n[2] = 0;
    if (WritePart(block.general, kGeneralWords, GeneralPartNumber(set), n[0]) != 1) return -1;
    if (WritePart(block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0), n[1]) != 1) return -1;
    if (WritePart(block.teach + kTeachHalfWords, kTeachHalfWords, TeachHalfPartNumber(set, 1),
                  n[2]) != 1) {
        return -1;
    }
    if (storeInEeprom && !Request(kCmdStoreEeprom, 0).Ok()) return -1;
    return 1;
}

int ReadParameterBlock(ParameterBlock& block, int set, bool loadFromEeprom, unsigned* eepromCount) {
    if (eepromCount) *eepromCount = 0;
    if (loadFromEeprom) {
        const LinkReply reply = Request(kCmdLoadEeprom, 0);
        if (!reply.Ok()) return -1;
        // An error reply carries an error code there, already reported by the link.
        if (!reply.IsErrorReply()) {
            ReportPlausibility(reply.header.parameter, kMsgEepromPlausibility);
            if (eepromCount) *eepromCount = reply.header.parameter;
        }
    }
    if (ReadParameterPart(block.general, kGeneralWords, GeneralPartNumber(set)) != 1) return -1;
    if (ReadParameterPart(block.teach, kTeachHalfWords, TeachHalfPartNumber(set, 0)) != 1)
        return -1;
    if (ReadParameterPart(block.teach + kTeachHalfWords, kTeachHalfWords,
                          TeachHalfPartNumber(set, 1)) != 1) {
        return -1;
    }
    return 1;
}
