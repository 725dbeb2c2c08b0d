// marule on Windows: the game in its real window, its text from the bake the build made
// with the desktop's fonts, its data in the folder beside marule.exe, its language the
// first of Japanese and English among the user's Windows display languages.
#include <windows.h>
// After windows.h, which they need. The program's entry is main itself, not SDL's stand-in.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <timeapi.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "files/executable_path.h"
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

// What the help says of this system.
constexpr marule::UsageNotes kNotes = {
    .language =
        "The game speaks Japanese, its own language, or English: the first of them among\n"
        "the display languages chosen in Windows' settings decides, English when neither\n"
        "is there.\n",
    .data = "The data (chara.bmp, text.bake, snd\\) lies in the folder of marule.exe.\n",
    .more = "",
};

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  // Beside marule.exe, wherever it was started from: a Windows game is one folder.
  const std::filesystem::path data = marule::FindDataDir(marule::ExecutablePath(), {});
  if (argc > 1) ReachConsole();
  if (const auto answered =
          marule::AnswerCommandLine(argc, argv, MARULE_VERSION, marule::Usage(kNotes, data)))
    return *answered;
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
