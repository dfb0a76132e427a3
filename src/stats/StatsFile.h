#pragma once
// The statistics of a session as text: a table for people, CSV for spreadsheets and JSON for
// programs. All three carry the same figures, rounded alike; numbers are written with a
// decimal point whatever the locale.
//
// Figures that cannot be had are "-" in the table and the CSV and null in JSON; a capability
// whose spread is 0 is "inf" (or "-inf") there and null in JSON. Subgroups are counted from 1.

#include <string>
#include <string_view>
#include <vector>

#include "StatsMath.h"

// Names of the modes as the parameter page shows them.
const char* CalcModeName(std::uint16_t calcMode);
const char* EvalModeName(std::uint16_t evalMode);

// value with `decimals` digits after the point; "-" for NaN, "inf" or "-inf".
std::string FormatFigure(double value, int decimals);

// The per-row table as the text formats and the window show it: the column titles (axis names of
// the calculation mode), one row's figures in the same order, and the heading line (frames,
// modes, subgroups and baseline) without its line end.
std::vector<std::string> StatsColumnTitles(const StatsSession& session);
std::vector<std::string> StatsRowFigures(const StatsSession& session, int row);
std::string StatsHeading(const StatsSession& session);
// The run-rule points and alarm changes, one line each (LF), as the table text ends.
std::string StatsEventLines(const StatsSession& session);

// The text formats. Lines end with LF.
std::string StatsTableText(const StatsSession& session);
std::string StatsCsvText(const StatsSession& session);
std::string StatsJsonText(const StatsSession& session);

// A baseline as typed: "K" (the first K subgroups) or "FIRST-LAST" (subgroups counted from 1,
// both included). Sets config.baselineFirst and baselineCount; false when the text is neither.
// Whether the result is usable is StatsConfigProblem's to say.
bool ParseBaseline(std::string_view text, StatsConfig& config);

// The baseline as ParseBaseline takes it: "K" when it starts at the first subgroup, otherwise
// "FIRST-LAST".
std::string BaselineText(const StatsConfig& config);
