#pragma once
// The operator's parameter set as one object: the block being edited, the block the sensor is
// known to hold (last read from it or written to it) and, as their difference, the work not yet
// sent. Every change of a word or a teach-row cell is announced to the listeners, and the mode
// rules run after every change, so the edited block always obeys them. Pages, the live code and
// the CLI read words from here; controls are views that listen and write back what the operator
// typed. Standard library only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ModeEffect.h"
#include "ParameterBlock.h"

// Where two blocks differ: the general words (in file order) and the teach rows (ascending)
// with any differing value, group or hold. Reserved words are not compared.
struct BlockDifference {
    std::vector<std::size_t> generalWords;
    std::vector<int> teachRows;
    bool Any() const { return !generalWords.empty() || !teachRows.empty(); }
    bool operator==(const BlockDifference&) const = default;
};
BlockDifference CompareParameterBlocks(const ParameterBlock& shown, const ParameterBlock& sensor);

// "parameters: POWER, GAIN" and/or "teach rows: 0, 3-5", one line each; empty when equal.
std::string DescribeDifference(const BlockDifference& difference);

class ParameterModel {
  public:
    // What a listener hears. Any member may stay empty. A word or cell is announced once per
    // change of its value, after the mode rules ran, so a listener reads a block that obeys
    // them; rulesApplied carries the rest of the rules' outcome (dims, displays, messages);
    // unsentChanged tells when what differs from the sensor's block changed (another word or
    // row, or nothing any more).
    struct Listener {
        std::function<void(std::size_t word)> wordChanged;
        std::function<void(std::size_t row, std::size_t rowWord)> cellChanged;
        std::function<void(const ModeEffect& effect)> rulesApplied;
        std::function<void(const BlockDifference& unsent)> unsentChanged;
    };

    // Starts with the block of a parameter file without any key; nothing known of the sensor.
    ParameterModel();
    ParameterModel(const ParameterModel&) = delete;
    ParameterModel& operator=(const ParameterModel&) = delete;

    // Returns a handle for StopListening.
    int Listen(Listener listener);
    void StopListening(int handle);

    const ParameterBlock& Block() const { return block_; }
    std::uint16_t Word(std::size_t word) const { return block_.general[word]; }
    std::uint16_t Cell(std::size_t row, std::size_t rowWord) const {
        return block_.row(row, rowWord);
    }

    // An edit of one general word or one cell of a teach row (value, group or hold). A value
    // the word's descriptor refuses, or an index out of range, changes nothing: false. The mode
    // rules run afterwards (and may force this or other words).
    bool SetWord(std::size_t word, std::uint16_t value);
    bool SetCell(std::size_t row, std::size_t rowWord, std::uint16_t value);
    // A whole new block (GET, a parameter file, restored work). Reserved words travel as given.
    // Announces every word and cell that changed; the mode rules do NOT run: the block is shown
    // as it came, and the caller runs them (RunRules) when the window would.
    void SetBlock(const ParameterBlock& block);
    // Runs the mode rules on the edited block now, announcing the words they force.
    ModeEffect RunRules();
    // A value as a view shows it, stored as given: no descriptor check and no mode rules (for a
    // front end whose controls still run the rules on their own events and which mirrors them
    // here). Announced like an edit; an index out of range or a reserved word is ignored.
    void ShowWord(std::size_t word, std::uint16_t value);
    void ShowCell(std::size_t row, std::size_t rowWord, std::uint16_t value);

    // The parameter set the rules keep selected (only TRIGGER=PARA keeps set 1).
    int ParameterSet() const { return parameterSet_; }
    void SetParameterSet(int set) { parameterSet_ = set; }

    // The sensor's side. Remember: the sensor now holds block (a completed read or write).
    void RememberSensorBlock(const ParameterBlock& block);
    // Nothing is known about the sensor: nothing counts as unsent until the next remember.
    void ForgetSensorBlock();
    bool SensorKnown() const { return sensorKnown_; }
    const ParameterBlock& SensorBlock() const { return sensor_; }
    // What the edited block holds that the sensor does not; empty while the sensor is unknown.
    const BlockDifference& Unsent() const { return unsent_; }
    bool HasUnsentWork() const { return unsent_.Any(); }

  private:
    // Replaces the block, then announces what changed, the rules' outcome when given, and the
    // marker when it turned.
    void Commit(const ParameterBlock& next, const ModeEffect* effect);
    void RefreshUnsent();

    ParameterBlock block_;
    ParameterBlock sensor_;
    bool sensorKnown_ = false;
    BlockDifference unsent_;
    int parameterSet_ = 0;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextHandle_ = 1;
};
