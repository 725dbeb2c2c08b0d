#include "platform/sound_font.h"

namespace marule {

std::filesystem::path GeneralMidiSoundFont() {
  // In the order we prefer them: the 6 MB TimGM6mb first (scripts/install-deps installs
  // it), then whatever the system names its default, then the 148 MB FluidR3.
  static constexpr const char* kSoundFonts[] = {
      "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf3/default-GM.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf3/FluidR3_GM.sf3",
  };
  for (const char* path : kSoundFonts) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return {};
}

}  // namespace marule
