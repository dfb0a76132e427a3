#pragma once
// Moving the parameter block to and from the sensor over the link's transactions.
// Set s travels as three parts: the general part (parameter number s) and the two teach
// halves (2s+2: rows 0-31, 2s+3: rows 32-63).

#include "Commands.h"
#include "ParameterBlock.h"

class Link;

// The program's one parameter block (lives for the whole run).
extern ParameterBlock g_parameterBlock;

// How far a write of the block came, so a caller can say what reached the sensor.
struct ParameterWriteProgress {
    // The sensor's plausibility count for each part written, in transfer order (others 0).
    unsigned counts[3] = {0, 0, 0};
    // Parts the sensor acknowledged, in transfer order: general, rows 0-31, rows 32-63.
    int partsWritten = 0;
};

// Writes the three parts of block into the sensor's RAM as set `set`, then, when
// storeInEeprom, stores the RAM in the EEPROM. A non-zero plausibility count in a write reply
// is reported and the transfer goes on. 1 when every transaction completed, -1 at the first
// failed one (already reported; the parts before it stay written). When progress is given it
// says which parts were acknowledged and their counts; a failure with all three written is
// the store's.
int WriteParameterBlock(Link& link, const ParameterBlock& block, int set, bool storeInEeprom,
                        ParameterWriteProgress* progress = nullptr);

// Optionally loads the EEPROM into RAM first (its plausibility count reported), then reads
// the three parts of set `set` into block, each as it arrives. A reply shorter than its part
// counts as a bad data frame. 1 when all three parts arrived, -1 at the first failure (already
// reported; parts read before it are in block, reserved words included). When eepromCount is
// given it receives the EEPROM load's plausibility count (0 when no load took place).
int ReadParameterBlock(Link& link, ParameterBlock& block, int set, bool loadFromEeprom,
                       unsigned* eepromCount = nullptr);
