#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <utility>

#include "files/data_file.h"
#include "files/printable.h"
#include "platform/media_check.h"
#include "platform/sdl/windows_media.h"

namespace marule {

namespace {

bool IsTune(std::string_view file) {
  return file.ends_with(".mid");
}

std::string Shown(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return "'" +
         Printable(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())) + "'";
}

}  // namespace

std::string WindowsMediaDevice::RecordingOf(std::string_view file) {
  return std::string(file.substr(0, file.size() - 4)) + ".ogg";
}

WindowsMediaDevice::WindowsMediaDevice(std::filesystem::path dataFolder)
    : dataFolder_(std::move(dataFolder)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    subsystemStarted_ = true;
    Mix_Init(MIX_INIT_OGG);
    audioOpen_ =
        Mix_OpenAudioDevice(kOutputRate, AUDIO_S16SYS, kOutputChannels, 1024, nullptr, 0) == 0;
  }
  if (!audioOpen_) {
    std::fprintf(stderr, "marule: no sound device to play on (%s); the game plays without sound\n",
                 SDL_GetError());
    return;
  }
  // A mixer channel per channel, so a sound restarts itself but never cuts another off.
  Mix_AllocateChannels(kMediaChannels);
}

WindowsMediaDevice::~WindowsMediaDevice() {
  for (int i = 0; i < kMediaChannels; ++i) CloseSlot(i);
  if (audioOpen_) Mix_CloseAudio();
  if (subsystemStarted_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

WindowsMediaDevice::Slot* WindowsMediaDevice::SlotOf(int channel) {
  if (channel < 0 || channel >= kMediaChannels) return nullptr;
  return &slots_[static_cast<size_t>(channel)];
}

void WindowsMediaDevice::Open(MediaChannel channel, std::string_view file) {
  Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  // A reopen replaces this channel's sound and touches no other.
  CloseSlot(channel.index);
  if (!audioOpen_ || file.empty()) return;
  const bool tune = IsTune(file);
  const std::string name = tune ? RecordingOf(file) : std::string(file);
  // As the messages name it, with Windows' separators throughout.
  const std::filesystem::path path = (dataFolder_ / name).make_preferred();
  std::string why;
  // Read only from the data folder, never through a link out of it.
  std::optional<std::vector<uint8_t>> bytes =
      ReadDataFile(dataFolder_, name, tune ? kMaxRecordingBytes : kMaxWaveBytes, &why);
  if (!bytes || (!tune && !CheckWave(*bytes, &why))) return Reject(path, why);
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  if (!rw) return Reject(path, SDL_GetError());
  if (tune) {
    slot->music = Mix_LoadMUSType_RW(rw, MUS_OGG, 1);
    if (slot->music) slot->musicBytes = std::move(*bytes);
  } else {
    slot->chunk = Mix_LoadWAV_RW(rw, 1);
  }
  if (!slot->music && !slot->chunk) Reject(path, Mix_GetError());
}

void WindowsMediaDevice::Reject(const std::filesystem::path& path, const std::string& why) {
  if (said_.insert(Shown(path)).second)
    std::fprintf(stderr, "marule: cannot play %s: %s\n", Shown(path).c_str(), why.c_str());
}

void WindowsMediaDevice::Close(MediaChannel channel) {
  CloseSlot(channel.index);
}

void WindowsMediaDevice::CloseSlot(int channel) {
  Slot* slot = SlotOf(channel);
  if (!slot) return;
  if (slot->chunk) {
    Mix_HaltChannel(channel);
    Mix_FreeChunk(slot->chunk);
    slot->chunk = nullptr;
  }
  if (slot->music) {
    if (musicOwner_ == channel) {
      Mix_HaltMusic();
      musicOwner_.reset();
    }
    Mix_FreeMusic(slot->music);
    slot->music = nullptr;
    slot->musicBytes = {};
  }
}

void WindowsMediaDevice::Play(MediaChannel channel) {
  Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  if (slot->chunk) {
    // On its own channel a play cuts the running sound and starts again at the top.
    Mix_PlayChannel(channel.index, slot->chunk, 0);
  } else if (slot->music) {
    if (Mix_PlayMusic(slot->music, 0) == 0) musicOwner_ = channel.index;
  }
}

void WindowsMediaDevice::Stop(MediaChannel channel) {
  const Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  if (slot->chunk) Mix_HaltChannel(channel.index);
  if (slot->music && musicOwner_ == channel.index) {
    Mix_HaltMusic();
    musicOwner_.reset();
  }
}

}  // namespace marule
