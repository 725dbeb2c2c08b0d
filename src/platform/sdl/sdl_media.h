// The media device on SDL2_mixer: every wave channel is a decoded chunk on a mixer channel
// of its own. A tune (a .mid file) plays from its recording, rendered at build time with
// the game's own sound font (platform/sound_font.h), which the mixer decodes for a small
// share of what synthesising it costs. When SDL_SOUNDFONTS names a font, or the recording
// cannot be played, the tune is synthesised live: through our own FluidSynth on the
// mixer's music hook (tune_synth.h), or through the mixer's own MIDI player (Timidity with
// the freepats set) where no General MIDI sound font loads.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sound_log.h"
#include "platform/sdl/tune_synth.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace marule {

class SdlMediaDevice : public MediaDevice {
 public:
  // The mixer's output: signed 16-bit native-endian stereo at this rate.
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputChannels = 2;

  // Opens SDL's audio subsystem and the mixer; the files channels are opened on are read
  // from under `dataFolder`, and only from there. Without an audio device every channel
  // stays silent, and one line on standard error says so; so does each sound file or
  // font that cannot be played, once, and a missing sound folder in one line for all; so
  // does a tune's recording that cannot be played, and the tune is synthesised live.
  // One device per process at a time: SDL's mixer is a single one.
  explicit SdlMediaDevice(std::filesystem::path dataFolder);
  ~SdlMediaDevice() override;
  SdlMediaDevice(const SdlMediaDevice&) = delete;
  SdlMediaDevice& operator=(const SdlMediaDevice&) = delete;

  void Open(MediaChannel channel, std::string_view file) override;
  void Play(MediaChannel channel) override;
  void Stop(MediaChannel channel) override;
  void Close(MediaChannel channel) override;

  // The state behind the calls, for tests and diagnostics.
  bool HasAudio() const { return audioOpen_; }
  // The mixer channel the channel plays on, or -1 while it holds no sound.
  int MixerChannelOf(int channel) const;
  // True while the channel is bound to a decoded sound (a chunk or a tune).
  bool IsLoaded(int channel) const;
  int PlayingChannels() const;
  bool MusicPlaying() const;
  // True while the channel holds a tune that plays from its recording.
  bool PlaysRecording(int channel) const;

 private:
  struct Slot {
    Mix_Chunk* chunk = nullptr;
    // The mixer plays it: the tune's recording, or the tune through its own MIDI player.
    _Mix_Music* music = nullptr;
    bool recording = false;           // music is the tune's recording
    bool tune = false;                // musicBytes are for our synthesiser
    std::vector<uint8_t> musicBytes;  // the tune is read from memory while it plays
  };

  // The channel's slot, or none for a number out of range.
  Slot* SlotOf(int channel);
  void CloseSlot(int channel);
  void StopMusic();
  // Binds the slot to the recording of the tune `file`; false, after one line saying
  // why, when it cannot be played.
  bool OpenRecording(Slot& slot, std::string_view file);
  // Our synthesiser, made when a tune is first to be synthesised; null when no font loads.
  TuneSynth* Synth();
  // Says once why `path` stays silent.
  void Reject(const std::filesystem::path& path, const std::string& why);

  // First, so that it outlives everything that may still log: the synthesiser, the mixer.
  SoundLog log_;
  std::filesystem::path dataFolder_;
  bool subsystemStarted_ = false;
  bool audioOpen_ = false;
  std::array<Slot, kMediaChannels> slots_{};
  // SDL_SOUNDFONTS names a font: the player asks to hear the tune synthesised with it.
  bool liveTune_ = false;
  std::vector<std::string> fonts_;    // the fonts a live tune is synthesised with
  std::optional<int> musicOwner_;     // the channel whose tune last started
  bool synthTried_ = false;           // Synth() has tried to make one
  std::unique_ptr<TuneSynth> synth_;  // null: the mixer's own MIDI player plays the tune
};

}  // namespace marule
