// The keyboard as the game polls it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace marule {

// Their numbers are the page's too (web/page/input.js reads them from a file written from this
// header at build time).
//
// The first seven are the keys of a game for one: the cursor keys, Z, space and Esc. A
// match of two people plays on two more sets, each on its own half of the keyboard, on
// the side of its player's score: blue's (the W A S D keys and the left Shift) and red's
// (the cursor keys again and the right Shift). The platform says which physical keys and
// pads hold them; the engine only names them.
enum class Key : uint8_t {
  Left,
  Up,
  Right,
  Down,
  Z,
  Space,
  Esc,
  BlueLeft,
  BlueUp,
  BlueRight,
  BlueDown,
  BlueAction,
  RedLeft,
  RedUp,
  RedRight,
  RedDown,
  RedAction,
};
constexpr int kKeyCount = 17;
// Each key's name, by its number: how key scripts, logs and the page name it.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "Left",    "Up",       "Right",    "Down",      "Z",        "Space",
    "Esc",     "BlueLeft", "BlueUp",   "BlueRight", "BlueDown", "BlueAction",
    "RedLeft", "RedUp",    "RedRight", "RedDown",   "RedAction"};

// The keys one player steers with: four cursor keys and one or two action keys.
struct PlayerKeys {
  Key Left, Up, Right, Down;
  Key Action;
  Key SecondAction;  // the same as Action where there is only one
};
// A game for one: the cursor keys, and Z or space.
constexpr PlayerKeys kSoloKeys = {Key::Left, Key::Up, Key::Right, Key::Down, Key::Z, Key::Space};
// Two people: blue on the left half, red on the right.
constexpr PlayerKeys kVersusKeys[2] = {
    {Key::BlueLeft, Key::BlueUp, Key::BlueRight, Key::BlueDown, Key::BlueAction, Key::BlueAction},
    {Key::RedLeft, Key::RedUp, Key::RedRight, Key::RedDown, Key::RedAction, Key::RedAction},
};

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // True when the key is down now or was pressed since the previous query of that key.
  // Every call is a query: it clears that key's "pressed since" latch.
  virtual bool KeyDown(Key key) = 0;
};

}  // namespace marule
