// Where the engine sends its sounds: by alias, to whatever plays them.
#pragma once

#include <cstdint>

namespace marule {

// The sixteen sound channels, in the order of their table.
enum class Alias : uint8_t {
  BGM,
  Move,
  SetO,
  SetX,
  Ready,
  Attack,
  Block,
  Vanish,
  Penalty,
  BingoO,
  BingoX,
  WinO,
  WinX,
  Sus,
  Crs,
  Dec,
};
constexpr int kAliasCount = 16;

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Restarts the channel's sound from its beginning ("play X notify from 0").
  virtual void Play(Alias alias) = 0;
};

}  // namespace marule
