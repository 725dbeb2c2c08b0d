#include "platform/sdl/sdl_media.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/media_check.h"
#include "sound/channels.h"

namespace marule {

namespace {

// General MIDI soundfonts where Debian puts them, best first. The mixer's FluidSynth
// backend does not look for them by itself; without one it falls back to Timidity, which
// finds the freepats set on its own.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/FluidR3_GM.sf3",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
};

void ChooseSoundFont() {
  for (const char* path : kSoundFonts) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      Mix_SetSoundFonts(path);
      return;
    }
  }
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

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// On a machine without a sound card, ALSA explains at length on the terminal why its
// default device cannot be opened, before anything of ours. There, and only while SDL
// looks for an audio device, its messages are dropped: the game says it plays without
// sound in one line of its own. Where a card exists, whatever ALSA says is a real error
// and reaches the terminal as ALSA prints it; after the search it always does.
class QuietAlsaWithoutCard {
 public:
  QuietAlsaWithoutCard() {
    int card = -1;
    quiet_ = snd_card_next(&card) != 0 || card < 0;
    if (quiet_) snd_lib_error_set_handler(IgnoreAlsaMessage);
  }
  ~QuietAlsaWithoutCard() {
    if (quiet_) snd_lib_error_set_handler(nullptr);  // ALSA's own handler again
  }
  QuietAlsaWithoutCard(const QuietAlsaWithoutCard&) = delete;
  QuietAlsaWithoutCard& operator=(const QuietAlsaWithoutCard&) = delete;

 private:
  bool quiet_ = false;
};

}  // namespace

SdlMediaDevice::SdlMediaDevice(std::filesystem::path dataFolder)
    : dataFolder_(std::move(dataFolder)) {
  {
    const QuietAlsaWithoutCard quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystemStarted_ = true;
      Mix_Init(MIX_INIT_MID);
      ChooseSoundFont();
      audioOpen_ =
          Mix_OpenAudioDevice(kOutputRate, AUDIO_S16SYS, kOutputChannels, 1024, nullptr, 0) == 0;
    }
  }
  if (!audioOpen_) {
    std::fprintf(stderr, "marule: no sound device to play on (%s); the game plays without sound\n",
                 SDL_GetError());
    return;
  }
  // One channel per alias, so an alias restarts itself but never cuts another off.
  Mix_AllocateChannels(kAliasCount);
}

SdlMediaDevice::~SdlMediaDevice() {
  for (int i = 0; i < kAliasCount; ++i) Close(static_cast<Alias>(i));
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
  if (slot.music) {
    if (musicOwner_ == alias) {
      Mix_HaltMusic();
      musicOwner_.reset();
    }
    Mix_FreeMusic(slot.music);
    slot.music = nullptr;
    slot.musicBytes = {};
  }
}

void SdlMediaDevice::Play(Alias alias) {
  Slot& slot = slots_[static_cast<size_t>(alias)];
  if (slot.chunk) {
    // On its own channel a play cuts the running sound and starts again at the top.
    Mix_PlayChannel(ChannelOf(alias), slot.chunk, 0);
  } else if (slot.music) {
    if (Mix_PlayMusic(slot.music, 0) == 0) musicOwner_ = alias;
  }
}

void SdlMediaDevice::Stop(Alias alias) {
  const Slot& slot = slots_[static_cast<size_t>(alias)];
  if (slot.chunk) Mix_HaltChannel(ChannelOf(alias));
  if (slot.music && musicOwner_ == alias) {
    Mix_HaltMusic();
    musicOwner_.reset();
  }
}

int SdlMediaDevice::MixerChannelOf(Alias alias) const {
  return slots_[static_cast<size_t>(alias)].chunk ? ChannelOf(alias) : -1;
}

bool SdlMediaDevice::IsLoaded(Alias alias) const {
  const Slot& slot = slots_[static_cast<size_t>(alias)];
  return slot.chunk || slot.music;
}

int SdlMediaDevice::PlayingChannels() const {
  return audioOpen_ ? Mix_Playing(-1) : 0;
}

bool SdlMediaDevice::MusicPlaying() const {
  return audioOpen_ && Mix_PlayingMusic() != 0;
}

}  // namespace marule
