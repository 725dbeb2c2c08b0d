#include "platform/sdl/sdl_media.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/media_check.h"
#include "sound/channels.h"

namespace marule {

namespace {

// The mixer's own MIDI player, where our synthesiser has no sound font: its FluidSynth
// backend does not look for fonts by itself (it reads SDL_SOUNDFONTS, which then stands);
// without one it falls back to Timidity, which finds the freepats set on its own.
void OfferSoundFontToMixer(const std::vector<std::string>& fonts) {
  if (!std::getenv("SDL_SOUNDFONTS") && !fonts.empty()) Mix_SetSoundFonts(fonts.front().c_str());
}

// Up to kMaxWords blank-separated words; none when the command has more.
constexpr size_t kMaxWords = 6;
struct Words {
  std::array<std::string_view, kMaxWords> word{};
  size_t count = 0;
};

std::optional<Words> Split(std::string_view command) {
  Words w;
  size_t pos = 0;
  while (pos < command.size()) {
    if (command[pos] == ' ') {
      ++pos;
      continue;
    }
    const size_t end = std::min(command.find(' ', pos), command.size());
    if (w.count == kMaxWords) return std::nullopt;
    w.word[w.count++] = command.substr(pos, end - pos);
    pos = end;
  }
  return w;
}

// The alias whose table file is `file`; only these sixteen paths can ever be opened.
std::optional<Alias> TableFile(std::string_view file) {
  for (int i = 0; i < kAliasCount; ++i) {
    if (AliasFile(static_cast<Alias>(i)) == file) return static_cast<Alias>(i);
  }
  return std::nullopt;
}

int ChannelOf(Alias alias) {
  return static_cast<int>(alias);
}

}  // namespace

SdlMediaDevice::SdlMediaDevice(std::filesystem::path dataFolder)
    : dataFolder_(std::move(dataFolder)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  subsystemStarted_ = true;
  Mix_Init(MIX_INIT_MID);
  const std::vector<std::string> fonts = ChooseSoundFonts();
  OfferSoundFontToMixer(fonts);
  if (Mix_OpenAudioDevice(kOutputRate, AUDIO_S16SYS, kOutputChannels, 1024, nullptr, 0) != 0) {
    return;
  }
  audioOpen_ = true;
  // One channel per alias, so an alias restarts itself but never cuts another off.
  Mix_AllocateChannels(kAliasCount);
  synth_ = TuneSynth::Create(fonts, kOutputRate);
}

SdlMediaDevice::~SdlMediaDevice() {
  for (int i = 0; i < kAliasCount; ++i) Close(static_cast<Alias>(i));
  synth_.reset();
  if (audioOpen_) Mix_CloseAudio();
  if (subsystemStarted_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlMediaDevice::Send(std::string_view command) {
  const std::optional<Words> split = Split(command);
  if (!split || split->count < 2) return;
  const auto& w = split->word;
  const size_t n = split->count;
  if (w[0] == "open") {
    if (n != 4 || w[2] != "alias") return;
    if (const auto alias = AliasFromName(w[3])) Open(*alias, w[1]);
    return;
  }
  const std::optional<Alias> alias = AliasFromName(w[1]);
  if (!alias) return;
  if (w[0] == "close" && n == 2) {
    Close(*alias);
  } else if (w[0] == "stop" && n == 2) {
    Stop(*alias);
  } else if (w[0] == "play") {
    // "play X", optionally "notify", optionally "from 0": we only ever start at the top.
    size_t i = 2;
    if (i < n && w[i] == "notify") ++i;
    if (i + 1 < n && w[i] == "from" && w[i + 1] == "0") i += 2;
    if (i == n) Play(*alias);
  }
}

void SdlMediaDevice::Open(Alias alias, std::string_view file) {
  // A reopen replaces this alias's sound and touches no other.
  Close(alias);
  if (file == "null" || !audioOpen_) return;
  const std::optional<Alias> owner = TableFile(file);
  if (!owner) return;
  const std::filesystem::path path = dataFolder_ / std::filesystem::path(file);
  Slot& slot = slots_[static_cast<size_t>(alias)];
  if (IsMusic(*owner)) {
    std::optional<std::vector<uint8_t>> bytes = ReadFileCapped(path, kMaxMidiBytes);
    if (!bytes || !CheckMidi(*bytes)) return;
    if (synth_) {
      slot.tune = true;
      slot.musicBytes = std::move(*bytes);
      return;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    if (!rw) return;
    slot.music = Mix_LoadMUSType_RW(rw, MUS_MID, 1);
    if (slot.music) slot.musicBytes = std::move(*bytes);
  } else {
    const std::optional<std::vector<uint8_t>> bytes = ReadFileCapped(path, kMaxWaveBytes);
    if (!bytes || !CheckWave(*bytes)) return;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    if (!rw) return;
    slot.chunk = Mix_LoadWAV_RW(rw, 1);
  }
}

void SdlMediaDevice::Close(Alias alias) {
  Slot& slot = slots_[static_cast<size_t>(alias)];
  if (slot.chunk) {
    Mix_HaltChannel(ChannelOf(alias));
    Mix_FreeChunk(slot.chunk);
    slot.chunk = nullptr;
  }
  if (slot.music || slot.tune) {
    if (musicOwner_ == alias) StopMusic();
    if (slot.music) Mix_FreeMusic(slot.music);
    slot.music = nullptr;
    slot.tune = false;
    slot.musicBytes = {};
  }
}

void SdlMediaDevice::StopMusic() {
  if (synth_)
    synth_->Stop();
  else
    Mix_HaltMusic();
  musicOwner_.reset();
}

void SdlMediaDevice::Play(Alias alias) {
  Slot& slot = slots_[static_cast<size_t>(alias)];
  if (slot.chunk) {
    // On its own channel a play cuts the running sound and starts again at the top.
    Mix_PlayChannel(ChannelOf(alias), slot.chunk, 0);
  } else if (slot.tune) {
    synth_->Play(slot.musicBytes);
    musicOwner_ = alias;
  } else if (slot.music) {
    if (Mix_PlayMusic(slot.music, 0) == 0) musicOwner_ = alias;
  }
}

void SdlMediaDevice::Stop(Alias alias) {
  const Slot& slot = slots_[static_cast<size_t>(alias)];
  if (slot.chunk) Mix_HaltChannel(ChannelOf(alias));
  if ((slot.music || slot.tune) && musicOwner_ == alias) StopMusic();
}

int SdlMediaDevice::MixerChannelOf(Alias alias) const {
  return slots_[static_cast<size_t>(alias)].chunk ? ChannelOf(alias) : -1;
}

bool SdlMediaDevice::IsLoaded(Alias alias) const {
  const Slot& slot = slots_[static_cast<size_t>(alias)];
  return slot.chunk || slot.music || slot.tune;
}

int SdlMediaDevice::PlayingChannels() const {
  return audioOpen_ ? Mix_Playing(-1) : 0;
}

bool SdlMediaDevice::MusicPlaying() const {
  if (synth_) return synth_->Playing();
  return audioOpen_ && Mix_PlayingMusic() != 0;
}

}  // namespace marule
