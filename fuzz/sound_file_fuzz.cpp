// Bytes as a file under snd/, through the checks that stand between the files and the
// mixer: both header checks on the bytes (libFuzzer hands them over in a buffer of exactly
// their size, so a read past the end is caught), and the wave load path of the SDL media
// device (the capped read of the file, the header check, SDL's decoder and conversion) on
// SDL's dummy audio driver. Each run must end cleanly: every refusal says why, the device
// holds a wave only if the check accepted it, and a wave the check accepts is the very
// sound SDL's loader reads from it (so the length the check judged is what gets decoded).
//
// A tune the check accepts goes on to the synthesiser, which loads its whole soundfont for
// every tune (over 100 ms with Debian's default one): through the device that would put a
// million executions out of reach, so a tune stops at its check here.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

#include "platform/media_check.h"
#include "platform/sdl/sdl_media.h"

namespace {

namespace fs = std::filesystem;
using marule::MediaChannel;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "sound_file_fuzz: %s\n", what.c_str());
  std::abort();
}

SDL_AudioFormat SampleFormat(const marule::WaveSound& sound) {
  if (sound.format == 3) return AUDIO_F32LSB;
  return sound.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

// What SDL's loader reads from a wave the check accepted must be what the check judged.
void CompareWithSdlsLoader(std::span<const uint8_t> bytes, const marule::WaveSound& judged) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec loaded{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &loaded, &samples, &length))
    Fault(std::string("SDL's loader refused a wave the check accepted: ") + SDL_GetError());
  SDL_FreeWAV(samples);
  const uint64_t frameBytes = uint64_t{judged.channels} * judged.bits / 8;
  if (loaded.freq != static_cast<int>(judged.rate) || loaded.channels != judged.channels ||
      loaded.format != SampleFormat(judged) || length != judged.frames * frameBytes) {
    Fault("SDL's loader read " + std::to_string(length) + " bytes at " +
          std::to_string(loaded.freq) + " Hz, " + std::to_string(loaded.channels) +
          " channels, the check judged " + std::to_string(judged.frames) + " frames at " +
          std::to_string(judged.rate) + " Hz, " + std::to_string(judged.channels) + " channels");
  }
}

// The mixer is one per process, and opening it costs far more than a run: one device over
// a data folder of this process's own (the soak runs several at once) serves every run.
struct Rig {
  static fs::path Folder() {
    // Never the machine's sound card, whatever the environment says.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const fs::path folder = fs::path(MARULE_BUILD_DIR) / "sound-fuzz" / std::to_string(::getpid());
    fs::create_directories(folder / "snd");
    return folder;
  }
  ~Rig() {
    std::error_code error;
    fs::remove_all(folder, error);
  }
  fs::path folder = Folder();
  marule::SdlMediaDevice device{folder};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Rig rig;
  if (!rig.device.HasAudio()) Fault("no audio device, not even the dummy one");
  const std::span<const uint8_t> bytes(data, size);

  std::string why;
  const std::optional<marule::WaveSound> judged = marule::JudgeWave(bytes, &why);
  const bool wave = judged.has_value();
  if (!wave && why.empty()) Fault("a wave refused without a reason");
  if (judged) CompareWithSdlsLoader(bytes, *judged);
  why.clear();
  const bool tune = marule::CheckMidi(bytes, &why);
  if (!tune && why.empty()) Fault("a tune refused without a reason");

  std::ofstream(rig.folder / "snd/fuzz.wav", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const MediaChannel channel{0, "Fuzz"};
  rig.device.Open(channel, "snd/fuzz.wav");
  if (rig.device.IsLoaded(channel.index) && !wave) Fault("the device took a refused wave");
  rig.device.Play(channel);
  rig.device.Stop(channel);
  rig.device.Close(channel);
  return 0;
}
