// Checks a sound file's header before the mixer sees it, so a damaged or hostile file can
// only silence its own channel: no huge allocations, no reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace marule {

// The longest effect we accept, and the largest files we read at all.
constexpr double kMaxWaveSeconds = 10.0;
constexpr size_t kMaxWaveBytes = 16u << 20;
constexpr size_t kMaxMidiBytes = 1u << 20;

// The sound a wave file holds, read as the mixer's loader reads it: from the first format
// chunk and the first data chunk.
struct WaveSound {
  uint16_t format = 0;  // 1: PCM, 3: IEEE float
  uint16_t channels = 0;
  uint16_t bits = 0;
  uint32_t rate = 0;
  uint64_t frames = 0;  // whole sample frames in the data chunk
};

// A RIFF WAVE file with PCM 8/16-bit or 32-bit IEEE float samples, 1 or 2 channels, a rate
// of 8000..192000 Hz, and a data chunk the file really holds of at most kMaxWaveSeconds.
// The loader reads only the first format chunk: a file with a second one that says
// otherwise is refused, so no file can be judged on one and played by the other.
// On rejection `why` (if given) says what is wrong.
std::optional<WaveSound> JudgeWave(std::span<const uint8_t> bytes, std::string* why = nullptr);
inline bool CheckWave(std::span<const uint8_t> bytes, std::string* why = nullptr) {
  return JudgeWave(bytes, why).has_value();
}

// A Standard MIDI File of format 0 or 1 whose header and every announced track chunk lie
// within the file.
bool CheckMidi(std::span<const uint8_t> bytes, std::string* why = nullptr);

}  // namespace marule
