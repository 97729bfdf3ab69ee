#pragma once

// What a run's own records say of how its mission ended, for the results of its replay: the
// waypoint.csv lines stop at the last waypoint change, so the end comes from the summary.

#include "config/metadata.hpp"
#include "msg/mission_progress.hpp"

namespace aerovant::session {

// Gives the progress the mission status and the counts of reached and timed-out waypoints of the
// flight manager's report in the summary, and, when a rule ended the run, that rule (its trigger)
// and the status text the rule left, as at the end of the live run. Without a report the status
// follows the rule, and the counts the waypoint records.
void applyRecordedOutcome(msg::MissionProgress& progress, const RunSummary& summary);

}  // namespace aerovant::session
