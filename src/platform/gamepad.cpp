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
  for (const PadBinding& b : kPadBindings)
    if (Active(b, pad)) keys.set(static_cast<std::size_t>(b.key));
  return keys;
}

}  // namespace marule
