#include "platform/sdl/sdl_media.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "files/data_file.h"
#include "platform/media_check.h"
#include "platform/sdl/tune_synth.h"
#include "platform/sound_font.h"

namespace marule {

namespace {

// The mixer's own MIDI player, where our synthesiser has no sound font: its FluidSynth
// backend does not look for fonts by itself (it reads SDL_SOUNDFONTS, which then stands);
// without one it falls back to Timidity, which finds the freepats set on its own.
void OfferSoundFontToMixer(const std::vector<std::string>& fonts) {
  if (!std::getenv("SDL_SOUNDFONTS") && !fonts.empty()) Mix_SetSoundFonts(fonts.front().c_str());
}

// The largest recording we read, in bytes: the tune's is some 2 MB.
constexpr size_t kMaxRecordingBytes = 32u << 20;

// The mixer's player of a recording, reading it from `bytes`, which must outlive it.
Mix_Music* LoadRecording(const std::vector<uint8_t>& bytes, std::string* why) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    *why = SDL_GetError();
    return nullptr;
  }
  Mix_Music* music = Mix_LoadMUSType_RW(rw, MUS_OGG, 1);
  if (!music) *why = Mix_GetError();
  return music;
}

bool IsTune(std::string_view file) {
  return file.size() > 4 && file.substr(file.size() - 4) == ".mid";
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
    : dataFolder_(std::move(dataFolder)),
      liveTune_(!NamedSoundFonts().empty()),
      fonts_(ChooseSoundFonts()) {
  {
    const QuietAlsaWithoutCard quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystemStarted_ = true;
      Mix_Init(MIX_INIT_MID | MIX_INIT_OGG);
      OfferSoundFontToMixer(fonts_);
      audioOpen_ =
          Mix_OpenAudioDevice(kOutputRate, AUDIO_S16SYS, kOutputChannels, 1024, nullptr, 0) == 0;
    }
  }
  if (!audioOpen_) {
    std::fprintf(stderr, "marule: no sound device to play on (%s); the game plays without sound\n",
                 SDL_GetError());
    return;
  }
  // A mixer channel per channel, so a sound restarts itself but never cuts another off.
  Mix_AllocateChannels(kMediaChannels);
}

TuneSynth* SdlMediaDevice::Synth() {
  // Loading a font costs its tables' memory and time at start-up: only when it is needed.
  if (!synthTried_) synth_ = TuneSynth::Create(fonts_, kOutputRate, log_);
  synthTried_ = true;
  return synth_.get();
}

