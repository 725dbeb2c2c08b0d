// Key state with the semantics the game polls: a key counts as down when it is down now
// or was pressed since the previous query of that key.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>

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

}  // namespace marule
