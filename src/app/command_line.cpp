#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/printable.h"

namespace marule {
namespace {

// Prints `text` on standard output and makes sure it got there. Returns the exit code.
int Print(const std::string& text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 && !std::ferror(stdout))
    return 0;
  const int error = errno;
  std::fprintf(stderr, "marule: cannot write to standard output%s%s\n", error ? ": " : "",
               error ? std::strerror(error) : "");
  return 1;
}

}  // namespace

std::string Usage(const UsageNotes& notes, const std::filesystem::path& data) {
  std::string text =
      "Usage: marule [--help | --version]\n"
      "\n"
      "marule is a small arcade game: you (the blue cursor, O pieces) race the computer\n"
      "(the red cursor, X pieces) to set pieces on a 3 x 3 board. At \"SET!!\" the faster\n"
      "press sets a piece on the cell under its cursor; the first to the target score wins.\n"
      "\n"
      "Keys: the cursor keys move, Z or space chooses and sets a piece, Esc leaves a match\n"
      "and quits from the menus; F11 or Alt+Enter switches fullscreen. A gamepad plays as\n"
      "the keyboard does: the D-pad or the left stick moves, the south button is Z, the\n"
      "east button space, Start and Back are Esc.\n"
      "\n"
      "Two players: on the level select a second player presses the right Shift (or a\n"
      "second gamepad's button) to play red. Blue then plays with W A S D and the left\n"
      "Shift, red with the cursor keys and the right Shift. With two gamepads the first\n"
      "is blue and the second red; with one, it is red's and blue keeps the keyboard.\n"
      "Red stays joined from match to match until Back on the level select.\n"
      "\n";
  text += notes.language;
  text +=
      "\n"
      "  --help     print this help and exit\n"
      "  --version  print the version and exit\n"
      "\n";
  text += notes.data;
  // UTF-8 on Windows; on Linux the name's bytes as they are, for Printable to show.
  const std::u8string name = data.u8string();
  std::error_code error;
  text += "Data folder: ";
  text += Printable(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  text +=
      std::filesystem::exists(data / "chara.bmp", error) ? "\n" : " (chara.bmp is missing there)\n";
  text += notes.more;
  return text;
}

std::optional<int> AnswerCommandLine(int argc, char** argv, std::string_view version,
                                     const std::string& usage) {
  if (argc <= 1) return std::nullopt;
  const std::string_view arg = argv[1];
  if (argc == 2 && arg == "--help") return Print(usage);
  if (argc == 2 && arg == "--version") return Print("marule " + std::string(version) + "\n");
  const std::string_view bad = arg == "--help" || arg == "--version" ? argv[2] : arg;
  // Quoted so that an escape sequence in it cannot reach the terminal.
  std::fprintf(stderr, "marule: unrecognised argument '%s'\n\n%s", Printable(bad).c_str(),
               usage.c_str());
  return 2;
}

}  // namespace marule
