/*
 * Composes the match tune and returns it as the bytes of a MIDI file. ComposeTune lists the
 * sections; for each one the composer walks the bars and hands the chord and start tick to the
 * part writers, which add notes to their own tracks. The running time now_ passes from one section
 * to the next, so the order of calls is the order of the music, while lead_ carries the melody
 * from note to note. Chance comes from generators reseeded for each bar, so the result is
 * repeatable.
 */
#include "gen_sounds/tune.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "gen_sounds/smf.h"

namespace gen {

namespace {

constexpr uint16_t kTicksPerQuarter = 480;
constexpr uint32_t kEighth = kTicksPerQuarter / 2;
constexpr uint32_t kSixteenth = kTicksPerQuarter / 4;
constexpr uint32_t kBar = kTicksPerQuarter * 4;
constexpr uint32_t kBeatsPerMinute = 144;  // 114 bars of 4/4 last 190 s

// Channels and their General MIDI programs.
enum Channel { kLead = 0, kChords = 1, kBass = 2, kArp = 3, kDouble = 4, kDrums = 9 };
// Program numbers as sent, counted from zero, so one less than in the usual General MIDI charts.
enum Program {
  kSquareLead = 80,
  kSawLead = 81,
  kTrumpet = 56,
  kFlute = 73,
  kVibraphone = 11,
  kElectricPiano = 4,
  kStrings = 48,
  kWarmPad = 89,
  kSynthBass = 38,
  kFingerBass = 33,
  kMarimba = 12,
  kCelesta = 8,
};
// On the drum channel the key selects the instrument, so these are passed as note keys.
enum Drum {
  kKick = 36,
  kRim = 37,
  kSnare = 38,
  kClap = 39,
  kClosedHat = 42,
  kOpenHat = 46,
  kCrash = 49,
  kRide = 51,
  kShaker = 70,
  kTomLow = 45,
  kTomMid = 47,
  kTomHigh = 50,
};

// A deterministic generator for the choices the composer leaves to chance.
class Dice {
 public:
  // The multiplication spreads neighbouring seeds apart, since callers seed with consecutive bar
  // numbers.
  explicit Dice(uint32_t seed) : state_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are dropped.
    return state_ >> 8;
  }
  // Gives 0 to n - 1; n must be positive. Each call advances the state, so an added or removed
  // draw changes the later choices made from the same Dice.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t state_;
};

enum class Quality { Major, Minor, Dom7, Major7, Minor7 };
struct Chord {
  int root;  // semitones above C
  Quality quality;
};

// Semitones above the root, ascending and starting with the root itself; Arpeggio relies on the
// first entry being the lowest.
std::vector<int> Intervals(Quality q) {
  switch (q) {
    case Quality::Major:
      return {0, 4, 7};
    case Quality::Minor:
      return {0, 3, 7};
    case Quality::Dom7:
      return {0, 4, 7, 10};
    case Quality::Major7:
      return {0, 4, 7, 11};
    case Quality::Minor7:
      return {0, 3, 7, 10};
  }
  return {0};
}

bool IsChordTone(const Chord& c, int key, int transpose) {
  // The second modulo brings a negative remainder back into 0..11: key 5 against root 9 gives -4,
  // then 8.
  const int pc = ((key - c.root - transpose) % 12 + 12) % 12;
  for (int i : Intervals(c.quality)) {
    if (i == pc) return true;
  }
  return false;
}

bool InScale(int key, int transpose) {
  static constexpr std::array<bool, 12> kMajor = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
  return kMajor[static_cast<size_t>(((key - transpose) % 12 + 12) % 12)];
}

// A step of `steps` scale degrees from `key`.
int ScaleStep(int key, int steps, int transpose) {
  // Steps count scale notes, not semitones: from 74, two steps up untransposed pass 76 and reach
  // 77. A key outside the scale moves to the next scale note in that direction, and zero steps
  // return it unchanged.
  while (steps > 0) {
    do ++key;
    while (!InScale(key, transpose));
    --steps;
  }
  while (steps < 0) {
    do --key;
    while (!InScale(key, transpose));
    ++steps;
  }
  return key;
}

// Searches outwards and tries the upper key first, so ties go up: 74 over C major has 72 and 76
// equally near and becomes 76.
int NearestChordTone(const Chord& c, int key, int transpose) {
  for (int d = 0; d < 12; ++d) {
    if (IsChordTone(c, key + d, transpose)) return key + d;
    if (IsChordTone(c, key - d, transpose)) return key - d;
  }
  return key;
}

struct Section {
  int bars;
  // Must not be empty, since Play takes the bar number modulo its size. Roots are written
  // untransposed.
  std::vector<Chord> chords;  // one per bar, repeated to fill the section
  // Semitones by which the section's chords and scale are shifted.
  int transpose;
  int leadProgram;  // -1: no melody
  uint32_t theme;   // sections sharing a theme share their melody
  bool doubled;     // celesta an octave above the lead
  enum Groove { Intro, Drive, Floor, HalfTime, Breakdown, Outro } groove;
};

// Rhythms of one bar of melody: (start, length) in eighths.
using Rhythm = std::vector<std::pair<int, int>>;
// The notes of a rhythm never overlap and the last one ends at the bar line. The fifth pattern
// starts on the second eighth, leaving the downbeat silent.
const std::array<Rhythm, 6> kRhythms = {{
    {{0, 2}, {2, 1}, {3, 1}, {4, 2}, {6, 2}},
    {{0, 1}, {1, 1}, {2, 2}, {4, 3}, {7, 1}},
    {{0, 3}, {3, 3}, {6, 2}},
    {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}},
    {{1, 1}, {2, 1}, {3, 2}, {5, 1}, {6, 2}},
    {{0, 2}, {2, 2}, {4, 1}, {5, 1}, {6, 1}, {7, 1}},
}};
const Rhythm kCadence = {{0, 2}, {2, 6}};

