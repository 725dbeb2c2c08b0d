// Key state with the semantics the game polls: a key counts as down when it is down now
// or was pressed since the previous query of that key. KeyLatch is that state; HeldKeys
// puts it under several holders of keys (the keyboard, each gamepad), as every window
// backend needs it.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>

#include "match/keys.h"

namespace marule {

// Keys as a set, a bit for each Key.
using KeySet = std::bitset<kKeyCount>;

class KeyLatch {
 public:
  void Press(Key k) {
    down_[Index(k)] = true;
    latched_[Index(k)] = true;
  }
  void Release(Key k) { down_[Index(k)] = false; }
  // One of several holders of keys (the keyboard, each gamepad) went from holding `before`
  // to holding `now`: keys it newly holds are pressed; keys it let go are released unless
  // some holder still holds them (`heldByAny`, every holder's keys as they are now).
  void Change(KeySet before, KeySet now, KeySet heldByAny) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
      if (now[i] && !before[i]) Press(static_cast<Key>(i));
      if (before[i] && !now[i] && !heldByAny[i]) Release(static_cast<Key>(i));
    }
  }
  // Keys released while the window did not see them must not stay down.
  void ReleaseAll() { down_.fill(false); }
  bool Query(Key k) {
    const bool result = down_[Index(k)] || latched_[Index(k)];
    latched_[Index(k)] = false;
    return result;
  }

 private:
  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
  std::array<bool, kKeyCount> down_{};
  std::array<bool, kKeyCount> latched_{};
};

// What one key of the keyboard holds. The cursor keys are also red's in a match of two
// (red plays on the right half of the keyboard, beside the right Shift); every other key
// holds only itself.
inline KeySet KeyboardHolds(Key k) {
  KeySet keys;
  keys.set(static_cast<std::size_t>(k));
  switch (k) {
    case Key::Left:
      keys.set(static_cast<std::size_t>(Key::RedLeft));
      break;
    case Key::Up:
      keys.set(static_cast<std::size_t>(Key::RedUp));
      break;
    case Key::Right:
      keys.set(static_cast<std::size_t>(Key::RedRight));
      break;
    case Key::Down:
      keys.set(static_cast<std::size_t>(Key::RedDown));
      break;
    default:
      break;
  }
  return keys;
}

// Keys from several holders at once: a key is down while any holder holds it.
class HeldKeys {
 public:
  // The keyboard's holder number. Each gamepad takes a number of its own, 0 or above; any
  // other source of keys takes another negative one.
  static constexpr int32_t kKeyboard = -1;
  // The controls a touch screen shows beside the picture: a finger on one holds its key
  // whatever the keyboard does.
  static constexpr int32_t kScreenControls = -2;

  // `holder` now holds `now`: keys it newly holds are pressed, keys that nobody holds any
  // more are released.
  void Hold(int32_t holder, KeySet now) {
    KeySet& held = holders_[holder];
    const KeySet before = held;
    held = now;
    KeySet heldByAny;
    for (const auto& [id, keys] : holders_) heldByAny |= keys;
    latch_.Change(before, now, heldByAny);
  }
  // The holder has gone (a pad pulled out): whatever it held is let go.
  void Forget(int32_t holder) {
    Hold(holder, KeySet{});
    holders_.erase(holder);
  }
  // A new start: no holder holds anything and no press is remembered; a key still down
  // counts only once it is pressed again.
  void ForgetAll() {
    holders_.clear();
    latch_ = KeyLatch{};
  }
  KeySet HeldBy(int32_t holder) const {
    const auto it = holders_.find(holder);
    return it == holders_.end() ? KeySet{} : it->second;
  }
  bool Query(Key k) { return latch_.Query(k); }

 private:
  KeyLatch latch_;
  std::map<int32_t, KeySet> holders_;  // a handful: the keyboard and a pad or two
};

}  // namespace marule
