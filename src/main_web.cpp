// marule in a web page: the very same game on the web backend, its text from the bake the
// build made with the desktop's fonts. The page has put the data files in its data folder,
// and names the language it chose (`--lang ja` or `--lang en`, web/page/layout.js). The
// page never ends: each end of the game is followed by a new run.
#include <string>
#include <string_view>

#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "lang/language.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

int main(int argc, char** argv) {
  // The page's own choice; a page that names none gets the game's own language.
  marule::Language language = marule::Language::Japanese;
  if (argc == 3 && std::string_view(argv[1]) == "--lang")
    language = marule::LanguageNamed(argv[2]).value_or(language);
  marule::WebMediaDevice media;
  marule::WebPlatform platform(media);
  marule::BakedText text;
  std::string why;
  if (!text.glyphs().LoadFile(marule::kWebDataFolder, "text.bake", &why)) {
    platform.ShowFatalError("marule: cannot load the text of the game, text.bake: " + why);
    return 1;
  }
  text.glyphs().onMissing = marule::BakedGlyphs::WarnMissing;
  // A tab has no program to end: where the desktop's game ends (Esc on the title), the page
  // starts a new run at its title, as starting the program again would, with nothing kept
  // (settings, the extra game, sounds, keys held). Only a failure ends it for good.
  for (;;) {
    marule::GameWindow window(platform, marule::kWebDataFolder, text, language);
    if (window.Run() != 0) return 1;
  }
}
