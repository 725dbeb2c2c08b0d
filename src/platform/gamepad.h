// A gamepad as the game plays it, whichever backend reads it: the buttons it uses and its
// left stick, and the keys they hold. The D-pad, and the left stick past kStickDeadZone,
// are the cursor keys; the south button is Z, the east button space, Start and Back Esc.
//
// Buttons are numbered as the standard gamepad layout numbers them (w3.org/TR/gamepad,
// the "standard" mapping): the page reports the browser's pads that way as they are, and
// the desktop's backend translates SDL's game controller buttons into it.
#pragma once

#include <cstdint>

#include "platform/key_latch.h"

namespace marule {

enum class PadButton : uint8_t {
  South = 0,  // A on Xbox-style pads
  East = 1,   // B on Xbox-style pads
  Back = 8,
  Start = 9,
  DpadUp = 12,
  DpadDown = 13,
  DpadLeft = 14,
  DpadRight = 15,
};

// The left stick's lean at full tilt, either way on either axis.
inline constexpr int32_t kStickFullLean = 32767;
// How far the stick must lean before it counts as a cursor key: about 40%, so a stick at
// rest or slightly worn presses nothing.
inline constexpr int32_t kStickDeadZone = 13000;

struct PadState {
  uint32_t buttons = 0;  // bit n set: button n of the standard layout is held
  int32_t stickX = 0;    // -kStickFullLean (left) to kStickFullLean (right)
  int32_t stickY = 0;    // -kStickFullLean (up) to kStickFullLean (down)

  bool Held(PadButton b) const { return (buttons >> static_cast<unsigned>(b)) & 1u; }
  void SetButton(PadButton b, bool held) {
    const uint32_t bit = 1u << static_cast<unsigned>(b);
    buttons = held ? buttons | bit : buttons & ~bit;
  }
};

// The keys a pad in that state holds.
KeySet PadKeys(const PadState& pad);

// Which side a pad plays in a match of two. With two pads or more the first is blue and
// the second red; a pad alone is red, blue then playing on the keyboard. In a game for one
// every pad but the second plays as the keyboard does.
enum class PadRole : uint8_t {
  Alone,    // the game for one's keys, and red's
  First,    // the game for one's keys, and blue's
  Second,   // red's keys only, and Esc: its buttons let red join on the level select
  Further,  // the game for one's keys
};
// The role of the pad at `index` (0 first) of `count` attached, in the order they came.
PadRole RoleOfPad(int index, int count);
// The keys a pad in that role holds.
KeySet PadKeys(const PadState& pad, PadRole role);

}  // namespace marule
