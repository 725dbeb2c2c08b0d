/*
 * Supplies font-drawn text, never null, and the executable's path from Linux's /proc, empty when
 * the link cannot be read.
 */
#include "draw/ttf/font_glyphs.h"
#include "host.h"

namespace marule {

std::unique_ptr<TextRenderer> OpenRunnerText(const std::filesystem::path&, std::string*) {
  return std::make_unique<FontText>();
}

std::filesystem::path RunnerExecutable() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace marule
