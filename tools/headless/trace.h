// One line of the state trace: a JSON object with the loop, the menu and the whole
// match state under the names the game uses for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marule {
class GameWindow;
std::string TraceLine(const GameWindow& window, uint32_t frame);

// `text` as a JSON string: in quotes, with quotes and backslashes escaped and control
// characters written as \u00XX, so any name or text keeps its line a valid JSON object.
std::string JsonQuoted(std::string_view text);
}  // namespace marule
