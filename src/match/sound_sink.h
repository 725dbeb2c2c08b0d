// Where the engine sends its sounds: by alias, to whatever plays them.
#pragma once

#include <cstdint>

namespace marule {

// The sixteen sound channels, in the order of their table. The names are the channels'
// aliases, as the media commands spell them; each plays for:
enum class Alias : uint8_t {
  BGM,      // the tune of a match (the one music channel)
  Move,     // a cursor moved, on the menus or the board; a setting flipped
  SetO,     // the user (O) set a piece
  SetX,     // the computer (X) set a piece
  Ready,    // a round starts: "Ready..."
  Attack,   // a piece was removed
  Block,    // a removal hit a fresh piece
  Vanish,   // pieces reached the end of their life
  Penalty,  // a false start: a press before "SET!!"
  BingoO,   // the user's new piece completed a line
  BingoX,   // the computer's new piece completed a line
  WinO,     // "YOU WIN!"
  WinX,     // "YOU LOSE"
  Sus,      // a line left standing scored; and a step back on the menus ("戻る", "完了")
  Crs,      // "SET!!": the reaction window opens
  Dec,      // a choice confirmed on the menus
};
constexpr int kAliasCount = 16;

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Restarts the channel's sound from its beginning ("play X notify from 0").
  virtual void Play(Alias alias) = 0;
};

}  // namespace marule
