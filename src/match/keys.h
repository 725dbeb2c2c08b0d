// The keyboard as the game polls it.
#pragma once

#include <cstdint>

namespace marule {

enum class Key : uint8_t { Left, Up, Right, Down, Z, Space, Esc };
constexpr int kKeyCount = 7;

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // True when the key is down now or was pressed since the previous query of that key.
  // Every call is a query: it clears that key's "pressed since" latch.
  virtual bool KeyDown(Key key) = 0;
};

}  // namespace marule
