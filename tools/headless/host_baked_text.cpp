// The runner's text from the bake the browser draws with, which holds the very same pixels
// as the desktop's fonts: under node and on Windows, where no fonts are looked up.
#include "draw/baked/baked_glyphs.h"
#include "host.h"

namespace marule {

std::unique_ptr<TextRenderer> OpenRunnerText(const std::filesystem::path& data, std::string* why) {
  auto text = std::make_unique<BakedText>();
  if (!text->glyphs().LoadFile(data, "text.bake", why)) {
    *why = "cannot load " + (data / "text.bake").string() + ": " + *why;
    return nullptr;
  }
  text->glyphs().onMissing = BakedGlyphs::WarnMissing;
  return text;
}

}  // namespace marule
