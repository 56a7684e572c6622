// ENet is opened when the first network endpoint is: a run that never
// opens one never maps it.
#pragma once

namespace arbor {

// Opens ENet; false when it is missing (networking is then unavailable and
// the program runs on).
bool EnetLoads();

}  // namespace arbor
