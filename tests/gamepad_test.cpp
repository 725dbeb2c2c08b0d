// Gamepads as the game sees them: SDL's virtual joystick stands in for a real pad, and
// every check goes through the platform's own key queries.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"
#include "virtual_pad.h"

namespace marule {
namespace {

constexpr Key kAllKeys[] = {Key::Left, Key::Up,    Key::Right, Key::Down,
                            Key::Z,    Key::Space, Key::Esc};

std::string_view Name(Key k) {
  return kKeyNames[static_cast<size_t>(k)];
}

// The real platform on SDL's dummy video driver: no display needed for gamepads.
class Gamepads : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // The dummy driver's window never has the keyboard focus, and without it SDL holds
    // back pad presses, as it should for a game in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Joysticks first, so a test can plug a pad in before the window opens.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    platform.reset();
    SDL_Quit();  // also forgets the hint
  }
  void Open() {
    platform = std::make_unique<SdlPlatform>(media);
    std::string error;
    ASSERT_TRUE(platform->OpenWindow("marule", 480, 360, &error)) << error;
    Pump();
  }
  void Pump() { platform->PumpMessages(); }
  // The keys that read as down, one query each.
  std::vector<Key> Down() {
    std::vector<Key> down;
    for (Key k : kAllKeys)
      if (platform->KeyDown(k)) down.push_back(k);
    return down;
  }

  NullMediaDevice media;
  std::unique_ptr<SdlPlatform> platform;
};

std::string Names(const std::vector<Key>& keys) {
  std::string s;
  for (Key k : keys) {
    if (!s.empty()) s += ' ';
    s += Name(k);
  }
  return s;
}

// Of SDL's axes only the left stick's are cursor keys (the left stick and the triggers of
// the standard layout, as every backend with pads reads them: platform_contract_test.cpp).
TEST_F(Gamepads, TheRightStickIsNoCursorKey) {
  Open();
  test::VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  constexpr int kFull = 32767;
  for (auto axis : {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY}) {
    pad.Axis(axis, kFull);
    Pump();
    EXPECT_EQ(Names(Down()), "") << SDL_GameControllerGetStringForAxis(axis);
    pad.Axis(axis, 0);
  }
}

TEST_F(Gamepads, ATapBetweenTwoQueriesCountsOnce) {
  Open();
  test::VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  // Press and release both reach the event queue before the game looks at it.
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  SDL_PumpEvents();
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  SDL_PumpEvents();
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  SDL_PumpEvents();
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_PumpEvents();
  Pump();
  EXPECT_EQ(Names(Down()), "Left Z");
  EXPECT_EQ(Names(Down()), "");
}

// Every key the game knows, down now: the keys of a match of two among them.
std::string AllDown(SdlPlatform& platform) {
  std::string s;
  for (size_t k = 0; k < kKeyNames.size(); ++k) {
    if (!platform.KeyDown(static_cast<Key>(k))) continue;
    if (!s.empty()) s += ' ';
    s += kKeyNames[k];
  }
  return s;
}

// The keyboard of a match of two: blue's W A S D by their place, whatever they type, and
// the left Shift; red's cursor keys (the game for one's too) and the right Shift.
TEST_F(Gamepads, TheKeyboardHoldsBothPlayersKeys) {
  Open();
  const struct {
    SDL_Scancode place;
    SDL_Keycode types;
    const char* keys;
  } cases[] = {
      {SDL_SCANCODE_A, SDLK_a, "BlueLeft"},
      {SDL_SCANCODE_W, SDLK_w, "BlueUp"},
      {SDL_SCANCODE_D, SDLK_d, "BlueRight"},
      {SDL_SCANCODE_S, SDLK_s, "BlueDown"},
      {SDL_SCANCODE_W, SDLK_z, "Z BlueUp"},  // an AZERTY keyboard's Z, where W is elsewhere
      {SDL_SCANCODE_Q, SDLK_a, ""},          // and its A, which is not in W's place
      {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, "BlueAction"},
      {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, "RedAction"},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, "Left RedLeft"},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, "Down RedDown"},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, "Space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.place));
    for (const auto type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = c.place;
      e.key.keysym.sym = c.types;
      SDL_PushEvent(&e);
      Pump();
      if (type == SDL_KEYDOWN) {
        EXPECT_EQ(AllDown(*platform), c.keys);
      }
    }
    EXPECT_EQ(AllDown(*platform), "") << "released";
  }
}

TEST_F(Gamepads, APadPluggedInBeforeTheWindowOpensWorks) {
  test::VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Open();
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  Pump();
  EXPECT_EQ(Names(Down()), "Down");
}

}  // namespace
}  // namespace marule
