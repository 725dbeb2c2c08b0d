// One line of the state trace: a JSON object with the loop, the menu and the match state
// under the names the game uses for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace marule {
class GameWindow;

// Observable: what a player sees and hears and the rules go by, as the golden runs record
// it (tests/golden/README.md). Full: the whole state besides, for diagnosis.
enum class TraceFields { Observable, Full };
std::string TraceLine(const GameWindow& window, uint32_t frame, TraceFields fields);

// `text` as a JSON string: in quotes, with quotes and backslashes escaped and control
// characters written as \u00XX, so any name or text keeps its line a valid JSON object.
std::string JsonQuoted(std::string_view text);
}  // namespace marule
