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

namespace marule {

namespace {

// The mixer's own MIDI player, where our synthesiser has no sound font: its FluidSynth
// backend does not look for fonts by itself (it reads SDL_SOUNDFONTS, which then stands);
// without one it falls back to Timidity, which finds the freepats set on its own.
void OfferSoundFontToMixer(const std::vector<std::string>& fonts) {
  if (!std::getenv("SDL_SOUNDFONTS") && !fonts.empty()) Mix_SetSoundFonts(fonts.front().c_str());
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
    : dataFolder_(std::move(dataFolder)) {
  const std::vector<std::string> fonts = ChooseSoundFonts();
  {
    const QuietAlsaWithoutCard quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystemStarted_ = true;
      Mix_Init(MIX_INIT_MID);
      OfferSoundFontToMixer(fonts);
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
  synth_ = TuneSynth::Create(fonts, kOutputRate, log_);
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
  if (tune && synth_) {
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
    slot->tune = false;
    slot->musicBytes = {};
  }
}

void SdlMediaDevice::StopMusic() {
  if (synth_)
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
  } else if (slot->tune) {
    synth_->Play(slot->musicBytes);
    musicOwner_ = channel.index;
  } else if (slot->music) {
    if (Mix_PlayMusic(slot->music, 0) == 0) musicOwner_ = channel.index;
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
  if (synth_) return synth_->Playing();
  return audioOpen_ && Mix_PlayingMusic() != 0;
}

}  // namespace marule
