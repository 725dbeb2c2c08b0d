// The title screen and its menus: main menu, level select, settings.
#pragma once

namespace marule {

class GameWindow;

// Shows the title and runs the menus. Returns when a match is to start (its parameters
// set, the curtain closed and the one-second pause over) or when QuitRequested is 1.
void RunTitle(GameWindow& window);

}  // namespace marule
