// marule in a web page: the very same game on the web backend, its text from the bake the
// build made with the desktop's fonts. The page has put the data files in its data folder.
#include <string>

#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

int main() {
  marule::WebMediaDevice media;
  marule::WebPlatform platform(media);
  marule::BakedText text;
  std::string why;
  if (!text.glyphs().LoadFile(marule::kWebDataFolder, "text.bake", &why)) {
    platform.ShowFatalError("marule: cannot load the text of the game, text.bake: " + why);
    return 1;
  }
  text.glyphs().onMissing = marule::BakedGlyphs::WarnMissing;
  marule::GameWindow window(platform, marule::kWebDataFolder, text);
  return window.Run();
}
