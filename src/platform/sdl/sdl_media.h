// The media device on SDL2_mixer: every effect alias is a decoded chunk on a mixer channel
// of its own, the music alias a MIDI tune played through our own FluidSynth on the mixer's
// music hook (tune_synth.h), or through the mixer's own MIDI player (Timidity with the
// freepats set) where no General MIDI sound font loads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "match/sound_sink.h"
#include "platform/platform.h"
#include "platform/sdl/tune_synth.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace marule {

class SdlMediaDevice : public MediaDevice {
 public:
  // The mixer's output: signed 16-bit native-endian stereo at this rate.
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputChannels = 2;

  // Opens SDL's audio subsystem and the mixer; the "snd/..." files of the commands are
  // read from under `dataFolder`. Without an audio device every alias stays silent.
  // One device per process at a time: SDL's mixer is a single one.
  explicit SdlMediaDevice(std::filesystem::path dataFolder);
  ~SdlMediaDevice() override;
  SdlMediaDevice(const SdlMediaDevice&) = delete;
  SdlMediaDevice& operator=(const SdlMediaDevice&) = delete;

  void Send(std::string_view command) override;

  // The state behind the commands, for tests and diagnostics.
  bool HasAudio() const { return audioOpen_; }
  // The mixer channel the alias plays on, or -1 while it holds no sound.
  int MixerChannelOf(Alias alias) const;
  // True while the alias is bound to a decoded sound (a chunk or the tune).
  bool IsLoaded(Alias alias) const;
  int PlayingChannels() const;
  bool MusicPlaying() const;

 private:
  struct Slot {
    Mix_Chunk* chunk = nullptr;
    _Mix_Music* music = nullptr;      // the mixer's own player, without a synthesiser of ours
    bool tune = false;                // musicBytes are for our synthesiser
    std::vector<uint8_t> musicBytes;  // the tune is read from memory while it plays
  };

  void Open(Alias alias, std::string_view file);
  void Close(Alias alias);
  void Play(Alias alias);
  void Stop(Alias alias);
  void StopMusic();

  std::filesystem::path dataFolder_;
  bool subsystemStarted_ = false;
  bool audioOpen_ = false;
  std::array<Slot, kAliasCount> slots_{};
  std::optional<Alias> musicOwner_;   // the alias whose tune the mixer last started
  std::unique_ptr<TuneSynth> synth_;  // null: the mixer's own MIDI player plays the tune
};

}  // namespace marule