class Composer {
 public:
  Composer() : tracks_(7) {
    tracks_[0].Name("marule");
    // Tempo is stored as microseconds per quarter note: 60,000,000 / 144 gives 416,666.
    tracks_[0].Tempo(0, 60'000'000 / kBeatsPerMinute);
    // The denominator is a power of two, so 4 and 2 mean 4/4.
    tracks_[0].TimeSignature(0, 4, 2);
    Setup(1, kLead, "lead", 76, 64, 40);
    Setup(2, kChords, "chords", 58, 40, 50);
    Setup(3, kBass, "bass", 82, 64, 10);
    Setup(4, kArp, "arpeggio", 46, 90, 50);
    Setup(5, kDouble, "double", 38, 76, 60);
    Setup(6, kDrums, "drums", 76, 64, 30);
  }

  // Program changes share the tick of the section's first notes but sort before them, so the new
  // sound is in place in time.
  void Play(const Section& s) {
    Track(kLead).Program(now_, kLead, s.leadProgram < 0 ? kSquareLead : s.leadProgram);
    Track(kChords).Program(now_, kChords, ChordProgram(s.groove));
    Track(kBass).Program(now_, kBass, s.groove == Section::Breakdown ? kFingerBass : kSynthBass);
    for (int bar = 0; bar < s.bars; ++bar) {
      // Chords repeat when the section is longer than the list: four chords over eight bars play
      // twice. A shorter section uses just the first ones.
      const Chord& chord = s.chords[static_cast<size_t>(bar) % s.chords.size()];
      const uint32_t t = now_ + static_cast<uint32_t>(bar) * kBar;
      if (s.leadProgram >= 0) Melody(s, bar, chord, t);
      Chords(s, bar, chord, t);
      Bass(s, bar, chord, t);
      Arpeggio(s, bar, chord, t);
      Drums(s, bar, t);
    }
    // Sections advance by whole bars, which Drums needs to derive a bar number from the tick.
    now_ += static_cast<uint32_t>(s.bars) * kBar;
  }

