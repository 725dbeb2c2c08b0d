// marule: the game in its real window.
#include <SDL.h>

#include <filesystem>

#include "app/command_line.h"
#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "files/executable_path.h"
#include "lang/language.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// What the help says of this system.
constexpr marule::UsageNotes kNotes = {
    .language =
        "The game speaks Japanese, its own language, or English, as the locale says:\n"
        "LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, read as gettext reads them. The first\n"
        "of Japanese or English they name decides; under C, POSIX or no locale the texts\n"
        "are Japanese, under any other language English. LANG=ja_JP.UTF-8 marule starts\n"
        "it in Japanese, LANG=en_US.UTF-8 marule in English.\n",
    .data =
        "The data (chara.bmp, snd/) comes from the first folder holding chara.bmp: beside\n"
        "the executable, the installed data folder, else the working directory.\n",
    .more = "See marule(6) for the whole manual.\n",
};

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  std::error_code ec;
  const std::filesystem::path data =
      marule::FindDataDir(marule::ExecutablePath(), std::filesystem::current_path(ec));
  if (const auto answered =
          marule::AnswerCommandLine(argc, argv, MARULE_VERSION, marule::Usage(kNotes, data)))
    return *answered;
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
