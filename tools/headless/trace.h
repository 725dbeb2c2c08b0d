// One line of the state trace: a JSON object with the loop, the menu and the whole
// match state under the names the game uses for them.
#pragma once

#include <cstdint>
#include <string>

namespace marule {
class GameWindow;
std::string TraceLine(const GameWindow& window, uint32_t frame);
}  // namespace marule
