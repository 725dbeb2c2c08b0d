// What synthesising the tune costs: snd/bgm.mid rendered whole into memory, as fast as the
// processor goes, with each General MIDI sound font installed, first through the game's
// own TuneSynth, then through FluidSynth set up as TuneSynth sets it up with one thing
// changed at a time. For each: the processor time of the whole process per second of tune
// (as a multiple of real time and as a share of one core while the tune plays), and how far
// its sound lies from the game's synthesiser as it was before its cost was cut (the old
// configuration, "before" below): the difference's level against the tune's in dB (its
// signal-to-noise ratio; above some 60 dB nobody hears it, at 20 dB it is another sound).
//
// MARULE_TUNE_ROUNDS (default 3) sets how many times each is rendered (the least time
// counts: the machine only ever adds to it), MARULE_TUNE_ONLY a substring of the row names
// to render only those while working on one.
#include <fluidsynth.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sound_log.h"
#include "platform/sdl/tune_synth.h"

namespace {

using namespace marule;
namespace fs = std::filesystem;

const fs::path kBuild = MARULE_BUILD_DIR;
constexpr int kRate = 44100;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One way of running FluidSynth over the tune. The defaults are the old TuneSynth's.
struct Variant {
  std::string name;
  int interp = FLUID_INTERP_4THORDER;
  bool chorus = true;
  int chorusVoices = 3;  // FluidSynth's default
  int polyphony = 256;   // FluidSynth's default
  int chunkFrames = 4096;
  bool floatOut = false;  // fluid_synth_write_float and our own conversion, else write_s16
  double tailsDb = 0;     // ReleaseTails ends fades this far down; 0: FluidSynth's own end
  int rate = kRate;       // the synthesiser's own rate; below kRate the render is not played
};

struct Render {
  double cpu = 0;  // seconds, the least of the rounds
  std::vector<int16_t> pcm;
  int peakVoices = 0;
};

// Float to signed 16-bit as the game's synthesiser does it.
int16_t ToS16(float v) {
  const float s = v * 32768.0f;
  return static_cast<int16_t>(std::lrintf(std::clamp(s, -32768.0f, 32767.0f)));
}

Render RenderVariant(const std::string& font, const Variant& v, const std::vector<uint8_t>& midi,
                     int rounds) {
  Render best;
  best.cpu = 1e30;
  for (int round = 0; round < rounds; ++round) {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", v.rate);
    fluid_settings_setnum(settings, "synth.gain", 1.2);
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", v.chorus ? 1 : 0);
    fluid_settings_setint(settings, "synth.chorus.nr", v.chorusVoices);
    fluid_settings_setint(settings, "synth.polyphony", v.polyphony);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    fluid_synth_sfload(synth, font.c_str(), 1);
    fluid_synth_set_interp_method(synth, -1, v.interp);
    fluid_player_t* player = new_fluid_player(synth);
    fluid_player_add_mem(player, midi.data(), midi.size());
    fluid_player_play(player);
    std::vector<int16_t> pcm;
    pcm.reserve(static_cast<size_t>(kRate) * 2 * 210);
    std::vector<int16_t> chunk(static_cast<size_t>(v.chunkFrames) * 2);
    std::vector<float> chunkF(static_cast<size_t>(v.chunkFrames) * 2);
    int peak = 0;
    ReleaseTails tails(v.tailsDb);
    int64_t frame = 0;
    const double t0 = CpuSeconds();
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING ||
           fluid_synth_get_active_voice_count(synth) > 0) {
      if (v.tailsDb > 0) tails.Shorten(synth, frame, v.rate);
      frame += v.chunkFrames;
      if (v.floatOut) {
        fluid_synth_write_float(synth, v.chunkFrames, chunkF.data(), 0, 2, chunkF.data(), 1, 2);
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = ToS16(chunkF[i]);
      } else {
        fluid_synth_write_s16(synth, v.chunkFrames, chunk.data(), 0, 2, chunk.data(), 1, 2);
      }
      peak = std::max(peak, fluid_synth_get_active_voice_count(synth));
      pcm.insert(pcm.end(), chunk.begin(), chunk.end());
    }
    const double cpu = CpuSeconds() - t0;
    delete_fluid_player(player);
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    if (cpu < best.cpu) best.cpu = cpu;
    best.pcm = std::move(pcm);
    best.peakVoices = peak;
  }
  return best;
}

