// What the game's command line answers before any window opens: --help, --version and
// the usage error, the same on every desktop; each system's own main says only how its
// player chooses the language and where the data lies.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marule {

// The parts of the help that differ between systems, each a paragraph of whole lines.
struct UsageNotes {
  std::string_view language;  // how the game's language is chosen
  std::string_view data;      // where the data comes from
  std::string_view more;      // where to read on ("" for nothing)
};

// The whole help. It names the data folder this very start would use, so a player can see
// at once where the game looks, and whether the sprite sheet is there.
std::string Usage(const UsageNotes& notes, const std::filesystem::path& data);

// Answers `marule [--help | --version]` with the exit code to end with, or nothing when
// there are no arguments and the game is to start. What it prints must get where it goes:
// a full disk or a closed standard output does not pass for a printed help.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view version,
                                     const std::string& usage);

}  // namespace marule
