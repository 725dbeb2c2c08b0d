// Until the engine lands.
#include "match/engine.h"

namespace marule {
void FillDemoTables(MatchState&) {}
void ResetMatch(MatchState&) {}
}  // namespace marule
