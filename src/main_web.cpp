// marule in a web page: the very same game on the web backend, its text from the bake the
// build made with the desktop's fonts. The page has put the data files under /data.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/baked/baked_glyphs.h"
#include "files/data_file.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr const char* kTextBake = "text.bake";
// The bake of every text the game draws is some 200 KB.
constexpr size_t kMaxTextBakeBytes = 16u << 20;

void WarnMissing(std::string_view text, int size) {
  std::fprintf(stderr, "marule: no baked text for \"%.*s\" at %d points\n",
               static_cast<int>(text.size()), text.data(), size);
}

}  // namespace

int main() {
  marule::WebMediaDevice media;
  marule::WebPlatform platform(media);
  marule::BakedGlyphs glyphs;
  std::string why;
  const std::optional<std::vector<uint8_t>> bytes =
      marule::ReadDataFile(kDataDir, kTextBake, kMaxTextBakeBytes, &why);
  if (!bytes || !glyphs.Load(*bytes, &why)) {
    platform.ShowFatalError("marule: cannot load the text of the game, text.bake: " + why);
    return 1;
  }
  glyphs.onMissing = WarnMissing;
  marule::CachedText text(glyphs);
  marule::GameWindow window(platform, kDataDir, text);
  return window.Run();
}
