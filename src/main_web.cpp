// marule in a web page: the very same game on the web backend, its text from the bake the
// build made with the desktop's fonts. The page has put the data files under /data, and
// names the language it chose (`--lang ja` or `--lang en`, web/page.js).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "lang/language.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kTextBake = "/data/text.bake";

void WarnMissing(std::string_view text, int size) {
  std::fprintf(stderr, "marule: no baked text for \"%.*s\" at %d points\n",
               static_cast<int>(text.size()), text.data(), size);
}

}  // namespace

int main(int argc, char** argv) {
  // The page's own choice; a page that names none gets the game's own language.
  marule::Language language = marule::Language::Japanese;
  if (argc == 3 && std::string_view(argv[1]) == "--lang")
    language = marule::LanguageNamed(argv[2]).value_or(language);
  marule::WebMediaDevice media;
  marule::WebPlatform platform(media);
  marule::BakedGlyphs glyphs;
  std::string why = "cannot be opened";
  std::ifstream in(kTextBake, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (!in.is_open() || !glyphs.Load(bytes, &why)) {
    platform.ShowFatalError("marule: cannot load the text of the game, text.bake: " + why);
    return 1;
  }
  glyphs.onMissing = WarnMissing;
  marule::CachedText text(glyphs);
  marule::GameWindow window(platform, kDataDir, text, language);
  return window.Run();
}
