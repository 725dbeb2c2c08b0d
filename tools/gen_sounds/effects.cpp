#include "gen_sounds/effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <tuple>

namespace gen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = kEffectRate;

enum class Wave { Sine, Triangle, Square, Saw };

double Shape(Wave wave, double phase) {  // phase in cycles
  const double f = phase - std::floor(phase);
  switch (wave) {
    case Wave::Sine:
      return std::sin(2 * kPi * f);
    case Wave::Triangle:
      return 4 * std::abs(f - 0.5) - 1;
    case Wave::Square:
      return f < 0.5 ? 1 : -1;
    case Wave::Saw:
      return 2 * f - 1;
  }
  return 0;
}

double Midi(double key) {
  return 440.0 * std::pow(2.0, (key - 69) / 12);
}

// A deterministic noise source (xorshift), so every build writes the same files.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed | 1) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

struct Buffer {
  std::vector<double> s;
  explicit Buffer(double seconds) : s(static_cast<size_t>(seconds * kRate), 0.0) {}
  // Adds `fn(t, i)` (t = seconds since `start`) for `length` seconds.
  template <typename Fn>
  void Add(double start, double length, Fn fn) {
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(length * kRate);
    for (size_t i = 0; i < count && from + i < s.size(); ++i)
      s[from + i] += fn(static_cast<double>(i) / kRate, i);
  }
};

// Attack in seconds, then an exponential decay with the given time constant.
double Env(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A tone gliding exponentially from f0 to f1 over `length`.
void Tone(Buffer& b, double start, double length, double f0, double f1, Wave wave, double gain,
          double attack, double decay) {
  double phase = 0;
  b.Add(start, length, [&](double t, size_t) {
    const double f = f0 * std::pow(f1 / f0, t / length);
    phase += f / kRate;
    // A short release at the very end keeps the tail click-free.
    const double tail = std::min(1.0, (length - t) / 0.004);
    return gain * Env(t, attack, decay) * tail * Shape(wave, phase);
  });
}

// A struck bell: inharmonic partials that fade faster the higher they are.
void Bell(Buffer& b, double start, double length, double f, double gain) {
  for (auto [ratio, level, decay] : {std::tuple{1.0, 1.0, 0.35}, std::tuple{2.0, 0.45, 0.22},
                                     std::tuple{3.01, 0.25, 0.14}, std::tuple{4.2, 0.12, 0.08}}) {
    Tone(b, start, length, f * ratio, f * ratio, Wave::Sine, gain * level, 0.002, decay);
  }
}

// Noise through a one-pole low-pass whose cut-off moves from c0 to c1 (0..1 per sample).
void FilteredNoise(Buffer& b, double start, double length, double c0, double c1, double gain,
                   double attack, double decay, uint32_t seed) {
  Noise noise(seed);
  double y = 0;
  b.Add(start, length, [&](double t, size_t) {
    const double c = c0 + (c1 - c0) * (t / length);
    y += c * (noise.Next() - y);
    const double tail = std::min(1.0, (length - t) / 0.004);
    return gain * Env(t, attack, decay) * tail * y;
  });
}

std::vector<float> Finish(const Buffer& b, double peak) {
  double top = 0;
  for (double v : b.s) top = std::max(top, std::abs(v));
  std::vector<float> out(b.s.size());
  const double scale = top > 0 ? peak / top : 0;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(b.s[i] * scale);
  return out;
}

// Every effect peaks here; the menu tick sits a little lower, it plays constantly.
constexpr double kPeak = 0.7;
constexpr double kSoftPeak = 0.45;

std::vector<float> Move() {
  Buffer b(0.05);
  Tone(b, 0, 0.05, 2400, 1800, Wave::Sine, 1.0, 0.001, 0.010);
  FilteredNoise(b, 0, 0.012, 0.6, 0.3, 0.5, 0.0005, 0.003, 11);
  return Finish(b, kSoftPeak);
}

std::vector<float> SetO() {  // a round, rising pop
  Buffer b(0.22);
  Tone(b, 0, 0.22, Midi(76), Midi(83), Wave::Sine, 1.0, 0.002, 0.07);
  Tone(b, 0, 0.22, Midi(88), Midi(95), Wave::Sine, 0.3, 0.002, 0.04);
  Tone(b, 0.05, 0.17, Midi(88), Midi(88), Wave::Triangle, 0.35, 0.002, 0.06);
  return Finish(b, kPeak);
}

std::vector<float> SetX() {  // a harder, falling knock
  Buffer b(0.22);
  Tone(b, 0, 0.22, Midi(74), Midi(67), Wave::Square, 0.45, 0.001, 0.06);
  Tone(b, 0, 0.22, Midi(62), Midi(55), Wave::Triangle, 0.8, 0.001, 0.08);
  FilteredNoise(b, 0, 0.03, 0.5, 0.2, 0.4, 0.0005, 0.008, 12);
  return Finish(b, kPeak);
}

std::vector<float> Ready() {  // two soft, rising notes: get set
  Buffer b(0.5);
  Tone(b, 0, 0.25, Midi(72), Midi(72), Wave::Triangle, 0.8, 0.005, 0.09);
  Tone(b, 0.16, 0.34, Midi(79), Midi(79), Wave::Triangle, 0.8, 0.005, 0.12);
  Tone(b, 0.16, 0.34, Midi(91), Midi(91), Wave::Sine, 0.15, 0.005, 0.08);
  return Finish(b, kPeak);
}

std::vector<float> Crs() {  // "SET!!": a sharp, clear strike that cuts through
  Buffer b(0.4);
  FilteredNoise(b, 0, 0.04, 0.9, 0.6, 0.6, 0.0005, 0.01, 13);
  Tone(b, 0, 0.4, Midi(96), Midi(96), Wave::Square, 0.25, 0.001, 0.09);
  Tone(b, 0, 0.4, Midi(91), Midi(91), Wave::Sine, 0.8, 0.001, 0.12);
  Tone(b, 0, 0.4, Midi(103), Midi(103), Wave::Sine, 0.35, 0.001, 0.07);
  return Finish(b, kPeak);
}

std::vector<float> Attack() {  // a downward swoosh with a bite
  Buffer b(0.38);
  Tone(b, 0, 0.38, 1600, 140, Wave::Saw, 0.5, 0.004, 0.14);
  FilteredNoise(b, 0, 0.38, 0.7, 0.05, 0.9, 0.01, 0.12, 14);
  return Finish(b, kPeak);
}

std::vector<float> Block() {  // a dull thud
  Buffer b(0.25);
  Tone(b, 0, 0.25, 150, 55, Wave::Sine, 1.0, 0.001, 0.07);
  FilteredNoise(b, 0, 0.06, 0.15, 0.05, 0.9, 0.0005, 0.02, 15);
  return Finish(b, kPeak);
}

std::vector<float> Vanish() {  // a shimmer rising into nothing
  Buffer b(0.7);
  double phase = 0;
  b.Add(0, 0.7, [&](double t, size_t) {
    const double f = 700 * std::pow(3.0, t / 0.7);
    phase += f / kRate;
    const double tremolo = 0.6 + 0.4 * std::sin(2 * kPi * 18 * t);
    const double fade = std::min(1.0, t / 0.03) * std::pow(1 - t / 0.7, 2);
    return fade * tremolo * (std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase));
  });
  return Finish(b, kPeak);
}