SdlMediaDevice::~SdlMediaDevice() {
  for (int i = 0; i < kMediaChannels; ++i) CloseSlot(i);
  synth_.reset();
  if (audioOpen_) Mix_CloseAudio();
  if (subsystemStarted_) {
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

SdlMediaDevice::Slot* SdlMediaDevice::SlotOf(int channel) {
  if (channel < 0 || channel >= kMediaChannels) return nullptr;
  return &slots_[static_cast<size_t>(channel)];
}

void SdlMediaDevice::Open(MediaChannel channel, std::string_view file) {
  Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  // A reopen replaces this channel's sound and touches no other.
  CloseSlot(channel.index);
  if (!audioOpen_ || file.empty()) return;
  const std::filesystem::path path = dataFolder_ / file;  // as the messages name it
  const bool tune = IsTune(file);
  std::string why;
  // Read only from the data folder, never through a link out of it.
  std::optional<std::vector<uint8_t>> bytes =
      ReadDataFile(dataFolder_, file, tune ? kMaxMidiBytes : kMaxWaveBytes, &why);
  if (!bytes || !(tune ? CheckMidi(*bytes, &why) : CheckWave(*bytes, &why)))
    return Reject(path, why);
  if (tune && !liveTune_ && OpenRecording(*slot, file)) return;
  if (tune && Synth()) {
    slot->tune = true;
    slot->musicBytes = std::move(*bytes);
    return;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  if (!rw) return Reject(path, SDL_GetError());
  if (tune) {
    slot->music = Mix_LoadMUSType_RW(rw, MUS_MID, 1);
    if (slot->music) slot->musicBytes = std::move(*bytes);
  } else {
    slot->chunk = Mix_LoadWAV_RW(rw, 1);
  }
  if (!slot->music && !slot->chunk) Reject(path, Mix_GetError());
}

bool SdlMediaDevice::OpenRecording(Slot& slot, std::string_view file) {
  const std::string recording = TuneRecordingOf(file);
  std::string why;
  std::optional<std::vector<uint8_t>> bytes =
      ReadDataFile(dataFolder_, recording, kMaxRecordingBytes, &why);
  // The mixer reads the recording from memory while it plays: the bytes stay with it.
  if (bytes && (slot.music = LoadRecording(*bytes, &why))) {
    slot.recording = true;
    slot.musicBytes = std::move(*bytes);
    return true;
  }
  const std::string path = (dataFolder_ / recording).string();
  log_.Once("recording " + path, "cannot play the tune's recording " + Quoted(path) + ": " + why +
                                     "; the tune is synthesised live");
  return false;
}

void SdlMediaDevice::Reject(const std::filesystem::path& path, const std::string& why) {
  // Without the folder every file in it is missing: one line says so for all of them.
  const std::filesystem::path folder = path.parent_path();
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) {
    log_.Once("folder " + folder.string(),
              "no sound folder " + Quoted(folder.string()) + ": the game plays without its sounds");
    return;
  }
  log_.Once("file " + path.string(), "cannot play " + Quoted(path.string()) + ": " + why);
}

void SdlMediaDevice::Close(MediaChannel channel) {
  CloseSlot(channel.index);
}

void SdlMediaDevice::CloseSlot(int channel) {
  Slot* slot = SlotOf(channel);
  if (!slot) return;
  if (slot->chunk) {
    Mix_HaltChannel(channel);
    Mix_FreeChunk(slot->chunk);
    slot->chunk = nullptr;
  }
  if (slot->music || slot->tune) {
    if (musicOwner_ == channel) StopMusic();
    if (slot->music) Mix_FreeMusic(slot->music);
    slot->music = nullptr;
    slot->recording = false;
    slot->tune = false;
    slot->musicBytes = {};
  }
}

void SdlMediaDevice::StopMusic() {
  if (!musicOwner_) return;
  if (slots_[static_cast<size_t>(*musicOwner_)].tune)
    synth_->Stop();
  else
    Mix_HaltMusic();
  musicOwner_.reset();
}

void SdlMediaDevice::Play(MediaChannel channel) {
  Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  if (slot->chunk) {
    // On its own channel a play cuts the running sound and starts again at the top.
    Mix_PlayChannel(channel.index, slot->chunk, 0);
  } else if (slot->tune || slot->music) {
    // One tune at a time, from its top. Our synthesiser takes the mixer's music hook, under
    // which the mixer's own music is not heard: whichever played last lets it go first.
    StopMusic();
    if (slot->recording) {
      // The mixer's rewind of a recording keeps what it had decoded ahead, so the tune
      // would start with a few milliseconds of where it was (and, were it resampled, every
      // sample after them at another phase than the first time): each play gets a fresh
      // player instead.
      std::string why;
      Mix_FreeMusic(slot->music);
      slot->music = LoadRecording(slot->musicBytes, &why);
      if (!slot->music) {
        // It loaded before: only a machine out of memory gets here.
        slot->recording = false;
        slot->musicBytes = {};
        return;
      }
    }
    if (slot->tune) {
      synth_->Play(slot->musicBytes);
      musicOwner_ = channel.index;
    } else if (Mix_PlayMusic(slot->music, 0) == 0) {
      // Once: the match restarts the tune itself.
      musicOwner_ = channel.index;
    }
  }
}

void SdlMediaDevice::Stop(MediaChannel channel) {
  const Slot* slot = SlotOf(channel.index);
  if (!slot) return;
  if (slot->chunk) Mix_HaltChannel(channel.index);
  if ((slot->music || slot->tune) && musicOwner_ == channel.index) StopMusic();
}

int SdlMediaDevice::MixerChannelOf(int channel) const {
  if (channel < 0 || channel >= kMediaChannels) return -1;
  return slots_[static_cast<size_t>(channel)].chunk ? channel : -1;
}

bool SdlMediaDevice::IsLoaded(int channel) const {
  if (channel < 0 || channel >= kMediaChannels) return false;
  const Slot& slot = slots_[static_cast<size_t>(channel)];
  return slot.chunk || slot.music || slot.tune;
}

int SdlMediaDevice::PlayingChannels() const {
  return audioOpen_ ? Mix_Playing(-1) : 0;
}

bool SdlMediaDevice::MusicPlaying() const {
  if (!musicOwner_) return false;
  if (slots_[static_cast<size_t>(*musicOwner_)].tune) return synth_->Playing();
  return Mix_PlayingMusic() != 0;
}

bool SdlMediaDevice::PlaysRecording(int channel) const {
  return channel >= 0 && channel < kMediaChannels && slots_[static_cast<size_t>(channel)].recording;
}

}  // namespace marule
