// The keyboard as the game polls it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace marule {

// Their numbers are the page's too (web/page.js reads them from a file written from this
// header at build time).
enum class Key : uint8_t { Left, Up, Right, Down, Z, Space, Esc };
constexpr int kKeyCount = 7;
// Each key's name, by its number: how key scripts, logs and the page name it.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {"Left", "Up",    "Right", "Down",
                                                               "Z",    "Space", "Esc"};

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // True when the key is down now or was pressed since the previous query of that key.
  // Every call is a query: it clears that key's "pressed since" latch.
  virtual bool KeyDown(Key key) = 0;
};

}  // namespace marule
