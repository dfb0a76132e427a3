/*
 * Keeps the edited block and the block last known to be on the sensor, and tells listeners about
 * changes. SetWord, SetCell and RunRules copy the block, run ApplyModeRulesToBlock on the copy,
 * keep the parameter set it returns, then Commit. SetBlock commits without running the rules, and
 * ShowWord and ShowCell store a value directly. Every path ends in RefreshUnsent, which compares
 * the edited block against the sensor block and announces the difference only when it changed.
 * Each announcement walks a copy of the list of handle and listener pairs.
 */
#include "ParameterModel.h"

#include <utility>

#include "ParameterDescriptors.h"

// General words are visited in descriptor (file) order. A teach row is added once, at its first
// differing word other than the reserved one, so teachRows is ascending and has no duplicates.
BlockDifference CompareParameterBlocks(const ParameterBlock& shown, const ParameterBlock& sensor) {
    BlockDifference difference;
    for (const WordDescriptor& d : kGeneralDescriptors) {
        if (shown.general[d.word] != sensor.general[d.word])
            difference.generalWords.push_back(d.word);
    }
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < kRowWords; ++w) {
            if (w == kRwReserved) continue;
            if (shown.row(r, w) != sensor.row(r, w)) {
                difference.teachRows.push_back(static_cast<int>(r));
                break;
            }
        }
    }
    return difference;
}

std::string DescribeDifference(const BlockDifference& difference) {
    std::string text;
    if (!difference.generalWords.empty()) {
        text += "parameters: ";
        for (std::size_t i = 0; i < difference.generalWords.size(); ++i) {
            if (i > 0) text += ", ";
            const std::size_t word = difference.generalWords[i];
            // An index of 17 or more gives an empty name instead of reaching DescriptorOfWord,
            // whose fallback would name POWER.
            text += word < kGeneralWords ? DescriptorOfWord(word).key : "";
        }
    }
    if (!difference.teachRows.empty()) {
        if (!text.empty()) text += '\n';
        text += "teach rows: ";
        // Runs of consecutive rows as "first-last".
        const std::vector<int>& rows = difference.teachRows;
        // Example with rows {0,3,4,5}: at i=0, j stays 0 and "0" is written. At i=1, j advances to
        // 3 and ", 3-5" is written. Then i becomes 4 and the loop ends. This relies on the rows
        // being ascending.
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            if (i > 0) text += ", ";
            text += std::to_string(rows[i]);
            if (j > i) {
                text += '-';
                text += std::to_string(rows[j]);
            }
            i = j + 1;
        }
    }
    return text;
}

ParameterModel::ParameterModel() : block_(DefaultParameterBlock()) {}

int ParameterModel::Listen(Listener listener) {
    // Handles start at 1 and only grow, so a handle is never given out twice.
    const int handle = nextHandle_++;
    listeners_.emplace_back(handle, std::move(listener));
    return handle;
}

void ParameterModel::StopListening(int handle) {
    // Removes every entry with this handle; an unknown handle changes nothing.
    std::erase_if(listeners_, [handle](const auto& entry) { return entry.first == handle; });
}

bool ParameterModel::SetWord(std::size_t word, std::uint16_t value) {
    if (word >= kGeneralWords || !DescriptorOfWord(word).Accepts(value)) return false;
    // The rules run on a copy, so listeners never see a block that breaks them. Commit then
    // announces the edited word and any word the rules forced, each once.
    ParameterBlock next = block_;
    next.general[word] = value;
    const ModeEffect effect = ApplyModeRulesToBlock(next, parameterSet_);
    // The rules reset the set to 0 unless TRIGGER is PARA. Keeping their result makes the next
    // edit start from it.
    parameterSet_ = effect.parameterSet;
    Commit(next, &effect);
    return true;
}

bool ParameterModel::SetCell(std::size_t row, std::size_t rowWord, std::uint16_t value) {
    // The reserved word is never edited: it only travels with the block.
    if (row >= kTeachRows || rowWord >= kRwReserved) return false;
    ParameterBlock next = block_;
    next.row(row, rowWord) = value;
    const ModeEffect effect = ApplyModeRulesToBlock(next, parameterSet_);
    parameterSet_ = effect.parameterSet;
    Commit(next, &effect);
    return true;
}

void ParameterModel::SetBlock(const ParameterBlock& block) {
    Commit(block, nullptr);
}

ModeEffect ParameterModel::RunRules() {
    ParameterBlock next = block_;
    const ModeEffect effect = ApplyModeRulesToBlock(next, parameterSet_);
    parameterSet_ = effect.parameterSet;
    Commit(next, &effect);
    return effect;
}

void ParameterModel::ShowWord(std::size_t word, std::uint16_t value) {
    // An unchanged value announces nothing and leaves the unsent difference alone.
    if (word >= kGeneralWords || block_.general[word] == value) return;
    block_.general[word] = value;
    const auto listeners = listeners_;
    for (const auto& [handle, l] : listeners) {
        if (l.wordChanged) l.wordChanged(word);
    }
    RefreshUnsent();
}

void ParameterModel::ShowCell(std::size_t row, std::size_t rowWord, std::uint16_t value) {
    if (row >= kTeachRows || rowWord >= kRwReserved || block_.row(row, rowWord) == value) return;
    block_.row(row, rowWord) = value;
    const auto listeners = listeners_;
    for (const auto& [handle, l] : listeners) {
        if (l.cellChanged) l.cellChanged(row, rowWord);
    }
    RefreshUnsent();
}

void ParameterModel::Commit(const ParameterBlock& next, const ModeEffect* effect) {
    // previous is kept so only changed values are announced. The order is general words, then
    // cells row by row, reserved words included, then the rules' outcome, then the unsent
    // difference.
    const ParameterBlock previous = block_;
    block_ = next;
    // A listener may stop listening (or add one) while it hears: walk a copy.
    const auto listeners = listeners_;
    for (std::size_t w = 0; w < kGeneralWords; ++w) {
        if (previous.general[w] == block_.general[w]) continue;
        for (const auto& [handle, l] : listeners) {
            if (l.wordChanged) l.wordChanged(w);
        }
    }
    for (std::size_t r = 0; r < kTeachRows; ++r) {
        for (std::size_t w = 0; w < kRowWords; ++w) {
            if (previous.row(r, w) == block_.row(r, w)) continue;
            for (const auto& [handle, l] : listeners) {
                if (l.cellChanged) l.cellChanged(r, w);
            }
        }
    }
    // effect is null only from SetBlock, so a block shown as it came brings no rulesApplied.
    if (effect) {
        for (const auto& [handle, l] : listeners) {
            if (l.rulesApplied) l.rulesApplied(*effect);
        }
    }
    RefreshUnsent();
}

void ParameterModel::RememberSensorBlock(const ParameterBlock& block) {
    sensor_ = block;
    sensorKnown_ = true;
    RefreshUnsent();
}

void ParameterModel::ForgetSensorBlock() {
    // sensor_ keeps its old contents but is ignored. The difference becomes empty, and listeners
    // hear once that nothing is unsent.
    sensorKnown_ = false;
    RefreshUnsent();
}

void ParameterModel::RefreshUnsent() {
    BlockDifference unsent =
        sensorKnown_ ? CompareParameterBlocks(block_, sensor_) : BlockDifference{};
    // unsentChanged fires only when the set of differing words or rows changes, not on every edit.
    if (unsent == unsent_) return;
    unsent_ = std::move(unsent);
    const auto listeners = listeners_;
    for (const auto& [handle, l] : listeners) {
        if (l.unsentChanged) l.unsentChanged(unsent_);
    }
}