  // The last chord, held for two bars over a crash.
  void End(const Chord& c, int transpose) {
    // 3600 ticks, so the chord stops an eighth before the two bars are over. No programs are set
    // here; the sounds of the last section played carry on.
    const uint32_t hold = 2 * kBar - kEighth;
    for (int i : Intervals(c.quality)) {
      Track(kChords).Note(now_, hold, kChords, 60 + c.root + transpose + i, 80);
    }
    Track(kLead).Note(now_, hold, kLead, 72 + c.root + transpose, 90);
    Track(kBass).Note(now_, hold, kBass, 36 + c.root + transpose, 100);
    Track(kDrums).Note(now_, kEighth, kDrums, kCrash, 110);
    Track(kDrums).Note(now_, kEighth, kDrums, kKick, 110);
    now_ += 2 * kBar;
  }

  std::vector<uint8_t> Bytes() const { return WriteSmf(kTicksPerQuarter, tracks_); }

 private:
  // The indices must match those given to Setup in the constructor, or a part would land on a
  // track with another part's name.
  SmfTrack& Track(int channel) {
    switch (channel) {
      case kLead:
        return tracks_[1];
      case kChords:
        return tracks_[2];
      case kBass:
        return tracks_[3];
      case kArp:
        return tracks_[4];
      case kDouble:
        return tracks_[5];
      default:
        return tracks_[6];
    }
  }

  void Setup(size_t track, int channel, const char* name, int volume, int pan, int reverb) {
    tracks_[track].Name(name);
    // Controllers 7, 10 and 91 are channel volume, pan (64 is the centre) and reverb send.
    tracks_[track].Control(0, channel, 7, volume);
    tracks_[track].Control(0, channel, 10, pan);
    tracks_[track].Control(0, channel, 91, reverb);
  }

  static int ChordProgram(Section::Groove g) {
    switch (g) {
      case Section::HalfTime:
        return kStrings;
      case Section::Breakdown:
      case Section::Intro:
        return kWarmPad;
      default:
        return kElectricPiano;
    }
  }

  // Bars 8..11 of a theme replay the motifs of bars 0..3 over new chords, every eighth
  // bar closes with a cadence; the rest is the theme's own.
  void Melody(const Section& s, int bar, const Chord& chord, uint32_t t) {
    const int phraseBar = bar % 16;
    const int motif = phraseBar >= 8 && phraseBar < 12 ? phraseBar - 8 : phraseBar;
    // The seed depends on theme and motif alone, so a replayed motif draws the same rhythm and
    // steps. Its pitches can still differ, because they start from the current lead_. With motifs
    // below 16, the factor 131 keeps the seeds of different themes apart.
    Dice dice(s.theme * 131 + static_cast<uint32_t>(motif));
    const bool cadence = phraseBar % 8 == 7;
    // A cadence bar draws no rhythm. The 6 must equal the size of kRhythms.
    const Rhythm& rhythm = cadence ? kCadence : kRhythms[static_cast<size_t>(dice.Below(6))];
    // Each section with a melody starts from the same relative key, not from where the previous
    // section ended.
    if (bar == 0) lead_ = 74 + s.transpose;
    for (auto [start, length] : rhythm) {
      // Moves by -2 to +2 scale degrees from the previous note, so the line stays mostly stepwise.
      int key = ScaleStep(lead_, dice.Below(5) - 2, s.transpose);
      // Turns the line back by four degrees when it leaves the range 64 to 86, shifted by the
      // transposition. The chord snap comes afterwards and may move the key slightly past these
      // limits.
      if (key > 86 + s.transpose) key = ScaleStep(key, -4, s.transpose);
      if (key < 64 + s.transpose) key = ScaleStep(key, 4, s.transpose);
      // Notes on a beat are pulled to the chord; those between beats may remain passing notes.
      if (start % 2 == 0 || cadence) key = NearestChordTone(chord, key, s.transpose);
      if (cadence && start > 0) key = NearestChordTone(chord, 72 + chord.root + s.transpose, 0);
      lead_ = key;
      const uint32_t at = t + static_cast<uint32_t>(start) * kEighth;
      // Sounds for nine tenths of the written length, so repeated keys separate: two eighths last
      // 432 of 480 ticks. Multiplying first avoids losing the fraction.
      const uint32_t len = static_cast<uint32_t>(length) * kEighth * 9 / 10;
      const int velocity = (start % 4 == 0 ? 100 : 86) + dice.Below(10);
      Track(kLead).Note(at, len, kLead, key, velocity);
      // Reuses the lead's velocity instead of drawing again, so switching the doubling on leaves
      // the sequence of draws unchanged.
      if (s.doubled) Track(kDouble).Note(at, len, kDouble, key + 12, velocity - 20);
    }
  }

