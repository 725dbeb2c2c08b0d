// Writes the game's sounds into the folder given as the argument: fifteen effects as
// 16-bit PCM waves and the match tune as a Standard MIDI File.
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "gen_sounds/effects.h"
#include "gen_sounds/tune.h"

namespace {

// Opening, writing and closing must all succeed. libsndfile converts the floats to 16 bits and
// takes -1 to 1 as full scale.
bool WriteWave(const std::filesystem::path& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = gen::kEffectRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  const sf_count_t written = sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
  // Closing comes first in the test, so the file is closed even after a short write. With one
  // channel a frame is one sample, and the counts compare directly.
  return sf_close(file) == 0 && written == sf_count_t(samples.size());
}

}  // namespace

// Returns 2 for a wrong argument count and 1 at the first failure; files written before it stay in
// the folder.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_sounds <folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "gen_sounds: cannot create %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  for (const gen::Effect& effect : gen::MakeEffects()) {
    if (!WriteWave(folder / effect.file, effect.samples)) {
      std::fprintf(stderr, "gen_sounds: cannot write %s\n", effect.file.c_str());
      return 1;
    }
  }
  const std::vector<uint8_t> tune = gen::ComposeTune();
  std::ofstream out(folder / "bgm.mid", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(tune.data()), std::streamsize(tune.size()));
  // Closing before the test flushes the buffer, so a late write error also shows in the stream
  // state.
  out.close();
  if (!out) {
    std::fprintf(stderr, "gen_sounds: cannot write bgm.mid\n");
    return 1;
  }
  return 0;
}
