// The General MIDI sound font the tune plays with: the first of Debian's usual ones that
// exists, the small one our install script installs first. The desktop's synthesiser is
// handed it; the browser build renders the tune with it, so both sound alike.
#pragma once

#include <filesystem>

namespace marule {

// Empty when none is installed (the mixer then falls back to Timidity's own patches).
std::filesystem::path GeneralMidiSoundFont();

}  // namespace marule
