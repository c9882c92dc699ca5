// The level funnel as the studio reads it: JSON for tools, and one HTML page
// with a table and plots drawn in the page itself (inline SVG, no script, no
// framework), laid out for a phone's width.
//
//   {"levels":[{"level":1,"template":"Level_1F","starts":10,"wins":8,"losses":2,
//               "fail_rate":0.2,"attempts_per_win":1.25,"stopped":1},...]}
//
// fail_rate = losses / (wins + losses) and attempts_per_win = starts / wins,
// null when their divisor is 0. "stopped": installs whose last event is at
// this level and not a win (see store.h).
#pragma once

#include <string>
#include <vector>

#include "collect/store.h"

namespace collect {

std::string FunnelJson(const std::vector<FunnelRow>& rows);
std::string FunnelHtml(const std::vector<FunnelRow>& rows);

}  // namespace collect
