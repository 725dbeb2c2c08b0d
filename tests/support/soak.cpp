#include "support/soak.h"

#include "match/engine.h"
#include "support/invariants.h"

namespace marule {
namespace {

// A small fast generator of the soak's own choices, apart from the match's generator.
class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // True with the chance 1 in n.
  bool OneIn(uint32_t n) { return Next() % n == 0; }

 private:
  uint64_t state_;
};

// Keys pressed, held and released at random, frame by frame.
class RandomKeys final : public KeyInput {
 public:
  explicit RandomKeys(uint64_t seed) : rng_(seed) {}

  void NextFrame() {
    for (int k = 0; k < kKeyCount; ++k) {
      if (k == static_cast<int>(Key::Esc)) {
        // Rare, so that most matches run to their end.
        if (rng_.OneIn(40000)) latch_[k] = true;
        continue;
      }
      if (held_[k]) {
        if (rng_.OneIn(4)) held_[k] = false;
      } else if (rng_.OneIn(k == static_cast<int>(Key::Z) ? 12 : 20)) {
        held_[k] = latch_[k] = true;
      } else if (rng_.OneIn(60)) {
        latch_[k] = true;  // pressed and released between two frames
      }
    }
  }

  bool KeyDown(Key key) override {
    const int k = static_cast<int>(key);
    const bool down = held_[k] || latch_[k];
    latch_[k] = false;
    return down;
  }

 private:
  SplitMix rng_;
  bool held_[kKeyCount] = {};
  bool latch_[kKeyCount] = {};
};

class NoSound final : public SoundSink {
 public:
  void Play(Alias) override {}
};

// The time of day moves on with the frames, as a real clock does.
class FrameClock final : public TimeOfDaySource {
 public:
  uint32_t now = 0;
  uint32_t TimeOfDayMs() override { return now; }
};

// The match kinds in turn: games and extra games at each level, games the computer plays
// on both sides, and the demonstration.
void SetUpMatch(MatchState& s, uint64_t index, SplitMix& rng) {
  const int kind = static_cast<int>(index % 10);
  s.Mode = kind == 9 ? MatchMode::Demonstration : MatchMode::Game;
  s.ExtraGame = kind >= 3 && kind < 6 ? 1 : 0;
  s.IsComputer[0] = kind >= 6 ? 1 : 0;
  s.IsComputer[1] = 1;
  s.MatchChoice[1] = static_cast<uint8_t>(kind == 9 ? 1 : kind % 3);
  s.MatchChoice[0] = static_cast<uint8_t>(kind == 9 ? 1 : rng.Next() % 3);
}

}  // namespace

SoakReport RunSoak(uint64_t frames, uint32_t seed) {
  SoakReport report;
  SplitMix rng(seed);
  RandomKeys keys(rng.Next());
  NoSound sound;
  FrameClock clock;
  MatchIo io{keys, sound, clock};
  MatchState s;
  FillDemoTables(s);
  s.Random.Seed(static_cast<int32_t>(rng.Next()));
  clock.now = static_cast<uint32_t>(rng.Next());
  InvariantWatch watch;

  while (report.frames < frames && report.invariantsHeld) {
    SetUpMatch(s, report.matches, rng);
    ResetMatch(s);
    BeginMatch(s, io, clock.now);
    watch.Start(s);
    ++report.matches;

    // A game that runs this long without a result has stalled.
    constexpr int kStalled = 200000;
    for (int frame = 0;; ++frame) {
      clock.now += frame % 3 == 2 ? 16u : 17u;
      keys.NextFrame();
      const bool esc = FrameStep(s, io);
      ++report.frames;
      if (esc) {
        ++report.escapes;
        break;
      }
      DecideResult(s);
      if (!watch.Check(s)) {
        report.invariantsHeld = false;
        report.failure = "match " + std::to_string(report.matches) + " (kind " +
                         std::to_string((report.matches - 1) % 10) + "), " + watch.Failure();
        break;
      }
      if (s.ResultClock == kResultFrames) {
        ++report.results[static_cast<size_t>(s.MatchResult)];
        break;
      }
      if (s.Mode == MatchMode::Demonstration && s.MatchClock == kDemonstrationFrames) {
        ++report.results[0];
        break;
      }
      if (frame == kStalled) {
        report.invariantsHeld = false;
        report.failure = "match " + std::to_string(report.matches) + " stalled without a result";
        break;
      }
    }
  }
  return report;
}

}  // namespace marule
