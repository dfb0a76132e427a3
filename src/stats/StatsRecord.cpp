#include "StatsRecord.h"

namespace {

void HandOver(RecordStats& rs) {
    for (const ClassifiedPoint& p : rs.points)
        AddStatsFrame(rs.stats, p.coords, p.color);
    rs.points.clear();
}

}  // namespace

RecordStats StartRecordStats(const EvaluationTable& table, const StatsConfig& config) {
    RecordStats rs;
    rs.replay = StartRecordReplay(table);
    rs.replay.textWanted = false;
    rs.stats = StartStats(table, config);
    return rs;
}

bool FeedRecordStats(RecordStats& rs, std::string_view piece) {
    rs.replay.points = &rs.points;
    const bool ok = FeedRecordReplay(rs.replay, piece, rs.text);
    rs.replay.points = nullptr;
    HandOver(rs);
    return ok;
}

bool FinishRecordStats(RecordStats& rs) {
    rs.replay.points = &rs.points;
    const bool ok = FinishRecordReplay(rs.replay, rs.text);
    rs.replay.points = nullptr;
    HandOver(rs);
    return ok;
}
