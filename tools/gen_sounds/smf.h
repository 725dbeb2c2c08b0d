// A small Standard MIDI File writer: timed channel and meta events per track, written as
// a format 1 file (one track per part, the first carrying tempo and metre).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace gen {

class SmfTrack {
 public:
  void NoteOn(uint32_t tick, int channel, int key, int velocity);
  void NoteOff(uint32_t tick, int channel, int key);
  // A note of `length` ticks; its off event sorts before any note starting at the same tick.
  void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity);
  void Program(uint32_t tick, int channel, int program);
  void Control(uint32_t tick, int channel, int controller, int value);
  void Tempo(uint32_t tick, uint32_t microsPerQuarter);
  void TimeSignature(uint32_t tick, int numerator, int denominatorPower);
  void Name(std::string_view name);

 private:
  friend std::vector<uint8_t> WriteSmf(uint16_t, const std::vector<SmfTrack>&);
  struct Event {
    uint32_t tick;
    int order;  // at equal ticks: meta and controls first, then note-offs, then note-ons
    uint32_t sequence;
    std::vector<uint8_t> bytes;
  };
  void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);
  std::vector<Event> events_;
};

// A variable-length quantity as the file stores delta times and lengths.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value);

std::vector<uint8_t> WriteSmf(uint16_t ticksPerQuarter, const std::vector<SmfTrack>& tracks);

}  // namespace gen