  // Folds each chord tone into 55 to 67, so successive chords lie close together: C major starts
  // as 48, 52, 55 and becomes 55, 60, 64. The range must span at least an octave, or the two loops
  // could miss it.
  std::vector<int> Voicing(const Chord& c, int transpose) {
    std::vector<int> keys;
    for (int i : Intervals(c.quality)) {
      int k = 48 + c.root + transpose + i;
      while (k < 55) k += 12;
      while (k > 67) k -= 12;
      keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  void Chords(const Section& s, int bar, const Chord& chord, uint32_t t) {
    const std::vector<int> keys = Voicing(chord, s.transpose);
    auto hit = [&](uint32_t at, uint32_t len, int velocity) {
      for (int k : keys) Track(kChords).Note(at, len, kChords, k, velocity);
    };
    switch (s.groove) {
      case Section::Drive:  // off-beat stabs keep it bouncing
        for (uint32_t e = 1; e < 8; e += 2) hit(t + e * kEighth, kEighth * 2 / 3, 72);
        break;
      case Section::Floor:
        hit(t, kBar / 2 - kSixteenth, 70);
        hit(t + 5 * kEighth, kEighth, 64);
        // Starts on the tick where the previous hit ends. This works because note-offs sort before
        // note-ons at equal ticks.
        hit(t + 6 * kEighth, kEighth * 2, 70);
        break;
      case Section::Outro:
        hit(t, kBar / 2 - kSixteenth, 72);
        hit(t + kBar / 2, kBar / 2 - kSixteenth, 66);
        break;
      default:  // held harmony
        hit(t, kBar - kSixteenth, bar % 2 ? 58 : 64);
        break;
    }
  }

  void Bass(const Section& s, int bar, const Chord& chord, uint32_t t) {
    // The modulo keeps the root within 36 to 47, so root 10 transposed by 2 wraps down to 36
    // rather than reaching 48. Pattern intervals are added on top and do not depend on the chord's
    // quality.
    const int root = 36 + (chord.root + s.transpose) % 12;
    // (eighth, interval, eighths long)
    using Pattern = std::vector<std::array<int, 3>>;
    static const Pattern kDrive = {{0, 0, 1}, {1, 0, 1}, {2, 12, 1}, {3, 0, 1},
                                   {4, 0, 1}, {5, 7, 1}, {6, 12, 1}, {7, 7, 1}};
    static const Pattern kFloor = {{0, 0, 2}, {3, 0, 1}, {4, 7, 2}, {6, 12, 1}, {7, 10, 1}};
    static const Pattern kTresillo = {{0, 0, 3}, {3, 0, 3}, {6, 7, 2}};
    static const Pattern kHeld = {{0, 0, 7}};
    static const Pattern kIntro = {{0, 0, 3}, {3, 0, 1}, {4, 0, 3}, {7, 12, 1}};
    const Pattern* p = &kHeld;
    switch (s.groove) {
      case Section::Drive:
        p = &kDrive;
        break;
      case Section::Floor:
        p = &kFloor;
        break;
      case Section::HalfTime:
        p = &kTresillo;
        break;
      case Section::Intro:
        // The first two bars hold the root before the line starts to move; the breakdown does the
        // same for four bars.
        p = bar >= 2 ? &kIntro : &kHeld;
        break;
      case Section::Outro:
        p = &kTresillo;
        break;
      case Section::Breakdown:
        p = bar >= 4 ? &kTresillo : &kHeld;
        break;
    }
    for (const auto& [e, interval, length] : *p) {
      const uint32_t at = t + static_cast<uint32_t>(e) * kEighth;
      // Ending 30 ticks early detaches repeated notes. Even eighths, which fall on the beat, are
      // played louder.
      Track(kBass).Note(at, static_cast<uint32_t>(length) * kEighth - 30, kBass, root + interval,
                        e % 2 ? 88 : 104);
    }
  }

  void Arpeggio(const Section& s, int bar, const Chord& chord, uint32_t t) {
    const bool on = s.groove == Section::Intro || s.groove == Section::Floor ||
                    s.groove == Section::Breakdown || s.doubled;
    if (!on) return;
    // The program is sent once per section, in its first bar, ahead of the notes at that tick.
    if (bar == 0)
      Track(kArp).Program(t, kArp, s.groove == Section::Breakdown ? kCelesta : kMarimba);
    std::vector<int> keys;
    for (int i : Intervals(chord.quality)) keys.push_back(72 + chord.root + s.transpose + i);
    keys.push_back(keys.front() + 12);
    // Up and down through the chord in sixteenths.
    const int n = static_cast<int>(keys.size());
    for (int step = 0; step < 16; ++step) {
      // The end notes are not repeated at the turn. Three chord tones plus the octave give n = 4
      // and a cycle of 6, with indices 0 1 2 3 2 1: step 4 gives 6 - 4 = 2. Each bar starts again
      // from the root.
      const int cycle = 2 * n - 2;
      int idx = step % cycle;
      if (idx >= n) idx = cycle - idx;
      Track(kArp).Note(t + static_cast<uint32_t>(step) * kSixteenth, kSixteenth - 20, kArp,
                       keys[static_cast<size_t>(idx)], step % 4 == 0 ? 70 : 52);
    }
  }

  void Drums(const Section& s, int bar, uint32_t t) {
    // Seeded by the bar's position in the whole tune, so bars with the same pattern still differ
    // in velocity.
    Dice dice(static_cast<uint32_t>(t / kBar) + 7);
    auto hit = [&](int key, uint32_t at, int velocity) {
      Track(kDrums).Note(at, kSixteenth, kDrums, key, velocity + dice.Below(8));
    };
    auto eighth = [&](int e) { return t + static_cast<uint32_t>(e) * kEighth; };
    // Marks the last bar of each group of eight, leading into the crash of the next. The breakdown
    // is left out because it has its own snare roll there.
    const bool fill = bar % 8 == 7 && s.groove != Section::Breakdown;
    if (bar % 8 == 0) hit(kCrash, t, 100);
    switch (s.groove) {
      case Section::Intro:
        for (int e = 0; e < 8; ++e) hit(kClosedHat, eighth(e), e % 2 ? 50 : 70);
        if (bar >= 2) hit(kKick, eighth(0), 100), hit(kKick, eighth(4), 96);
        break;
      case Section::Drive:
        for (int e : {0, 3, 4}) hit(kKick, eighth(e), 104);
        for (int e : {2, 6}) hit(kSnare, eighth(e), 100);
        for (int e = 0; e < 8; ++e) hit(kClosedHat, eighth(e), e % 2 ? 56 : 76);
        break;
      case Section::Floor:
        for (int e : {0, 2, 4, 6}) hit(kKick, eighth(e), 106);
        for (int e : {2, 6}) hit(kClap, eighth(e), 92);
        for (int e : {1, 3, 5, 7}) hit(kOpenHat, eighth(e), 64);
        break;
      case Section::HalfTime:
        // One snare on the third beat, instead of on the second and fourth, halves the felt tempo.
        hit(kKick, eighth(0), 104), hit(kKick, eighth(3), 90), hit(kSnare, eighth(4), 104);
        for (int e = 0; e < 8; e += 2) hit(kRide, eighth(e), 70);
        break;
      case Section::Breakdown:
        for (int x = 0; x < 16; ++x) hit(kShaker, t + static_cast<uint32_t>(x) * kSixteenth, 44);
        for (int e : {2, 6}) hit(kRim, eighth(e), 76);
        if (bar >= 4) {
          // The kick grows by 4 per bar, from 84 in bar 4 to 96 in bar 7, before the random part.
          for (int e : {0, 2, 4, 6}) hit(kKick, eighth(e), 84 + 4 * (bar - 4));
        }
        if (bar == 7) {  // a snare roll back into the beat
          for (int x = 8; x < 16; ++x) {
            // The base velocity is 20 + 5x, rising from 60 at x = 8 to 95 at x = 15.
            hit(kSnare, t + static_cast<uint32_t>(x) * kSixteenth, 60 + 5 * x - 40);
          }
        }
        break;
      case Section::Outro:
        for (int e : {0, 3, 4}) hit(kKick, eighth(e), 100);
        for (int e : {2, 6}) hit(kSnare, eighth(e), 96);
        for (int e = 0; e < 8; e += 2) hit(kRide, eighth(e), 70);
        break;
    }
    if (fill) {  // tom run over the last beat
      const std::array<int, 4> toms = {kTomHigh, kTomMid, kTomMid, kTomLow};
      for (uint32_t x = 0; x < 4; ++x) {
        // Three quarters into the bar is the start of beat four; the toms sound on top of the
        // groove already written there.
        hit(toms[x], t + 3 * kTicksPerQuarter + x * kSixteenth, 96);
      }
    }
  }

  std::vector<SmfTrack> tracks_;
  uint32_t now_ = 0;
  int lead_ = 74;
};

using Q = Quality;

}  // namespace

std::vector<uint8_t> ComposeTune() {
  const std::vector<Chord> verse = {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {4, Q::Minor},
                                    {5, Q::Major}, {0, Q::Major}, {2, Q::Minor}, {7, Q::Dom7}};
  const std::vector<Chord> chorus = {{5, Q::Major}, {7, Q::Major}, {4, Q::Minor}, {9, Q::Minor},
                                     {2, Q::Minor}, {7, Q::Major}, {0, Q::Major}, {0, Q::Dom7}};
  // The major chord on 10 has a root outside the major scale, so the lead can leave the scale when
  // it snaps to this chord.
  const std::vector<Chord> bridge = {{9, Q::Minor}, {5, Q::Major}, {7, Q::Major},  {4, Q::Minor},
                                     {9, Q::Minor}, {5, Q::Major}, {10, Q::Major}, {7, Q::Dom7}};
  const std::vector<Chord> breakdown = {
      {2, Q::Minor7}, {7, Q::Dom7}, {0, Q::Major7}, {9, Q::Minor7}};
  const std::vector<Chord> outro = {{5, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {7, Q::Major}};
  using S = Section;
  Composer c;
  c.Play({4, chorus, 0, -1, 0, false, S::Intro});
  c.Play({16, verse, 0, kSquareLead, 1, false, S::Drive});
  c.Play({16, chorus, 0, kTrumpet, 2, false, S::Floor});
  c.Play({8, bridge, 0, kFlute, 3, false, S::HalfTime});
  c.Play({16, verse, 0, kSquareLead, 1, true, S::Drive});
  c.Play({8, breakdown, 0, kVibraphone, 4, false, S::Breakdown});
  c.Play({16, chorus, 0, kTrumpet, 2, true, S::Floor});
  // Same chords as the first bridge but another theme number, hence a different melody.
  c.Play({8, bridge, 0, kFlute, 5, false, S::HalfTime});
  // The last verse a tone higher, for the home straight.
  c.Play({16, verse, 2, kSawLead, 1, true, S::Drive});
  c.Play({4, outro, 2, kSawLead, 6, false, S::Outro});
  // Must follow the last Play, as it is placed at the current time. The transposition matches the
  // outro's, so the chord is 62, 66, 69, the home chord of the raised key.
  c.End({0, Q::Major}, 2);
  return c.Bytes();
}

}  // namespace gen
