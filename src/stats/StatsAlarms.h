#pragma once
// The alarm state of each evaluated row as a watcher tells it to the plant: per row whether its
// capability alarm and its run-rule alarm are raised, said again whenever either changes. The
// statistics behind it are a StatsSession fed with the frames as they come, so the states are
// those the window and kolvex-cli stats show for the same frames.

#include <cstdint>
#include <string>
#include <vector>

#include "DataFrame.h"
#include "StatsMath.h"

class RowAlarms {
  public:
    RowAlarms(const EvaluationTable& table, const StatsConfig& config);

    // The evaluated rows (none in the threshold modes).
    int Rows() const { return static_cast<int>(stated_.size()); }

    // Takes the next frame. The rows whose alarm state it changed since last said, ascending;
    // valid until the next call.
    const std::vector<int>& AddFrame(const DataFrame& frame);

    // The row's state as one JSON object:
    // {"row":R,"alarm":A,"capabilityAlarm":C,"runRuleAlarm":U,"capability":X,"frames":N,
    //  "subgroups":S}, A being C or U, X the capability the alarm watches (2 decimals; null
    // while it cannot be had or its spread is 0), N the row's frames and S its closed subgroups.
    std::string RowJson(int row) const;

    const StatsSession& session() const { return session_; }

  private:
    struct Stated {
        bool capability = false;
        bool runRule = false;
    };
    StatsSession session_;
    std::vector<Stated> stated_;
    std::vector<int> changed_;
};
