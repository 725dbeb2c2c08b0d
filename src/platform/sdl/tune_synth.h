// The tune's synthesiser: libfluidsynth driven directly, rendering into the mixer's
// output from its music hook. Going round the mixer's own MIDI player lets us choose how
// the synthesiser runs: without the reverb, whose faint tail costs a sixth of its
// processor time, and reading each instrument's samples only once the tune selects it,
// so a large sound font costs the memory of what the tune plays rather than all of it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/held_sound_font.h"

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_player_t fluid_player_t;
typedef struct _fluid_voice_t fluid_voice_t;

namespace marule {

class SoundLog;

// The General MIDI sound fonts the tune is played with, in the mixer's own convention:
// the paths in SDL_SOUNDFONTS (separated by ':' or ';') when the player names any there,
// else the first of Debian's usual places that holds one, the small TimGM6mb our install
// script installs before the large FluidR3 that desktops often bring along. Empty when
// there is none.
std::vector<std::string> ChooseSoundFonts();
// The fonts the player names in SDL_SOUNDFONTS: none when it is unset or names none.
std::vector<std::string> NamedSoundFonts();

// Ends the release tails nobody hears. FluidSynth lets a released note fade until it lies
// some 96 dB under where its release began, and a voice costs as much at -90 dB as at full
// level: in the tune three voices in four are fading notes, and the last stretch of every
// fade is far under anything a player hears. Once a fade has come down `db` under where
// it began (counting from when we first saw it released, so never early), it is sped up
// to die within a few hundredths of a second, smoothly as FluidSynth itself fades a
// hi-hat cut off by another. Call it on the synthesising thread between renders.
// At 60 dB the tune's peak voices fall from 82 to 66 (TimGM6mb) and 99 to 83 (FluidR3) and
// its synthesis costs a sixth less, with no change in any band of its spectrum and a
// difference no larger than any other perturbation of the synthesiser makes (see
// bench/tune_synth_bench.cpp).
class ReleaseTails {
 public:
  explicit ReleaseTails(double db) : db_(db) {}
  // `frame` counts the frames synthesised so far at `rate`.
  void Shorten(fluid_synth_t* synth, int64_t frame, double rate);
  void Forget() { count_ = 0; }

 private:
  struct Fading {
    const fluid_voice_t* voice;
    unsigned id;
    int64_t since;  // frame it was first seen released
    bool shortened;
  };
  static constexpr int kMaxVoices = 256;  // FluidSynth's default polyphony
  double db_;
  std::array<Fading, kMaxVoices> fading_{}, next_{};
  int count_ = 0;
};

class TuneSynth {
 public:
  // A synthesiser on the mixer's open output (signed 16-bit stereo at `rate`) with the
  // given sound fonts, the last one loaded taking precedence as in the mixer; null when
  // none of them loads. A file named more than once is loaded once. Each font that does
  // not load gets a line in `log`, which must outlive the synthesiser, as must anything
  // it says about the fonts later.
  static std::unique_ptr<TuneSynth> Create(const std::vector<std::string>& fonts, int rate,
                                           SoundLog& log);
  ~TuneSynth();
  TuneSynth(const TuneSynth&) = delete;
  TuneSynth& operator=(const TuneSynth&) = delete;

  // Plays a Standard MIDI File from its top, cutting whatever the synthesiser still
  // sounds. The bytes are copied.
  void Play(const std::vector<uint8_t>& midi);
  // Silence at once.
  void Stop();
  // True from Play until the tune has reached its end or been stopped.
  bool Playing() const;
  // What the mixer's music hook does with its buffer (signed 16-bit stereo): public so
  // the tune can be rendered without an audio device, as bench/tune_synth_bench.cpp does.
  void Fill(uint8_t* stream, int bytes);
  // The fonts loaded, as they were named, in the order they were loaded (the last takes
  // precedence): for tests.
  std::vector<std::string> LoadedFonts() const;

 private:
  TuneSynth() = default;
  // The mixer's music hook, on its audio thread: it hands us its output buffer first,
  // filled with silence, and mixes the effects over what we write.
  static void Render(void* self, uint8_t* stream, int bytes);
  // Synthesises the next stretch of the tune into ahead_.
  void RenderAhead();
  void Detach();
  void DropPlayer();

  // Held for as long as the synthesiser reads them: declared first, so they go last.
  std::vector<std::unique_ptr<HeldSoundFont>> fonts_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  bool attached_ = false;
  // The tune is synthesised a few mixer buffers at a time and handed out from here: the
  // synthesiser's voices then run through their samples in long warm stretches, which
  // costs a fifth less than starting afresh for every buffer. Only the tune waits in it;
  // the effects are mixed as soon as they are played.
  static constexpr int kAheadFrames = 4096;
  // How far under its start a fade is ended: see ReleaseTails.
  static constexpr double kInaudibleDb = 60;
  std::array<int16_t, kAheadFrames * 2> ahead_{};
  int aheadNext_ = 0, aheadEnd_ = 0;  // frames of ahead_ handed out, and filled
  int64_t rendered_ = 0;              // frames synthesised since Play
  double rate_ = 0;
  ReleaseTails tails_{kInaudibleDb};
  // Set by the audio thread once the player has played the last event.
  std::atomic<bool> ended_{false};
};

}  // namespace marule
