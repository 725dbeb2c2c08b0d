#include "app/match_loop.h"

#include "app/game_window.h"

namespace marule {

void RunMatch(GameWindow& w) {
  ResetMatch(w.state);
  if (w.QuitRequested) return;
}

}  // namespace marule