// The game's own synthesiser over the tune, through the hook the mixer calls, in the
// mixer's buffers of 1024 frames, for as long as `like` lasts.
Render RenderTuneSynth(const std::string& font, const std::vector<uint8_t>& midi, int rounds,
                       const Render& like) {
  Render best;
  best.cpu = 1e30;
  SoundLog log;
  for (int round = 0; round < rounds; ++round) {
    std::unique_ptr<TuneSynth> synth = TuneSynth::Create({font}, kRate, log);
    if (!synth) return best;
    // Without an open mixer the hook is set on nothing: only Fill below renders.
    synth->Play(midi);
    std::vector<int16_t> pcm(like.pcm.size() / 2048 * 2048);
    const double t0 = CpuSeconds();
    for (size_t at = 0; at < pcm.size(); at += 2048)
      synth->Fill(reinterpret_cast<uint8_t*>(&pcm[at]), 4096);
    const double cpu = CpuSeconds() - t0;
    if (cpu < best.cpu) best.cpu = cpu;
    best.pcm = std::move(pcm);
  }
  return best;
}

double Energy(const std::vector<int16_t>& s, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) e += static_cast<double>(s[i]) * s[i];
  return e;
}

// The tune's level over the difference, in dB, over what both rendered.
double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& other) {
  const size_t n = std::min(ref.size(), other.size());
  double diff = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(ref[i]) - other[i];
    diff += d * d;
  }
  if (diff == 0) return INFINITY;
  return 10 * std::log10(Energy(ref, n) / diff);
}

double RmsDbfs(const std::vector<int16_t>& s) {
  if (s.empty()) return -INFINITY;
  return 10 * std::log10(Energy(s, s.size()) / static_cast<double>(s.size()) / (32768.0 * 32768));
}

