// marule: the game in its real window.
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "files/executable_path.h"
#include "files/printable.h"
#include "lang/language.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// What `marule --help` prints; it names the data folder this very start would use, so a
// player can see at once where the game looks.
std::string Usage(const std::filesystem::path& data) {
  std::error_code ec;
  const bool found = std::filesystem::exists(data / "chara.bmp", ec);
  return "Usage: marule [--help | --version]\n"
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
         "\n"
         "The game speaks Japanese, its own language, or English, as the locale says:\n"
         "LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, read as gettext reads them. The first\n"
         "of Japanese or English they name decides; under C, POSIX or no locale the texts\n"
         "are Japanese, under any other language English. LANG=ja_JP.UTF-8 marule starts\n"
         "it in Japanese, LANG=en_US.UTF-8 marule in English.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "The data (chara.bmp, snd/) comes from the first folder holding chara.bmp: beside\n"
         "the executable, the installed data folder, else the working directory.\n"
         "Data folder: " +
         marule::Printable(data.string()) + (found ? "" : " (chara.bmp is missing there)") +
         "\n"
         "See marule(6) for the whole manual.\n";
}

// Prints `text` on standard output and makes sure it got there: a full disk or a closed
// standard output must not pass for a printed help. Returns the exit code.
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

int main(int argc, char** argv) {
  SDL_SetMainReady();
  std::error_code ec;
  const std::filesystem::path data =
      marule::FindDataDir(marule::ExecutablePath(), std::filesystem::current_path(ec));
  if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") return Print(Usage(data));
    if (argc == 2 && arg == "--version") return Print("marule " MARULE_VERSION "\n");
    const std::string_view bad = arg == "--help" || arg == "--version" ? argv[2] : arg;
    // Quoted so that an escape sequence in it cannot reach the terminal.
    std::fprintf(stderr, "marule: unrecognised argument '%s'\n\n%s", marule::Printable(bad).c_str(),
                 Usage(data).c_str());
    return 2;
  }
  int code;
  {
    marule::SdlMediaDevice media(data);
    marule::SdlPlatform platform(media);
    marule::FontText text;
    const marule::Language language =
        marule::ChooseLanguage(marule::LocaleVariablesFromEnvironment());
    marule::GameWindow window(platform, data, text, language);
    code = window.Run();
  }
  SDL_Quit();
  return code;
}
