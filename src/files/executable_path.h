// The program's own file, as the operating system tells it: the data is looked for beside
// it. Each system has its own way to ask (executable_path_linux.cpp, ...).
#pragma once

#include <filesystem>

namespace marule {

// The running program's file, symbolic links resolved; empty when the system cannot say.
std::filesystem::path ExecutablePath();

}  // namespace marule
