/*
 * Turns a pad's buttons and stick into the set of keys they hold at that moment. One PadKeys
 * gathers the keys of the active entries in a table of bindings; the other starts from that result
 * and translates it into a side's match keys, as the role from RoleOfPad asks. Nothing is kept
 * between calls.
 */
#include "platform/gamepad.h"

namespace marule {

namespace {

// What a gamepad does: each entry holds its key while its input is active.
struct PadBinding {
  enum Kind { kButton, kStickLeft, kStickUp, kStickRight, kStickDown } kind;
  PadButton button;  // for kButton
  Key key;
};
constexpr PadBinding kPadBindings[] = {
    {PadBinding::kButton, PadButton::DpadLeft, Key::Left},
    {PadBinding::kButton, PadButton::DpadUp, Key::Up},
    {PadBinding::kButton, PadButton::DpadRight, Key::Right},
    {PadBinding::kButton, PadButton::DpadDown, Key::Down},
    {PadBinding::kStickLeft, {}, Key::Left},
    {PadBinding::kStickUp, {}, Key::Up},
    {PadBinding::kStickRight, {}, Key::Right},
    {PadBinding::kStickDown, {}, Key::Down},
    // South and east, as the keyboard's two action keys.
    {PadBinding::kButton, PadButton::South, Key::Z},
    {PadBinding::kButton, PadButton::East, Key::Space},
    {PadBinding::kButton, PadButton::Start, Key::Esc},
    {PadBinding::kButton, PadButton::Back, Key::Esc},
};

// The stick comparisons are strict: a lean of 13000 holds nothing, 13001 does. Each axis is judged
// alone, so a diagonal lean can hold two keys.
bool Active(const PadBinding& b, const PadState& pad) {
  switch (b.kind) {
    case PadBinding::kButton:
      return pad.Held(b.button);
    case PadBinding::kStickLeft:
      return pad.stickX < -kStickDeadZone;
    case PadBinding::kStickUp:
      return pad.stickY < -kStickDeadZone;
    case PadBinding::kStickRight:
      return pad.stickX > kStickDeadZone;
    case PadBinding::kStickDown:
      return pad.stickY > kStickDeadZone;
  }
  return false;
}

}  // namespace

KeySet PadKeys(const PadState& pad) {
  KeySet keys;
  // Several entries share a key, so bits are only set, never cleared: an idle stick does not undo
  // the D-pad's Left.
  for (const PadBinding& b : kPadBindings)
    if (Active(b, pad)) keys.set(static_cast<std::size_t>(b.key));
  return keys;
}

PadRole RoleOfPad(int index, int count) {
  // Tested before the index, or a lone pad at index 0 would come out as First.
  if (count == 1) return PadRole::Alone;
  if (index == 0) return PadRole::First;
  return index == 1 ? PadRole::Second : PadRole::Further;
}

KeySet PadKeys(const PadState& pad, PadRole role) {
  const KeySet solo = PadKeys(pad);
  auto held = [&](Key k) { return solo[static_cast<std::size_t>(k)]; };
  const bool action = held(Key::Z) || held(Key::Space);
  // The same pad as one side's keys of a match of two.
  auto side = [&](const PlayerKeys& pk) {
    KeySet keys;
    keys.set(static_cast<std::size_t>(pk.Left), held(Key::Left));
    keys.set(static_cast<std::size_t>(pk.Up), held(Key::Up));
    keys.set(static_cast<std::size_t>(pk.Right), held(Key::Right));
    keys.set(static_cast<std::size_t>(pk.Down), held(Key::Down));
    keys.set(static_cast<std::size_t>(pk.Action), action);
    return keys;
  };
  switch (role) {
    case PadRole::Alone:
      return solo | side(kVersusKeys[1]);
    case PadRole::First:
      return solo | side(kVersusKeys[0]);
    case PadRole::Second: {
      // The solo set stays out of this result, so this pad's cursor and action keys do not reach
      // the game for one.
      KeySet keys = side(kVersusKeys[1]);
      keys.set(static_cast<std::size_t>(Key::Esc), held(Key::Esc));
      return keys;
    }
    case PadRole::Further:
      break;
  }
  return solo;
}

}  // namespace marule
