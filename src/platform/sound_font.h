// The General MIDI sound font the tune plays with: the first of Debian's usual ones that
// exists, the small one our install script installs first. The build renders the tune
// with it into a recording beside the MIDI file, which every platform plays; the desktop's
// own synthesiser is handed it where the recording cannot be played.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace marule {

// Empty when none is installed (the mixer then falls back to Timidity's own patches).
std::filesystem::path GeneralMidiSoundFont();

// The extension of a tune's recording, rendered at build time beside its MIDI file
// (tools/render-tune): "snd/bgm.mid" plays from "snd/bgm.ogg".
inline constexpr std::string_view kTuneRecordingExtension = ".ogg";

// The recording of the tune in `midiFile` (a name ending in ".mid").
inline std::string TuneRecordingOf(std::string_view midiFile) {
  std::string name(midiFile.substr(0, midiFile.size() - 4));
  name += kTuneRecordingExtension;
  return name;
}

}  // namespace marule
