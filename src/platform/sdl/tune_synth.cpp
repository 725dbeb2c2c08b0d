#include "platform/sdl/tune_synth.h"

#include "platform/sdl/sound_log.h"
#include "platform/sound_font.h"

#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

namespace marule {

namespace {

// The mixer plays music at full volume, which its FluidSynth player turns into a gain of
// 1.2; the same here keeps the tune as loud against the effects as it always was.
constexpr double kGain = 1.2;

// FluidSynth fades a released note linearly in decibels, over the full 96 dB of its
// volume envelope in the note's release time (the generator in timecents, held to the
// range FluidSynth holds it to).
constexpr double kEnvelopeDb = 96;
constexpr double kMinReleaseTimecents = -7200, kMaxReleaseTimecents = 8000;
// The release a fade that has become inaudible is given: the whole envelope in an eighth
// of a second, so the rest of it (at most the 36 dB under 60) in under 50 ms.
constexpr float kEndingReleaseTimecents = -3600;

}  // namespace

void ReleaseTails::Shorten(fluid_synth_t* synth, int64_t frame, double rate) {
  std::array<fluid_voice_t*, kMaxVoices> voices{};
  fluid_synth_get_voicelist(synth, voices.data(), kMaxVoices, -1);
  int kept = 0;
  for (fluid_voice_t* voice : voices) {
    if (!voice) break;
    if (fluid_voice_is_on(voice) || fluid_voice_is_sustained(voice) ||
        fluid_voice_is_sostenuto(voice))
      continue;
    const unsigned id = fluid_voice_get_id(voice);
    Fading f{voice, id, frame, false};
    for (int i = 0; i < count_; ++i) {
      if (fading_[static_cast<size_t>(i)].voice == voice &&
          fading_[static_cast<size_t>(i)].id == id) {
        f = fading_[static_cast<size_t>(i)];
        break;
      }
    }
    if (!f.shortened) {
      const double tc =
          std::clamp(static_cast<double>(fluid_voice_gen_get(voice, GEN_VOLENVRELEASE)),
                     kMinReleaseTimecents, kMaxReleaseTimecents);
      const double releaseSeconds = std::exp2(tc / 1200);
      const double fadedDb =
          kEnvelopeDb * static_cast<double>(frame - f.since) / rate / releaseSeconds;
      if (fadedDb >= db_) {
        fluid_voice_gen_set(voice, GEN_VOLENVRELEASE, kEndingReleaseTimecents);
        fluid_voice_update_param(voice, GEN_VOLENVRELEASE);
        f.shortened = true;
      }
    }
    next_[static_cast<size_t>(kept++)] = f;
  }
  std::swap(fading_, next_);
  count_ = kept;
}

std::vector<std::string> NamedSoundFonts() {
  std::vector<std::string> fonts;
  if (const char* named = std::getenv("SDL_SOUNDFONTS")) {
    std::string_view rest = named;
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(":;");
      if (end != 0) fonts.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return fonts;
}

std::vector<std::string> ChooseSoundFonts() {
  if (std::vector<std::string> fonts = NamedSoundFonts(); !fonts.empty()) return fonts;
  if (const std::filesystem::path found = GeneralMidiSoundFont(); !found.empty())
    return {found.string()};
  return {};
}

std::unique_ptr<TuneSynth> TuneSynth::Create(const std::vector<std::string>& fonts, int rate,
                                             SoundLog& log) {
  std::unique_ptr<TuneSynth> t(new TuneSynth);
  t->settings_ = new_fluid_settings();
  if (!t->settings_) return nullptr;
  t->rate_ = rate;
  fluid_settings_setnum(t->settings_, "synth.sample-rate", rate);
  fluid_settings_setnum(t->settings_, "synth.gain", kGain);
  // The reverb runs over every sample, a sixth of the synthesiser's time, for a tail that
  // lies some 17 dB (TimGM6mb) to 24 dB (FluidR3) under the tune. The chorus stays: the
  // fonts' instruments lean on it for their sound.
  fluid_settings_setint(t->settings_, "synth.reverb.active", 0);
  // An instrument's samples are read when the tune selects it, not the whole font up
  // front, and are not pinned into memory.
  fluid_settings_setint(t->settings_, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(t->settings_, "synth.lock-memory", 0);
  t->synth_ = new_fluid_synth(t->settings_);
  if (!t->synth_) return nullptr;
  // Ours is tried before FluidSynth's own loaders, and reads the fonts we hold.
  fluid_sfloader_t* loader = new_fluid_defsfloader(t->settings_);
  if (!loader) return nullptr;
  HeldSoundFont::ReadThrough(loader);
  fluid_synth_add_sfloader(t->synth_, loader);

  // A file named twice is loaded where it was named last: fonts loaded later take
  // precedence, so which font plays an instrument stays as it was.
  std::vector<std::pair<std::string, std::string>> failed;  // the font, and why
  std::vector<std::unique_ptr<HeldSoundFont>> held;
  for (auto font = fonts.rbegin(); font != fonts.rend(); ++font) {
    std::string why;
    std::unique_ptr<HeldSoundFont> h = HeldSoundFont::Open(*font, log, &why);
    if (!h) {
      failed.emplace_back(*font, why);
    } else if (std::none_of(held.begin(), held.end(),
                            [&](const auto& later) { return later->SameFileAs(*h); })) {
      held.push_back(std::move(h));
    }
  }
  std::reverse(failed.begin(), failed.end());  // in the order they were named
  for (auto h = held.rbegin(); h != held.rend(); ++h) {
    std::string why;
    if (!(*h)->ReadTables(&why)) {
      failed.emplace_back((*h)->Path(), why);
      continue;
    }
    const SoundLog::Quiet quiet(log);
    if (fluid_synth_sfload(t->synth_, (*h)->LoadName().c_str(), 1) == FLUID_FAILED) {
      failed.emplace_back((*h)->Path(), quiet.FirstError("FluidSynth cannot read it"));
      continue;
    }
    t->fonts_.push_back(std::move(*h));
  }
  for (const auto& [font, why] : failed) {
    log.Once("font " + font, "cannot load the sound font " + Quoted(font) + ": " + why +
                                 (t->fonts_.empty() ? "; the tune plays through Timidity" : ""));
  }
  if (t->fonts_.empty()) return nullptr;
  return t;
}

std::vector<std::string> TuneSynth::LoadedFonts() const {
  std::vector<std::string> paths;
  for (const auto& font : fonts_) paths.push_back(font->Path());
  return paths;
}

TuneSynth::~TuneSynth() {
  Detach();
  DropPlayer();
  if (synth_) delete_fluid_synth(synth_);
  if (settings_) delete_fluid_settings(settings_);
}

void TuneSynth::Detach() {
  // The mixer swaps its hook under its audio lock: once this returns, Render is not
  // running and will not be called again, so the synthesiser is ours to change.
  if (attached_) Mix_HookMusic(nullptr, nullptr);
  attached_ = false;
}

void TuneSynth::DropPlayer() {
  if (!player_) return;
  fluid_player_stop(player_);
  delete_fluid_player(player_);
  player_ = nullptr;
}

void TuneSynth::Play(const std::vector<uint8_t>& midi) {
  Detach();
  DropPlayer();
  // From the top means the synthesiser as the file expects it at its start: no voices,
  // every controller and program at its default.
  fluid_synth_system_reset(synth_);
  // Linear interpolation between a sample's points in place of FluidSynth's 4th-order
  // one (set again after every reset, which gives every channel the default): the
  // interpolation is a third of the synthesiser's time, and the linear one costs a sixth
  // less of the whole tune. What it changes lies some 34 dB (TimGM6mb) to 39 dB (FluidR3)
  // under the tune, about as far as the same synthesiser rendering in other stretches
  // moves it (38 to 53 dB); in TimGM6mb, whose samples are mostly recorded at 12 to
  // 22 kHz, the top octaves above 4 kHz come out about 1.5 dB softer, in FluidR3 0.1 dB.
  fluid_synth_set_interp_method(synth_, -1, FLUID_INTERP_LINEAR);
  player_ = new_fluid_player(synth_);
  if (!player_) return;
  if (fluid_player_add_mem(player_, midi.data(), midi.size()) != FLUID_OK ||
      fluid_player_play(player_) != FLUID_OK) {
    DropPlayer();
    return;
  }
  ended_ = false;
  aheadNext_ = aheadEnd_ = 0;
  rendered_ = 0;
  tails_.Forget();
  Mix_HookMusic(&TuneSynth::Render, this);
  attached_ = true;
}

void TuneSynth::Stop() {
  Detach();
  DropPlayer();
  fluid_synth_all_sounds_off(synth_, -1);
}

bool TuneSynth::Playing() const {
  return attached_ && !ended_;
}

void TuneSynth::RenderAhead() {
  if (kInaudibleDb > 0) tails_.Shorten(synth_, rendered_, rate_);
  rendered_ += kAheadFrames;
  fluid_synth_write_s16(synth_, kAheadFrames, ahead_.data(), 0, 2, ahead_.data(), 1, 2);
  aheadNext_ = 0;
  aheadEnd_ = kAheadFrames;
  if (fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING) ended_ = true;
}

void TuneSynth::Render(void* self, uint8_t* stream, int bytes) {
  static_cast<TuneSynth*>(self)->Fill(stream, bytes);
}

void TuneSynth::Fill(uint8_t* stream, int bytes) {
  int frames = bytes / 4;  // signed 16-bit stereo
  while (frames > 0) {
    if (aheadNext_ == aheadEnd_) {
      // After the last note has died away there is nothing left to compute.
      if (ended_ && fluid_synth_get_active_voice_count(synth_) == 0) return;
      RenderAhead();
    }
    const int n = std::min(frames, aheadEnd_ - aheadNext_);
    std::memcpy(stream, &ahead_[static_cast<size_t>(aheadNext_) * 2], static_cast<size_t>(n) * 4);
    stream += n * 4;
    frames -= n;
    aheadNext_ += n;
  }
}

}  // namespace marule
