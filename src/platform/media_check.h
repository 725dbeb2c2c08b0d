// Checks a sound file's header before the mixer sees it, so a damaged or hostile file can
// only silence its own channel: no huge allocations, no reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marule {

// The longest effect we accept, and the largest files we read at all.
constexpr double kMaxWaveSeconds = 10.0;
constexpr size_t kMaxWaveBytes = 16u << 20;
constexpr size_t kMaxMidiBytes = 1u << 20;

// A RIFF WAVE file with PCM 8/16-bit or 32-bit IEEE float samples, 1 or 2 channels, a rate
// of 8000..192000 Hz, and a data chunk the file really holds of at most kMaxWaveSeconds.
// On rejection `why` (if given) says what is wrong.
bool CheckWave(std::span<const uint8_t> bytes, std::string* why = nullptr);

// A Standard MIDI File of format 0 or 1 whose header and every announced track chunk lie
// within the file.
bool CheckMidi(std::span<const uint8_t> bytes, std::string* why = nullptr);

}  // namespace marule
