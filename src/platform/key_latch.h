// Key state with the semantics the game polls: a key counts as down when it is down now
// or was pressed since the previous query of that key.
#pragma once

#include <array>
#include <cstddef>

#include "match/keys.h"

namespace marule {

class KeyLatch {
 public:
  void Press(Key k) {
    down_[Index(k)] = true;
    latched_[Index(k)] = true;
  }
  void Release(Key k) { down_[Index(k)] = false; }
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
