#include "draw/ttf/font_glyphs.h"
#include "files/executable_path.h"
#include "host.h"

namespace marule {

std::unique_ptr<TextRenderer> OpenRunnerText(const std::filesystem::path&, std::string*) {
  return std::make_unique<FontText>();
}

std::filesystem::path RunnerExecutable() {
  return ExecutablePath();
}

}  // namespace marule
