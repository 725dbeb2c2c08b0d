// The match loop: start, frames, result, closing curtain.
#pragma once

namespace marule {

class GameWindow;

// Runs one match (or the rules demonstration) with the parameters the title set.
// Returns after the closing curtain, or at once when QuitRequested is 1.
void RunMatch(GameWindow& window);

}  // namespace marule
