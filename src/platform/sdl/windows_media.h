// The media device of the Windows game, on SDL2_mixer: every wave channel a decoded chunk on
// a mixer channel of its own, as on Linux; a tune (a .mid file) plays as its recording
// beside it (snd/bgm.mid as snd/bgm.ogg), made at build time from the very file with the
// desktop's sound font. Windows has no MIDI synthesiser worth the name, and the recording
// costs a fraction of live synthesis.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct Mix_Chunk;
struct _Mix_Music;

namespace marule {

class WindowsMediaDevice : public MediaDevice {
 public:
  // The mixer's output: signed 16-bit native-endian stereo at this rate.
  static constexpr int kOutputRate = 44100;
  static constexpr int kOutputChannels = 2;
  // The largest recording read, in bytes: the tune at 64 kbit/s takes some 2 MB.
  static constexpr size_t kMaxRecordingBytes = 32u << 20;

  // Opens SDL's audio subsystem and the mixer; files are read from under `dataFolder`
  // only. Without an audio device every channel stays silent, and one line on standard
  // error says so; so does each sound file that cannot be played, once.
  explicit WindowsMediaDevice(std::filesystem::path dataFolder);
  ~WindowsMediaDevice() override;
  WindowsMediaDevice(const WindowsMediaDevice&) = delete;
  WindowsMediaDevice& operator=(const WindowsMediaDevice&) = delete;

  void Open(MediaChannel channel, std::string_view file) override;
  void Play(MediaChannel channel) override;
  void Stop(MediaChannel channel) override;
  void Close(MediaChannel channel) override;

  bool HasAudio() const { return audioOpen_; }
  // The file a tune's channel plays: its recording beside it.
  static std::string RecordingOf(std::string_view file);

 private:
  struct Slot {
    Mix_Chunk* chunk = nullptr;
    _Mix_Music* music = nullptr;
    std::vector<uint8_t> musicBytes;  // the mixer reads the recording from here as it plays
  };

  Slot* SlotOf(int channel);
  void CloseSlot(int channel);
  // Says once why `path` stays silent.
  void Reject(const std::filesystem::path& path, const std::string& why);

  std::filesystem::path dataFolder_;
  bool subsystemStarted_ = false;
  bool audioOpen_ = false;
  std::array<Slot, kMediaChannels> slots_{};
  std::optional<int> musicOwner_;  // the channel whose tune last started
  std::set<std::string> said_;     // what was said once already
};

}  // namespace marule
