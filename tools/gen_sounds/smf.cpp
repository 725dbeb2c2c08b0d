/*
 * Collects MIDI events in any order and turns them into the bytes of a file. Each public call on a
 * track encodes its event at once and stores it through Add with an absolute tick and a rank.
 * Nothing is put in order until WriteSmf sorts the events, replaces ticks by deltas and sets each
 * track's length before its data.
 */
#include "gen_sounds/smf.h"

#include <algorithm>

namespace gen {

namespace {

// Data bytes must stay below 128, since a set top bit marks a status byte; 130 becomes 127 instead
// of wrapping.
uint8_t Clamp7(int v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 127));
}
uint8_t Status(int kind, int channel) {
  return static_cast<uint8_t>(kind | (channel & 0x0F));
}

void AppendBe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// Seven bits per byte, high group first, with the top bit set on all but the last: 200 gives 0x81
// 0x48. Zero still yields one byte, and 32 bits need at most five groups.
void AppendVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value);
  while (n > 1) out.push_back(groups[--n] | 0x80);
  out.push_back(groups[0]);
}

void SmfTrack::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
  events_.push_back({tick, order, static_cast<uint32_t>(events_.size()), std::move(bytes)});
}

// A note-on with velocity 0 means note-off in MIDI, hence the floor of 1.
void SmfTrack::NoteOn(uint32_t tick, int channel, int key, int velocity) {
  Add(tick, 2, {Status(0x90, channel), Clamp7(key), Clamp7(std::max(velocity, 1))});
}
void SmfTrack::NoteOff(uint32_t tick, int channel, int key) {
  Add(tick, 1, {Status(0x80, channel), Clamp7(key), 64});
}
// A zero length is raised to one tick; otherwise the off would sort before its own on and the note
// would hang.
void SmfTrack::Note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
  NoteOn(tick, channel, key, velocity);
  NoteOff(tick + std::max<uint32_t>(length, 1), channel, key);
}
void SmfTrack::Program(uint32_t tick, int channel, int program) {
  Add(tick, 0, {Status(0xC0, channel), Clamp7(program)});
}
void SmfTrack::Control(uint32_t tick, int channel, int controller, int value) {
  Add(tick, 0, {Status(0xB0, channel), Clamp7(controller), Clamp7(value)});
}
void SmfTrack::Tempo(uint32_t tick, uint32_t microsPerQuarter) {
  std::vector<uint8_t> b = {0xFF, 0x51, 0x03};
  AppendBe(b, microsPerQuarter, 3);
  Add(tick, 0, std::move(b));
}
void SmfTrack::TimeSignature(uint32_t tick, int numerator, int denominatorPower) {
  Add(tick, 0, {0xFF, 0x58, 0x04, Clamp7(numerator), Clamp7(denominatorPower), 24, 8});
}
void SmfTrack::Name(std::string_view name) {
  std::vector<uint8_t> b = {0xFF, 0x03};
  AppendVarLen(b, static_cast<uint32_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  Add(0, 0, std::move(b));
}

std::vector<uint8_t> WriteSmf(uint16_t ticksPerQuarter, const std::vector<SmfTrack>& tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  AppendBe(out, static_cast<uint32_t>(tracks.size()), 2);
  AppendBe(out, ticksPerQuarter, 2);
  for (const SmfTrack& track : tracks) {
    std::vector<const SmfTrack::Event*> events;
    for (const auto& e : track.events_) events.push_back(&e);
    // The sequence number settles the remaining ties, as std::sort is not stable. Ascending ticks
    // also keep the unsigned deltas below from wrapping.
    std::sort(events.begin(), events.end(), [](const auto* a, const auto* b) {
      if (a->tick != b->tick) return a->tick < b->tick;
      if (a->order != b->order) return a->order < b->order;
      return a->sequence < b->sequence;
    });
    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const auto* e : events) {
      AppendVarLen(body, e->tick - now);
      now = e->tick;
      body.insert(body.end(), e->bytes.begin(), e->bytes.end());
    }
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});  // end of track
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    AppendBe(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

}  // namespace gen
