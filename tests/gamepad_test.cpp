// Gamepads as the game sees them: SDL's virtual joystick stands in for a real pad, and
// every check goes through the platform's own key queries.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gamepad.h"
#include "platform/null_media.h"
#include "platform/sdl/sdl_platform.h"

namespace marule {
namespace {

constexpr Key kAllKeys[] = {Key::Left, Key::Up,    Key::Right, Key::Down,
                            Key::Z,    Key::Space, Key::Esc};

std::string_view Name(Key k) {
  return kKeyNames[static_cast<size_t>(k)];
}

// A virtual pad with every button and axis of SDL's game controller layout.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ >= 0) joystick_ = SDL_JoystickOpen(index_);
  }
  ~VirtualPad() { Unplug(); }
  bool ok() const { return joystick_ != nullptr; }
  void Button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, b, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void Axis(SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
  }
  void Unplug() {
    if (!joystick_) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // Virtual pads are detached by device index, which shifts as pads come and go.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }

 private:
  int index_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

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

TEST_F(Gamepads, ButtonsActAsTheirKeysWhileHeld) {
  Open();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  struct Case {
    SDL_GameControllerButton button;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {Key::Left}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {Key::Up}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {Key::Right}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {Key::Down}},
      {SDL_CONTROLLER_BUTTON_A, {Key::Z}},
      {SDL_CONTROLLER_BUTTON_B, {Key::Space}},
      {SDL_CONTROLLER_BUTTON_START, {Key::Esc}},
      {SDL_CONTROLLER_BUTTON_BACK, {Key::Esc}},
      {SDL_CONTROLLER_BUTTON_X, {}},
      {SDL_CONTROLLER_BUTTON_Y, {}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    pad.Button(c.button, true);
    Pump();
    EXPECT_EQ(Names(Down()), Names(c.keys));
    EXPECT_EQ(Names(Down()), Names(c.keys)) << "a held button stays down";
    pad.Button(c.button, false);
    Pump();
    EXPECT_EQ(Names(Down()), "") << "released";
  }
}

TEST_F(Gamepads, TheLeftStickPressesCursorKeysPastTheDeadZone) {
  Open();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  constexpr int kFull = 32767, kFullNegative = -32768;
  struct Case {
    int x, y;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {0, 0, {}},
      {kFullNegative, 0, {Key::Left}},
      {kFull, 0, {Key::Right}},
      {0, kFullNegative, {Key::Up}},
      {0, kFull, {Key::Down}},
      {-kStickDeadZone, kStickDeadZone, {}},
      {-kStickDeadZone - 1, 0, {Key::Left}},
      {0, kStickDeadZone + 1, {Key::Down}},
      // A diagonal presses two keys, as two cursor keys held together would.
      {kFullNegative, kFullNegative, {Key::Left, Key::Up}},
      {kFull, kFull, {Key::Right, Key::Down}},
      {kStickDeadZone + 1, -kStickDeadZone, {Key::Right}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, c.x);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, c.y);
    Pump();
    EXPECT_EQ(Names(Down()), Names(c.keys));
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Pump();
    EXPECT_EQ(Names(Down()), "") << "back at rest";
  }

  // The right stick and the triggers are not cursor keys.
  for (auto axis : {SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY,
                    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}) {
    pad.Axis(axis, kFull);
    Pump();
    EXPECT_EQ(Names(Down()), "") << SDL_GameControllerGetStringForAxis(axis);
    pad.Axis(axis, 0);
  }
}

TEST_F(Gamepads, ATapBetweenTwoQueriesCountsOnce) {
  Open();
  VirtualPad pad;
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

TEST_F(Gamepads, KeysHeldByTwoInputsStayDownUntilBothLetGo) {
  Open();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  auto key = [](SDL_EventType type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
  };

  // Start and Back are both Esc.
  pad.Button(SDL_CONTROLLER_BUTTON_START, true);
  pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
  Pump();
  pad.Button(SDL_CONTROLLER_BUTTON_BACK, false);
  Pump();
  EXPECT_EQ(Names(Down()), "Esc");
  pad.Button(SDL_CONTROLLER_BUTTON_START, false);
  Pump();
  EXPECT_EQ(Names(Down()), "");

  // The keyboard's Left and the pad's: the stick lets go, the key still holds it.
  key(SDL_KEYDOWN, SDLK_LEFT);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Pump();
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  Pump();
  EXPECT_EQ(Names(Down()), "Left");
  key(SDL_KEYUP, SDLK_LEFT);
  Pump();
  EXPECT_EQ(Names(Down()), "");

  // And the other way round, with the window losing the keyboard on the way.
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  key(SDL_KEYDOWN, SDLK_z);
  Pump();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  Pump();
  EXPECT_EQ(Names(Down()), "Z") << "the pad still holds it";
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  Pump();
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

// A match of two: a pad alone is red's as well; with two the first is also blue's and the
// second only red's; pulling one out makes the other the pad alone.
TEST_F(Gamepads, TwoPadsAreBlueAndRed) {
  Open();
  VirtualPad first;
  ASSERT_TRUE(first.ok()) << SDL_GetError();
  Pump();
  first.Button(SDL_CONTROLLER_BUTTON_A, true);
  Pump();
  EXPECT_EQ(AllDown(*platform), "Z RedAction");
  VirtualPad second;
  ASSERT_TRUE(second.ok()) << SDL_GetError();
  Pump();
  second.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  second.Button(SDL_CONTROLLER_BUTTON_B, true);
  Pump();
  EXPECT_EQ(AllDown(*platform), "Z BlueAction RedLeft RedAction");
  first.Unplug();
  Pump();
  EXPECT_EQ(AllDown(*platform), "Left Space RedLeft RedAction");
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

TEST_F(Gamepads, UnpluggingReleasesWhatThePadHeld) {
  Open();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Pump();
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  pad.Button(SDL_CONTROLLER_BUTTON_B, true);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  Pump();
  EXPECT_EQ(Names(Down()), "Right Down Space");
  pad.Unplug();
  Pump();
  EXPECT_EQ(Names(Down()), "");
  EXPECT_EQ(Names(Down()), "");

  // A pad plugged in again later works as the first did.
  VirtualPad again;
  ASSERT_TRUE(again.ok()) << SDL_GetError();
  Pump();
  again.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  Pump();
  EXPECT_EQ(Names(Down()), "Up");
}

TEST_F(Gamepads, APadPluggedInBeforeTheWindowOpensWorks) {
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  Open();
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  Pump();
  EXPECT_EQ(Names(Down()), "Down");
}

TEST_F(Gamepads, TwoPadsBothPlay) {
  Open();
  VirtualPad first, second;
  ASSERT_TRUE(first.ok() && second.ok()) << SDL_GetError();
  Pump();
  first.Button(SDL_CONTROLLER_BUTTON_A, true);
  second.Button(SDL_CONTROLLER_BUTTON_A, true);
  Pump();
  second.Unplug();
  Pump();
  EXPECT_EQ(Names(Down()), "Z") << "the first pad still holds it";
  first.Button(SDL_CONTROLLER_BUTTON_A, false);
  Pump();
  EXPECT_EQ(Names(Down()), "");
}

}  // namespace
}  // namespace marule