// The tune's spectrum in a few bands: the share of its energy in each, in dB, averaged
// over the whole tune (a Hann-windowed FFT of 4096 frames of the mid signal, hop 4096).
// Unlike the difference above it does not care where a note starts by a block: it says
// whether the tune got duller or brighter, louder or softer in some register.
constexpr std::array<double, 8> kBandEdges = {0, 250, 1000, 4000, 8000, 12000, 16000, 1e9};
using Bands = std::array<double, kBandEdges.size() - 1>;

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t j = 0; j < len / 2; ++j) {
        const std::complex<double> u = a[i + j], v = a[i + j + len / 2] * w;
        a[i + j] = u + v;
        a[i + j + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

Bands BandShares(const std::vector<int16_t>& s, int rate) {
  constexpr size_t kN = 4096;
  std::vector<double> power(kN / 2);
  std::vector<std::complex<double>> a(kN);
  for (size_t f = 0; f + kN * 2 <= s.size(); f += kN * 2) {
    for (size_t i = 0; i < kN; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kN);
      a[i] = w * (static_cast<double>(s[f + 2 * i]) + s[f + 2 * i + 1]) / 2;
    }
    Fft(a);
    for (size_t i = 0; i < kN / 2; ++i) power[i] += std::norm(a[i]);
  }
  double total = 0;
  for (double p : power) total += p;
  Bands bands{};
  for (size_t b = 0; b < bands.size(); ++b) {
    double e = 0;
    for (size_t i = 0; i < kN / 2; ++i) {
      const double hz = static_cast<double>(i) * rate / kN;
      if (hz >= kBandEdges[b] && hz < kBandEdges[b + 1]) e += power[i];
    }
    bands[b] = total > 0 && e > 0 ? 10 * std::log10(e / total) : -INFINITY;
  }
  return bands;
}

std::string BandText(const Bands& bands, const Bands* against) {
  std::string text;
  char cell[32];
  for (size_t b = 0; b < bands.size(); ++b) {
    const double v = against ? bands[b] - (*against)[b] : bands[b];
    if (std::isinf(v))
      std::snprintf(cell, sizeof cell, " %6s", against ? "gone" : "-");
    else
      std::snprintf(cell, sizeof cell, against ? " %+6.1f" : " %6.1f", v);
    text += cell;
  }
  return text;
}

void PrintHeader() {
  std::printf(
      "| %-36s | cpu s/s | x real  | %% core  | peak voices | level      "
      "| SNR      |",
      "synthesiser");
  std::printf(" bands (dB):");
  for (size_t b = 0; b + 1 < kBandEdges.size(); ++b) {
    if (b + 2 == kBandEdges.size())
      std::printf(" >%gk", kBandEdges[b] / 1000);
    else
      std::printf(" <%gk", kBandEdges[b + 1] / 1000);
  }
  std::printf(" |\n|---|---|---|---|---|---|---|---|\n");
}

void Print(const std::string& name, const Render& r, int rate, const Render& ref,
           const Bands& refBands) {
  const double tuneSeconds = static_cast<double>(r.pcm.size()) / 2 / rate;
  const double perSecond = r.cpu / tuneSeconds;
  const Bands bands = BandShares(r.pcm, rate);
  char snr[32];
  if (rate == kRate)
    std::snprintf(snr, sizeof snr, "%5.1f dB", SnrDb(ref.pcm, r.pcm));
  else
    std::snprintf(snr, sizeof snr, "%8s", "-");
  const bool isRef = &r == &ref;
  std::printf("| %-36s | %7.4f | %6.1fx | %6.3f %% | %11d | %5.1f dBFS | %s | %s |\n", name.c_str(),
              perSecond, 1 / perSecond, 100 * perSecond, r.peakVoices, RmsDbfs(r.pcm), snr,
              BandText(bands, isRef ? nullptr : &refBands).c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  // FluidSynth warns on standard error for every note a small polyphony drops.
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  const int rounds = EnvInt("MARULE_TUNE_ROUNDS", 3);
  const char* only = std::getenv("MARULE_TUNE_ONLY");
  const std::vector<uint8_t> midi = ReadAll(kBuild / "snd/bgm.mid");
  if (midi.empty()) {
    std::fprintf(stderr, "no %s\n", (kBuild / "snd/bgm.mid").c_str());
    return 1;
  }
  std::vector<Variant> variants;
  auto add = [&](const std::string& name, const std::function<void(Variant&)>& change) {
    Variant v;
    v.name = name;
    change(v);
    variants.push_back(v);
  };
  add("before", [](Variant&) {});
  add("linear interpolation", [](Variant& v) { v.interp = FLUID_INTERP_LINEAR; });
  add("no interpolation", [](Variant& v) { v.interp = FLUID_INTERP_NONE; });
  add("chorus off", [](Variant& v) { v.chorus = false; });
  add("chorus of 1 voice, not 3", [](Variant& v) { v.chorusVoices = 1; });
  add("polyphony 48", [](Variant& v) { v.polyphony = 48; });
  add("polyphony 32", [](Variant& v) { v.polyphony = 32; });
  add("render ahead 1024", [](Variant& v) { v.chunkFrames = 1024; });
  add("render ahead 16384", [](Variant& v) { v.chunkFrames = 16384; });
  add("write_float, own conversion", [](Variant& v) { v.floatOut = true; });
  for (double db : {48.0, 60.0, 72.0}) {
    add("fades ended " + std::to_string(static_cast<int>(db)) + " dB down",
        [db](Variant& v) { v.tailsDb = db; });
  }
  add("fades ended 60 dB down, linear", [](Variant& v) {
    v.tailsDb = 60;
    v.interp = FLUID_INTERP_LINEAR;
  });
  add("synthesised at 32000 Hz", [](Variant& v) { v.rate = 32000; });
  add("synthesised at 22050 Hz", [](Variant& v) { v.rate = 22050; });

  for (const char* font :
       {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2"}) {
    if (!fs::is_regular_file(font)) continue;
    std::printf(
        "\n%s, the least of %d rounds; SNR against \"before\", bands: its share of the "
        "energy, the others' change of that\n\n",
        font, rounds);
    PrintHeader();
    const Render ref = RenderVariant(font, variants[0], midi, rounds);
    const Bands refBands = BandShares(ref.pcm, kRate);
    Print(variants[0].name, ref, kRate, ref, refBands);
    if (!only || std::string("TuneSynth").find(only) != std::string::npos)
      Print("TuneSynth as the game has it", RenderTuneSynth(font, midi, rounds, ref), kRate, ref,
            refBands);
    for (size_t i = 1; i < variants.size(); ++i) {
      if (only && variants[i].name.find(only) == std::string::npos) continue;
      Print(variants[i].name, RenderVariant(font, variants[i], midi, rounds), variants[i].rate, ref,
            refBands);
    }
  }
  return 0;
}
