// The runner on Windows: its text from the bake, as under node, and its executable named
// by the system.
#include <windows.h>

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

std::filesystem::path RunnerExecutable() {
  // Long paths: the buffer grows until the whole name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) return std::filesystem::path(name.substr(0, n));
    name.resize(name.size() * 2);
  }
}

}  // namespace marule
