// What the runner takes from where it runs: its text, and where its own executable lies.
// On the desktop (host_desktop.cpp) the text is rendered with the fonts, as the game's is;
// under node (host_node.cpp, the runner compiled with emscripten) and on Windows
// (host_win32.cpp) it comes from the bake the browser draws with, which holds the very same
// pixels (host_baked_text.cpp).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "draw/text.h"

namespace marule {

// The text renderer for a run on the data folder `data`, or null with a reason.
std::unique_ptr<TextRenderer> OpenRunnerText(const std::filesystem::path& data, std::string* why);

// The runner's own executable, where the data may lie beside it; empty where it has none.
std::filesystem::path RunnerExecutable();

}  // namespace marule
