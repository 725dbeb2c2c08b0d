// marule on Windows: the game in its real window, its text from the bake the build made
// with the desktop's fonts, its data in the folder beside marule.exe, its language the
// first of Japanese and English among the user's Windows display languages.
#include <windows.h>
// After windows.h, which they need. The program's entry is main itself, not SDL's stand-in.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <timeapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "files/executable_path.h"
#include "files/printable.h"
#include "lang/language.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/windows_media.h"

namespace {

// The resolution Windows' timers run at while the game runs, in ms: its default of some
// 15.6 ms would make every frame wait oversleep by most of a frame.
constexpr UINT kTimerResolutionMs = 1;

// Asks for the finer timer resolution for as long as it lives, and gives it back after.
class FineTimer {
 public:
  FineTimer() : granted_(timeBeginPeriod(kTimerResolutionMs) == TIMERR_NOERROR) {}
  ~FineTimer() {
    if (granted_) timeEndPeriod(kTimerResolutionMs);
  }
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

 private:
  bool granted_;
};

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// The user's display languages in the order they prefer them ("ja-JP;en-US"); the first
// the game speaks decides, English when neither is among them.
marule::Language UserLanguage() {
  ULONG count = 0, size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0)
    return marule::Language::English;
  std::wstring names(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size))
    return marule::Language::English;
  // A list of names each ended by a zero, the last by two.
  std::string list;
  for (size_t at = 0; at < names.size() && names[at];) {
    const size_t end = names.find(L'\0', at);
    list += (list.empty() ? "" : ";") + Utf8(std::wstring_view(names).substr(at, end - at));
    at = end + 1;
  }
  return marule::FirstSpokenLanguage(list, ';');
}

// A program with a window has no console of its own: what --help and --version print goes
// to the console they were typed in, or where the standard output was sent.
void ReachConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) != FILE_TYPE_UNKNOWN)
    return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  freopen_s(&ignored, "CONOUT$", "w", stdout);
  freopen_s(&ignored, "CONOUT$", "w", stderr);
}

std::string Usage(const std::filesystem::path& data) {
  std::error_code ec;
  const bool found = std::filesystem::exists(data / "chara.bmp", ec);
  const std::u8string folder = data.u8string();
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
         "\n"
         "The game speaks Japanese, its own language, or English: the first of them among\n"
         "the display languages chosen in Windows' settings decides, English when neither\n"
         "is there.\n"
         "\n"
         "  --help     print this help and exit\n"
         "  --version  print the version and exit\n"
         "\n"
         "The data (chara.bmp, text.bake, snd\\) lies in the folder of marule.exe.\n"
         "Data folder: " +
         marule::Printable(
             std::string_view(reinterpret_cast<const char*>(folder.data()), folder.size())) +
         (found ? "" : " (chara.bmp is missing there)") + "\n";
}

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

int main(int argc, char** argv) {
  SDL_SetMainReady();
  // Beside marule.exe, wherever it was started from: a Windows game is one folder.
  const std::filesystem::path data = marule::FindDataDir(marule::ExecutablePath(), {});
  if (argc > 1) {
    ReachConsole();
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") return Print(Usage(data));
    if (argc == 2 && arg == "--version") return Print("marule " MARULE_VERSION "\n");
    const std::string_view bad = arg == "--help" || arg == "--version" ? argv[2] : arg;
    std::fprintf(stderr, "marule: unrecognised argument '%s'\n\n%s", marule::Printable(bad).c_str(),
                 Usage(data).c_str());
    return 2;
  }
  const FineTimer timer;
  int code;
  {
    marule::WindowsMediaDevice media(data);
    marule::SdlPlatform platform(media);
    marule::BakedText text;
    std::string why;
    if (!text.glyphs().LoadFile(data, "text.bake", &why)) {
      platform.ShowFatalError("marule: cannot load the text of the game, text.bake: " + why);
      SDL_Quit();
      return 1;
    }
    text.glyphs().onMissing = marule::BakedGlyphs::WarnMissing;
    marule::GameWindow window(platform, data, text, UserLanguage());
    code = window.Run();
  }
  SDL_Quit();
  return code;
}
