#pragma once
// The mode rules on a parameter block: which values the selected modes force, which controls
// they dim, what they show or close, and which messages they give. Every front end runs this
// one function; the window only draws its outcome on the controls.

#include <array>
#include <string>
#include <vector>

#include "ParameterBlock.h"

inline constexpr const char* kMsgMaxColTooHigh =
    "ATTENTION! \n\nMAXCOL-No. is too high. \n\nIf color group is disabled and OUMODE=DIRECT LO "
    "or \nDIRECT HI, the maximum number is 2. \nIf OUTMODE=BINARY, the maximum number is 3. "
    "\n\nIf color group is enabled, the maximum number is 64. \n\nMAXCOL-No. will be set to "
    "maximum value.";
inline constexpr const char* kMsgGroupTooHigh =
    "ATTENTION! \nIf OUTMODE=DIRECT HI or DIRECT LO: \n2 groups are possible! GROUP 0 and 1. "
    "\nIf OUTMODE=BINARY: \n3 groups are possible. GROUP 0,1,2. \n\n Cell will be set to 0.";

struct ModeEffect {
    // Dimmed controls (false: enabled).
    bool powerModeDimmed = false;
    bool powerDimmed = false;   // the slider and its readout
    bool dynWinDimmed = false;  // DYNWIN LO and HI
    bool colorGroupDimmed = false;
    bool groupTableDimmed = false;  // the GROUP table and its reset button
    bool maxVecNoDimmed = false;
    bool digOutmodeDimmed = false;
    bool intlimDimmed = false;
    bool calcModeDimmed = false;
    bool triggerDimmed = false;
    bool exteachDimmed = false;
    bool parameterSetDimmed = false;  // both parameter-set buttons

    // Displays.
    bool hitDisplaysShown = true;  // delta C and colour number; OUT0 and OUT1 the opposite
    bool groupDisplayShown = false;
    bool closeGroupPanel = false;   // the big group display
    bool closeColourPanel = false;  // the big colour display
    bool triggerLedShown = false;
    int hiddenTeachColumn = -1;  // teach-table column index 2 or 3 hidden, -1 none

    // Group cells: when marked, every row's cell is coloured, red where it was reset to 0.
    bool groupCellsMarked = false;
    std::array<bool, kTeachRows> groupReset{};

    int parameterSet = 0;  // the set that stays selected

    // Messages, in the order the rules give them, each with the page it brings to the front.
    enum class Page { kParameters, kGroupHold };
    struct Message {
        Page page;
        std::string text;
    };
    std::vector<Message> messages;
};

// Applies the mode rules to block: forced values are written into it (POWER MODE, POWER,
// EXTERN TEACH, COLOR GROUP, MAX VEC NO, DIGITAL OUTMODE, INTLIM, TRIGGER and group words);
// the rest of the outcome is returned. parameterSet is the set selected before.
ModeEffect ApplyModeRulesToBlock(ParameterBlock& block, int parameterSet);
