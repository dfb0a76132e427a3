/*
 * Feeds frames to a StatsSession started from the table and config, and keeps per row the alarm
 * flags last reported. AddFrame can then return just the rows whose capability or run-rule flag
 * now differs. RowJson reads the session's current figures, whether or not they were reported.
 */
#include "StatsAlarms.h"

#include <cmath>

#include "StatsFile.h"
#include "StatsRecord.h"

// stated_ starts all false, one per session row, so a row is first reported when one of its alarms
// is raised.
RowAlarms::RowAlarms(const EvaluationTable& table, const StatsConfig& config)
    : session_(StartFrameStats(table, config)), stated_(session_.rows.size()) {}

const std::vector<int>& RowAlarms::AddFrame(const DataFrame& frame) {
    changed_.clear();
    const std::uint64_t eventsBefore = session_.alarmEventCount;
    AddStatsDataFrame(session_, frame);
    // An alarm changes only at a subgroup's close, which records an event: most frames need
    // no look at the rows.
    if (session_.alarmEventCount == eventsBefore) return changed_;
    // Rows are checked in index order, so changed_ comes out ascending.
    for (int r = 0; r < Rows(); ++r) {
        const RowStats& rs = session_.rows[static_cast<std::size_t>(r)];
        Stated& s = stated_[static_cast<std::size_t>(r)];
        if (rs.capabilityAlarm.on == s.capability && rs.ruleAlarm.on == s.runRule) continue;
        s.capability = rs.capabilityAlarm.on;
        s.runRule = rs.ruleAlarm.on;
        changed_.push_back(r);
    }
    return changed_;
}

// row must lie in 0..Rows()-1; it indexes the vectors unchecked.
std::string RowAlarms::RowJson(int row) const {
    const RowStats& rs = session_.rows[static_cast<std::size_t>(row)];
    const RowSummary sum = SummariseRow(session_, row);
    const bool capability = rs.capabilityAlarm.on;
    const bool runRule = rs.ruleAlarm.on;
    const auto flag = [](bool on) { return on ? "true" : "false"; };
    return "{\"row\":" + std::to_string(row) + ",\"alarm\":" + flag(capability || runRule) +
           ",\"capabilityAlarm\":" + flag(capability) + ",\"runRuleAlarm\":" + flag(runRule) +
           ",\"capability\":" +
           (std::isfinite(sum.capability) ? FormatFigure(sum.capability, 2) : "null") +
           ",\"frames\":" + std::to_string(sum.frames) +
           ",\"subgroups\":" + std::to_string(rs.subgroups) + "}";
}