std::vector<float> Penalty() {  // a low, rough buzz
  Buffer b(0.5);
  Tone(b, 0, 0.5, 98, 92, Wave::Square, 0.6, 0.004, 0.35);
  Tone(b, 0, 0.5, 103.5, 97, Wave::Saw, 0.6, 0.004, 0.35);
  return Finish(b, kPeak);
}

// A quick bell arpeggio over the given keys.
std::vector<float> Chime(std::initializer_list<int> keys) {
  Buffer b(0.85);
  double start = 0;
  for (int key : keys) {
    Bell(b, start, 0.85 - start, Midi(key), 1.0);
    start += 0.07;
  }
  return Finish(b, kPeak);
}

// A short square-lead jingle: (key, start, length) in seconds, with a soft octave below.
std::vector<float> Jingle(std::initializer_list<std::tuple<int, double, double>> notes) {
  Buffer b(0.95);
  for (auto [key, start, length] : notes) {
    Tone(b, start, length, Midi(key), Midi(key), Wave::Square, 0.35, 0.003, length * 0.8);
    Tone(b, start, length, Midi(key - 12), Midi(key - 12), Wave::Triangle, 0.5, 0.003,
         length * 0.9);
  }
  return Finish(b, kPeak);
}

std::vector<float> Sus() {  // a little coin for a line left standing
  Buffer b(0.3);
  Tone(b, 0, 0.07, Midi(83), Midi(83), Wave::Square, 0.4, 0.001, 0.05);
  Tone(b, 0.06, 0.24, Midi(88), Midi(88), Wave::Square, 0.4, 0.001, 0.09);
  return Finish(b, kPeak);
}

std::vector<float> Dec() {  // confirm: a bright upward double blip
  Buffer b(0.22);
  Tone(b, 0, 0.08, Midi(81), Midi(81), Wave::Triangle, 0.9, 0.001, 0.04);
  Tone(b, 0.07, 0.15, Midi(88), Midi(88), Wave::Triangle, 0.9, 0.001, 0.06);
  Tone(b, 0.07, 0.15, Midi(100), Midi(100), Wave::Sine, 0.2, 0.001, 0.04);
  return Finish(b, kPeak);
}

}  // namespace

std::vector<Effect> MakeEffects() {
  return {
      {"move.wav", Move()},
      {"seto.wav", SetO()},
      {"setx.wav", SetX()},
      {"rdy.wav", Ready()},
      {"attack.wav", Attack()},
      {"block.wav", Block()},
      {"vanish.wav", Vanish()},
      {"penalty.wav", Penalty()},
      {"bgo_o.wav", Chime({84, 88, 91, 96})},
      {"bgo_x.wav", Chime({81, 84, 88, 93})},
      {"win_o.wav", Jingle({{72, 0.0, 0.12},
                            {76, 0.12, 0.12},
                            {79, 0.24, 0.12},
                            {84, 0.36, 0.1},
                            {79, 0.46, 0.1},
                            {84, 0.56, 0.38}})},
      {"win_x.wav", Jingle({{76, 0.0, 0.16},
                            {74, 0.16, 0.16},
                            {71, 0.32, 0.16},
                            {67, 0.48, 0.16},
                            {64, 0.64, 0.3}})},
      {"sus.wav", Sus()},
      {"crs.wav", Crs()},
      {"dec.wav", Dec()},
  };
}

}  // namespace gen
