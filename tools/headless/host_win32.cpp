// The runner on Windows: its text from the bake, as under node.
#include "draw/baked/baked_glyphs.h"
#include "files/executable_path.h"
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

std::filesystem::path RunnerExecutable() {
  return ExecutablePath();
}

}  // namespace marule
