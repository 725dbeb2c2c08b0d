// What every backend of platform.h must do (src/platform/BACKENDS.md), checked against
// each of them alike: the headless platform, the browser's on a fake page, and SDL's real
// window in a private X server. Each backend's driver below sends it what a player or the
// system would (keys, a close, gamepads) and reads back what the window shows; what a
// backend may lack (a window that loses the keyboard, a close box, gamepads, a clock the
// test can set) its driver says, and the checks of that pass it by.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/damage.h"
#include "draw/surface.h"
#include "fake_web_page.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "platform/key_latch.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/web/web_host.h"
#include "platform/web/web_platform.h"
#include "test_support.h"
#include "virtual_pad.h"
#include "x11_support.h"

namespace marule {
namespace {

constexpr int kWidth = 480, kHeight = 360;

// Every pixel its own colour, none of them black; `seed` makes another picture.
Surface Pattern(int seed = 0) {
  Surface s(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      s.Set(x, y, RGB((x + seed) & 255, y & 255, 0x80 | (x >> 8) | ((y >> 8) << 1)));
  return s;
}

// "" when `shown` is `picture`, else how many pixels differ and the first of them.
std::string Difference(const Surface& shown, const Surface& picture) {
  if (shown.width() != picture.width() || shown.height() != picture.height())
    return "a picture of " + std::to_string(shown.width()) + " x " +
           std::to_string(shown.height()) + " shown";
  int wrong = 0;
  std::string first;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (!(shown.At(x, y) == picture.At(x, y)) && wrong++ == 0)
        first = ", the first at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + test::PixelText(shown, x, y) + " for " + test::PixelText(picture, x, y);
  return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ" + first;
}

std::string Names(KeySet keys) {
  std::string names;
  for (size_t k = 0; k < kKeyNames.size(); ++k) {
    if (!keys[k]) continue;
    if (!names.empty()) names += ' ';
    names += kKeyNames[k];
  }
  return names;
}

KeySet Of(std::initializer_list<Key> keys) {
  KeySet set;
  for (Key k : keys) set.set(static_cast<size_t>(k));
  return set;
}

std::vector<Key> EveryKey() {
  std::vector<Key> keys;
  for (int k = 0; k < kKeyCount; ++k) keys.push_back(static_cast<Key>(k));
  return keys;
}

uint32_t Bit(PadButton b) {
  return 1u << static_cast<unsigned>(b);
}

// Pumps up to three times until `done` holds: a backend without real time takes every
// event at the first pump.
template <typename Pump, typename Done>
testing::AssertionResult PumpFewUntil(Pump pump, Done done, const char* what) {
  for (int i = 0; i < 3 && !done(); ++i) pump();
  if (done()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "three pumps and still no " << what;
}

// A backend as the checks drive it. Every driver sends what a player or the system would
// and reads back what the window shows; the flags say what the backend has beyond what
// every backend must.
class Driver {
 public:
  virtual ~Driver() = default;
  bool losesFocus = false;  // a window that can lose the keyboard
  bool closeBox = false;    // close requests from outside the game
  bool setsClock = false;   // a clock the test sets, which moves only in frame waits
  bool pads = false;        // gamepads

  virtual Platform& platform() = 0;
  virtual RecordingMediaDevice& media() = 0;
  // Opens the window, and waits for whatever the backend needs before it takes keys.
  virtual testing::AssertionResult Open() = 0;
  // The keys the test can press on the backend's keyboard, and what each holds.
  virtual std::vector<Key> Pressable() const = 0;
  virtual KeySet Holds(Key k) const = 0;
  virtual void Send(Key k, bool down) = 0;
  // Until the backend has taken in every key sent so far.
  virtual testing::AssertionResult Deliver() = 0;
  // Until it has taken in what the pads did so far.
  virtual testing::AssertionResult DeliverPads() { return Deliver(); }
  virtual testing::AssertionResult LoseFocus() { return testing::AssertionFailure(); }
  virtual testing::AssertionResult RegainFocus() { return testing::AssertionFailure(); }
  virtual void AskToClose() {}
  // Pumps until `done` holds; the failure names `what` it waited for.
  virtual testing::AssertionResult PumpUntil(const std::function<bool()>& done,
                                             const char* what) = 0;
  // Before Open: the clock starts at `ms`.
  virtual void StartClockAt(uint32_t) {}
  // "" when the window shows `picture` (once it does, where showing takes time), else how
  // it differs.
  virtual std::string Mismatch(const Surface& picture) = 0;
  virtual testing::AssertionResult WindowGone() = 0;
  // How many pictures reached the window, where the backend can tell.
  virtual std::optional<uint32_t> Presents() { return std::nullopt; }
  // A pad plugged in: its handle, or -1 when none could be.
  virtual int PlugPad() { return -1; }
  // The pad holds `buttons` of the standard layout (gamepad.h) and leans its left stick.
  virtual void SetPad(int, uint32_t, int32_t, int32_t) {}
  virtual void Unplug(int) {}
};

// The headless platform: a scripted keyboard and close box, a clock that moves only in
// frame waits, no focus and no gamepads.
class HeadlessDriver final : public Driver {
 public:
  HeadlessDriver() {
    closeBox = true;
    setsClock = true;
    Make();
  }
  Platform& platform() override { return *platform_; }
  RecordingMediaDevice& media() override { return media_; }
  testing::AssertionResult Open() override {
    std::string error;
    if (!platform_->OpenWindow("marule", kWidth, kHeight, &error))
      return testing::AssertionFailure() << error;
    return testing::AssertionSuccess();
  }
  // A script names the game's keys themselves: each holds only itself.
  std::vector<Key> Pressable() const override { return EveryKey(); }
  KeySet Holds(Key k) const override { return Of({k}); }
  // Scripted for the next frame wait, in the order sent.
  void Send(Key k, bool down) override {
    platform_->Schedule({platform_->frame() + 1, k, down ? KeyEventKind::Down : KeyEventKind::Up});
  }
  void AskToClose() override {
    platform_->Schedule({platform_->frame() + 1, Key::Esc, KeyEventKind::Close});
  }
  // One frame wait's pump delivers what was sent for it.
  testing::AssertionResult Deliver() override {
    platform_->BeginFrameWait();
    platform_->PumpMessages();
    return testing::AssertionSuccess();
  }
  testing::AssertionResult PumpUntil(const std::function<bool()>& done, const char* what) override {
    return PumpFewUntil([&] { Deliver(); }, done, what);
  }
  // A new platform whose clock starts at `ms`, its window not yet open.
  void StartClockAt(uint32_t ms) override {
    config_.clockStartMs = ms;
    Make();
  }
  std::string Mismatch(const Surface& picture) override {
    return Difference(platform_->shown(), picture);
  }
  testing::AssertionResult WindowGone() override {
    if (platform_->windowOpen()) return testing::AssertionFailure() << "the window is still open";
    return testing::AssertionSuccess();
  }
  std::optional<uint32_t> Presents() override { return platform_->presents(); }

 private:
  void Make() { platform_ = std::make_unique<HeadlessPlatform>(config_, media_); }

  HeadlessConfig config_;
  RecordingMediaDevice media_;
  std::unique_ptr<HeadlessPlatform> platform_;
};

// The browser's backend on a fake page: the page's key events and its "let go" when it
// loses the keyboard, the page's clock, four pad slots; the close box is the page's own.
class WebDriver final : public Driver {
 public:
  WebDriver() {
    losesFocus = true;
    setsClock = true;
    pads = true;
  }

  Platform& platform() override { return platform_; }
  RecordingMediaDevice& media() override { return media_; }
  testing::AssertionResult Open() override {
    std::string error;
    if (!platform_.OpenWindow("marule", kWidth, kHeight, &error))
      return testing::AssertionFailure() << error;
    return testing::AssertionSuccess();
  }
  // The page sends every key by the game's number; the cursor keys are red's too.
  std::vector<Key> Pressable() const override { return EveryKey(); }
  KeySet Holds(Key k) const override { return KeyboardHolds(k); }
  void Send(Key k, bool down) override {
    page_.inputs.push_back((static_cast<int>(k) << 1) | (down ? 1 : 0));
  }
  testing::AssertionResult Deliver() override {
    platform_.PumpMessages();
    return testing::AssertionSuccess();
  }
  testing::AssertionResult DeliverPads() override { return Deliver(); }
  testing::AssertionResult LoseFocus() override {
    page_.inputs.push_back(kWebLetGo);
    return Deliver();
  }
  testing::AssertionResult RegainFocus() override { return testing::AssertionSuccess(); }
  testing::AssertionResult PumpUntil(const std::function<bool()>& done, const char* what) override {
    return PumpFewUntil([&] { Deliver(); }, done, what);
  }
  // The page's clock, a fraction past the whole ms.
  void StartClockAt(uint32_t ms) override { page_.now = ms + 0.25; }
  std::string Mismatch(const Surface& picture) override {
    Surface shown(kWidth, kHeight);
    if (page_.shown.size() != static_cast<size_t>(kWidth * kHeight * 4))
      return "a canvas of " + std::to_string(page_.shown.size()) + " bytes";
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &page_.shown[static_cast<size_t>((y * kWidth + x) * 4)];
        if (p[3] != 255) return "a pixel not opaque";
        shown.Set(x, y, RGB(p[0], p[1], p[2]));
      }
    return Difference(shown, picture);
  }
  testing::AssertionResult WindowGone() override {
    if (page_.closes != 1)
      return testing::AssertionFailure()
             << "the page was told to close " << page_.closes << " times";
    return testing::AssertionSuccess();
  }
  std::optional<uint32_t> Presents() override { return static_cast<uint32_t>(page_.presents); }

  // Pads: the slots of the page's Gamepad API, the first free one taken by a pad plugged in.
  int PlugPad() override {
    for (int slot = 0; slot < kWebPadSlots; ++slot) {
      if (page_.pads[static_cast<size_t>(slot * kWebPadValues)] != 0) continue;
      page_.SetPad(slot, true, 0, 0, 0);
      platform_.PumpMessages();
      return slot;
    }
    return -1;
  }
  void SetPad(int pad, uint32_t buttons, int32_t x, int32_t y) override {
    page_.SetPad(pad, true, buttons, x, y);
  }
  void Unplug(int pad) override { page_.SetPad(pad, false, 0, 0, 0); }

 private:
  test::FakePage page_;  // first: the backend reaches it from its first call on
  RecordingMediaDevice media_;
  WebPlatform platform_{media_};
};

// SDL's window in a private Xvfb: real keys through XTEST, the focus moved as a window
// manager would, the window manager's close, SDL's virtual pads; real time.
class SdlDriver final : public Driver {
 public:
  SdlDriver() : display_("DISPLAY", x_.name()) {
    losesFocus = true;
    closeBox = true;
    pads = true;
    // Pads are read whatever window has the keyboard, as the page reads them.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }
  ~SdlDriver() override {
    pads_.clear();
    platform_.reset();
    SDL_Quit();  // also forgets the hint
  }

  Platform& platform() override { return *platform_; }
  RecordingMediaDevice& media() override { return media_; }
  testing::AssertionResult Open() override {
    if (!x_.ok()) return testing::AssertionFailure() << "Xvfb did not start";
    std::string error;
    if (!platform_->OpenWindow("marule", kWidth, kHeight, &error))
      return testing::AssertionFailure() << error;
    const auto window = test::WaitForWindow(x_.display(), "marule");
    if (!window) return testing::AssertionFailure() << "the window never showed on the X server";
    window_ = window->id;
    // Keys reach the window once it has the keyboard's focus.
    return PumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; },
                     "the keyboard's focus on the window");
  }
  // The keys of a keyboard: red's cursor keys are the game for one's.
  std::vector<Key> Pressable() const override {
    return {Key::Left,     Key::Up,         Key::Right,    Key::Down,   Key::Z,
            Key::Space,    Key::Esc,        Key::BlueLeft, Key::BlueUp, Key::BlueRight,
            Key::BlueDown, Key::BlueAction, Key::RedAction};
  }
  KeySet Holds(Key k) const override { return KeyboardHolds(k); }
  void Send(Key k, bool down) override { test::SendKey(x_.display(), Keysym(k), down); }
  // X delivers in order: once the window has seen a key sent after them (Control, which
  // the game does not play with) go down and up, it has seen all of them.
  testing::AssertionResult Deliver() override {
    SDL_PumpEvents();
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    if (!test::HoldKeyUntil(x_.display(), "Control_L", [&] {
          platform_->PumpMessages();
          return keys[SDL_SCANCODE_LCTRL] != 0;
        }))
      return testing::AssertionFailure() << "the window never saw a key sent after the others";
    return PumpUntil([&] { return keys[SDL_SCANCODE_LCTRL] == 0; }, "the last key let go");
  }
  // What the pads did so far reaches SDL's queue at its pump, and the backend from there.
  testing::AssertionResult DeliverPads() override {
    SDL_PumpEvents();
    platform_->PumpMessages();
    return testing::AssertionSuccess();
  }
  testing::AssertionResult LoseFocus() override {
    test::FocusNothing(x_.display());
    return PumpUntil([] { return SDL_GetKeyboardFocus() == nullptr; },
                     "the window to lose the keyboard's focus");
  }
  testing::AssertionResult RegainFocus() override {
    test::FocusWindow(x_.display(), window_);
    return PumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; },
                     "the keyboard's focus back on the window");
  }
  void AskToClose() override { test::RequestClose(x_.display(), window_); }
  testing::AssertionResult PumpUntil(const std::function<bool()>& done, const char* what) override {
    if (test::WaitUntil(
            [&] {
              platform_->PumpMessages();
              return done();
            },
            test::kWaitMs, 5))
      return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "pumped for " << test::kWaitMs << " ms waiting for " << what;
  }
  void StartClockAt(uint32_t) override {}
  // What the window shows, once it shows `picture` or the wait runs out.
  std::string Mismatch(const Surface& picture) override {
    test::WindowView view(x_.display(), window_, kWidth, kHeight);
    if (test::WaitUntil(
            [&] {
              platform_->PumpMessages();
              return view.Shows(picture);
            },
            test::kWaitMs, 10))
      return "";
    return "after " + std::to_string(test::kWaitMs) + " ms " + view.DifferenceFrom(picture);
  }
  testing::AssertionResult WindowGone() override {
    if (!test::WaitForNoWindow(x_.display()))
      return testing::AssertionFailure() << "the window is still on the X server";
    return testing::AssertionSuccess();
  }
  std::optional<uint32_t> Presents() override { return std::nullopt; }

  int PlugPad() override {
    pads_.push_back(std::make_unique<test::VirtualPad>());
    if (!pads_.back()->ok()) return -1;
    DeliverPads();  // attached before the test presses anything on it
    return static_cast<int>(pads_.size()) - 1;
  }
  // The standard layout's buttons (gamepad.h) as SDL's; its triggers are axes there.
  void SetPad(int pad, uint32_t buttons, int32_t x, int32_t y) override {
    test::VirtualPad& p = *pads_[static_cast<size_t>(pad)];
    const struct {
      unsigned bit;
      SDL_GameControllerButton button;
    } map[] = {{0, SDL_CONTROLLER_BUTTON_A},
               {1, SDL_CONTROLLER_BUTTON_B},
               {2, SDL_CONTROLLER_BUTTON_X},
               {3, SDL_CONTROLLER_BUTTON_Y},
               {4, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
               {5, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
               {8, SDL_CONTROLLER_BUTTON_BACK},
               {9, SDL_CONTROLLER_BUTTON_START},
               {10, SDL_CONTROLLER_BUTTON_LEFTSTICK},
               {11, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
               {12, SDL_CONTROLLER_BUTTON_DPAD_UP},
               {13, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
               {14, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
               {15, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
               {16, SDL_CONTROLLER_BUTTON_GUIDE}};
    for (const auto& m : map) p.Button(m.button, (buttons >> m.bit) & 1u);
    p.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, (buttons >> 6) & 1u ? kStickFullLean : 0);
    p.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, (buttons >> 7) & 1u ? kStickFullLean : 0);
    p.Axis(SDL_CONTROLLER_AXIS_LEFTX, x);
    p.Axis(SDL_CONTROLLER_AXIS_LEFTY, y);
  }
  void Unplug(int pad) override { pads_[static_cast<size_t>(pad)]->Unplug(); }

 private:
  static const char* Keysym(Key k) {
    switch (k) {
      case Key::Left:
        return "Left";
      case Key::Up:
        return "Up";
      case Key::Right:
        return "Right";
      case Key::Down:
        return "Down";
      case Key::Z:
        return "z";
      case Key::Space:
        return "space";
      case Key::Esc:
        return "Escape";
      case Key::BlueLeft:
        return "a";
      case Key::BlueUp:
        return "w";
      case Key::BlueRight:
        return "d";
      case Key::BlueDown:
        return "s";
      case Key::BlueAction:
        return "Shift_L";
      default:
        return "Shift_R";
    }
  }

  test::XServer x_;
  test::ScopedEnv display_;  // SDL opens the display DISPLAY names
  RecordingMediaDevice media_;
  std::unique_ptr<SdlPlatform> platform_ = std::make_unique<SdlPlatform>(media_);
  unsigned long window_ = 0;
  std::vector<std::unique_ptr<test::VirtualPad>> pads_;
};

class EventLog final : public WindowEvents {
 public:
  void OnCloseRequest() override { seen += "close request;"; }
  void OnUnload() override { seen += "unload;"; }
  std::string seen;
};

struct Backend {
  const char* name;
  std::unique_ptr<Driver> (*make)();
};

class PlatformContract : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override { backend_ = GetParam().make(); }
  void TearDown() override { backend_.reset(); }
  Driver& backend() { return *backend_; }
  Platform& platform() { return backend_->platform(); }
  // The keys that read as down, one query each.
  std::string Down() {
    KeySet down;
    for (Key k : EveryKey())
      if (platform().KeyDown(k)) down.set(static_cast<size_t>(k));
    return Names(down);
  }

 private:
  std::unique_ptr<Driver> backend_;
};

template <typename D>
std::unique_ptr<Driver> Make() {
  return std::make_unique<D>();
}
std::string NameOf(const testing::TestParamInfo<Backend>& backend) {
  return backend.param.name;
}
INSTANTIATE_TEST_SUITE_P(EveryBackend, PlatformContract,
                         testing::Values(Backend{"Headless", Make<HeadlessDriver>},
                                         Backend{"Web", Make<WebDriver>},
                                         Backend{"Sdl", Make<SdlDriver>}),
                         NameOf);

TEST_P(PlatformContract, AKeyIsDownWhileHeldAndATapBetweenTwoPumpsCountsOnce) {
  Driver& b = backend();
  ASSERT_TRUE(b.Open());
  for (Key k : b.Pressable()) {
    SCOPED_TRACE(kKeyNames[static_cast<size_t>(k)]);
    const std::string holds = Names(b.Holds(k));
    b.Send(k, true);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), holds);
    EXPECT_EQ(Down(), holds) << "a held key stays down";
    b.Send(k, false);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), "") << "released";
    b.Send(k, true);
    b.Send(k, false);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), holds) << "pressed and released before the pump";
    EXPECT_EQ(Down(), "") << "and seen only once";
  }
}

TEST_P(PlatformContract, AWindowThatLosesTheKeyboardLetsGoOfItsKeys) {
  Driver& b = backend();
  if (!b.losesFocus) {
    GTEST_SKIP() << "no window that can lose the keyboard";
  } else {
    ASSERT_TRUE(b.Open());
    b.Send(Key::Z, true);
    b.Send(Key::Left, true);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), Names(b.Holds(Key::Z) | b.Holds(Key::Left)));
    // Released while the window cannot see it, as in another window.
    ASSERT_TRUE(b.LoseFocus());
    b.Send(Key::Z, false);
    b.Send(Key::Left, false);
    EXPECT_EQ(Down(), "") << "keys held when the keyboard went elsewhere";
    ASSERT_TRUE(b.RegainFocus());
    b.Send(Key::Space, true);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), "Space") << "keys again once the keyboard is back";
    b.Send(Key::Space, false);
    ASSERT_TRUE(b.Deliver());
  }
}

TEST_P(PlatformContract, ClosingRaisesTheCloseRequestThenTheUnloadOnceAndShowsNothingAfter) {
  Driver& b = backend();
  EventLog events;
  platform().SetEventHandler(&events);
  ASSERT_TRUE(b.Open());
  const Surface picture = Pattern();
  platform().Present(picture);
  platform().CloseWindow();
  EXPECT_EQ(events.seen, "close request;unload;");
  EXPECT_TRUE(b.WindowGone());
  const std::optional<uint32_t> presents = b.Presents();
  // After the close: another close, a present, pumps and a wait raise and show nothing.
  platform().CloseWindow();
  platform().Present(Pattern(1));
  platform().PumpMessages();
  platform().WaitForMessagesUntil(platform().NowMs());
  EXPECT_EQ(events.seen, "close request;unload;") << "raised once";
  EXPECT_EQ(b.Presents(), presents) << "nothing presented after the close";
  // The media device is the owner's, and outlives the window.
  EXPECT_EQ(&platform().Media(), &b.media());
  platform().Media().Play({1, "SetO"});
  ASSERT_FALSE(b.media().Entries().empty());
  EXPECT_EQ(b.media().Entries().back().command, "play SetO notify from 0");
}

TEST_P(PlatformContract, ACloseFromOutsideArrivesWhileMessagesArePumped) {
  Driver& b = backend();
  if (!b.closeBox) {
    GTEST_SKIP() << "the close box is not the backend's";
  } else {
    EventLog events;
    platform().SetEventHandler(&events);
    ASSERT_TRUE(b.Open());
    b.AskToClose();
    EXPECT_EQ(events.seen, "") << "before any pump";
    ASSERT_TRUE(b.PumpUntil([&] { return !events.seen.empty(); }, "the close request"));
    EXPECT_EQ(events.seen, "close request;unload;");
    EXPECT_TRUE(b.WindowGone());
    // The game's own close after it, as the loops do on their way out: nothing more.
    platform().CloseWindow();
    platform().PumpMessages();
    EXPECT_EQ(events.seen, "close request;unload;");
  }
}

// The deadline rule (clock.h): a wait ends when the clock reaches its deadline, not a
// millisecond before; a deadline reached or passed, or more than 2^31 - 1 ms ahead (one
// a little behind, across the clock's wrap), ends it at once.
TEST_P(PlatformContract, AFrameWaitEndsAtItsDeadlineAndAPassedOneAtOnce) {
  Driver& b = backend();
  struct Case {
    const char* what;
    uint32_t ahead;  // ms from now, modulo 2^32
    bool sleeps;
    bool virtualOnly;  // too long for real time
  };
  const Case cases[] = {
      {"16 ms ahead", 16, true, false},
      {"due now", 0, false, false},
      {"1 ms passed", 0xFFFFFFFFu, false, false},
      {"2^31 ms ahead: reads as passed", 0x80000000u, false, false},
      {"2^31 - 1 ms ahead, the farthest", 0x7FFFFFFFu, true, true},
  };
  // Clock starts where a wait crosses the wrap of 2^32 or of 2^31.
  std::vector<uint32_t> starts = {1000000};
  if (b.setsClock) {
    starts = {1000000, 0xFFFFFFF8u, 0x7FFFFFF8u};
  } else {
    ASSERT_TRUE(b.Open());
  }
  for (const uint32_t start : starts) {
    b.StartClockAt(start);
    for (const Case& c : cases) {
      if (c.virtualOnly && !b.setsClock) continue;
      SCOPED_TRACE(std::string(c.what) + ", from " + std::to_string(start));
      Platform& p = platform();
      const uint32_t now = p.NowMs();
      const uint32_t deadline = now + c.ahead;
      p.WaitForMessagesUntil(deadline);
      if (b.setsClock) {
        // The clock moves only by the wait: it stands exactly where the wait ended.
        EXPECT_EQ(p.NowMs(), c.sleeps ? deadline : now);
      } else if (c.sleeps) {
        // A message may end a wait early (one the display handles itself, too), and
        // the frame wait then pumps and waits again; a wait that ends early by itself
        // ends early every time.
        for (int tries = 0; tries < 3 && MsAhead(deadline, p.NowMs()) > 0; ++tries) {
          p.PumpMessages();
          p.WaitForMessagesUntil(deadline);
        }
        EXPECT_LE(MsAhead(deadline, p.NowMs()), 0)
            << "three waits in a row woke before the deadline";
      }
    }
  }
}

// Presenting shows the picture exactly, however little of it was written since the last
// present, and whatever the marks of another surface say.
TEST_P(PlatformContract, APresentShowsThePictureExactlyWhateverPartOfItChanged) {
  Driver& b = backend();
  Surface picture = Pattern();
  platform().Present(picture);  // before the window: nothing to show it in, no harm
  ASSERT_TRUE(b.Open());
  platform().Present(picture);
  EXPECT_EQ(b.Mismatch(picture), "") << "the first picture";
  struct Case {
    const char* what;
    void (*draw)(Surface&);
  };
  const Case cases[] = {
      {"nothing drawn", [](Surface&) {}},
      {"all drawn over as it was",
       [](Surface& s) { BlockCopy(s, 0, 0, kWidth, kHeight, Pattern(), 0, 0); }},
      {"the top-left pixel", [](Surface& s) { s.Set(0, 0, RGB(1, 2, 3)); }},
      {"the bottom-right pixel", [](Surface& s) { s.Set(kWidth - 1, kHeight - 1, RGB(4, 5, 6)); }},
      {"two rows far apart",
       [](Surface& s) {
         FillBox(s, 10, 5, 20, 5, RGB(7, 8, 9));
         FillBox(s, 400, 350, 410, 350, RGB(7, 8, 9));
       }},
      {"a box across tile rows", [](Surface& s) { FillBox(s, 5, 4, 12, 19, RGB(10, 11, 12)); }},
      {"the last column",
       [](Surface& s) { FillBox(s, kWidth - 1, 0, kWidth - 1, kHeight - 1, RGB(13, 14, 15)); }},
      {"everything", [](Surface& s) { BlockCopy(s, 0, 0, kWidth, kHeight, Pattern(7), 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.draw(picture);
    platform().Present(picture);
    EXPECT_EQ(b.Mismatch(picture), "");
  }
  // Another surface whose marks say nothing was written: compared whole all the same,
  // and then the first again, unchanged since it was shown.
  Surface other(picture);
  FillBox(other, 30, 200, 479, 359, RGB(200, 0, 0));
  Damage none;
  other.TakeDamage(none);
  platform().Present(other);
  EXPECT_EQ(b.Mismatch(other), "") << "another surface";
  platform().Present(picture);
  EXPECT_EQ(b.Mismatch(picture), "") << "the first surface again";
}

TEST_P(PlatformContract, APadActsAsItsKeysWhileHeld) {
  Driver& b = backend();
  if (!b.pads) {
    GTEST_SKIP() << "no gamepads";
  } else {
    constexpr int32_t kFull = kStickFullLean, kDead = kStickDeadZone;
    struct Case {
      uint32_t buttons;
      int32_t x, y;
      const char* keys;
    };
    // A pad alone: the keys of a game for one, and red's for a match of two.
    const Case cases[] = {
        {Bit(PadButton::DpadLeft), 0, 0, "Left RedLeft"},
        {Bit(PadButton::DpadUp), 0, 0, "Up RedUp"},
        {Bit(PadButton::DpadRight), 0, 0, "Right RedRight"},
        {Bit(PadButton::DpadDown), 0, 0, "Down RedDown"},
        {Bit(PadButton::South), 0, 0, "Z RedAction"},
        {Bit(PadButton::East), 0, 0, "Space RedAction"},
        {Bit(PadButton::Start), 0, 0, "Esc"},
        {Bit(PadButton::Back), 0, 0, "Esc"},
        {Bit(PadButton::Start) | Bit(PadButton::Back), 0, 0, "Esc"},
        // West, north, the shoulders, the triggers, the stick buttons, the home button.
        {0x10CFCu, 0, 0, ""},
        {0, -kDead, kDead, ""},
        {0, -kDead - 1, 0, "Left RedLeft"},
        {0, 0, -kDead - 1, "Up RedUp"},
        {0, kDead + 1, 0, "Right RedRight"},
        {0, 0, kDead + 1, "Down RedDown"},
        // A diagonal holds two keys, as two cursor keys held together would.
        {0, -kFull, kFull, "Left Down RedLeft RedDown"},
        {0, kFull, -kFull, "Up Right RedUp RedRight"},
    };
    ASSERT_TRUE(b.Open());
    const int pad = b.PlugPad();
    ASSERT_GE(pad, 0) << "no pad could be plugged in";
    for (const Case& c : cases) {
      SCOPED_TRACE("buttons " + std::to_string(c.buttons) + ", stick " + std::to_string(c.x) + " " +
                   std::to_string(c.y));
      b.SetPad(pad, c.buttons, c.x, c.y);
      ASSERT_TRUE(b.DeliverPads());
      EXPECT_EQ(Down(), c.keys);
      EXPECT_EQ(Down(), c.keys) << "held, it stays down";
      b.SetPad(pad, 0, 0, 0);
      ASSERT_TRUE(b.DeliverPads());
      EXPECT_EQ(Down(), "") << "let go";
    }
  }
}

TEST_P(PlatformContract, AKeyStaysDownUntilEveryHolderLetsGo) {
  Driver& b = backend();
  if (!b.pads) {
    GTEST_SKIP() << "no gamepads";
  } else {
    ASSERT_TRUE(b.Open());
    const int pad = b.PlugPad();
    ASSERT_GE(pad, 0) << "no pad could be plugged in";
    // The keyboard's Left and the pad's: the stick lets go, the key still holds it.
    b.Send(Key::Left, true);
    b.SetPad(pad, 0, -kStickFullLean, 0);
    ASSERT_TRUE(b.Deliver());
    b.SetPad(pad, 0, 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Left RedLeft") << "the keyboard still holds it";
    b.Send(Key::Left, false);
    ASSERT_TRUE(b.Deliver());
    EXPECT_EQ(Down(), "");
    // The other way round, with the keyboard going elsewhere on the way: the pad's keys
    // stay.
    b.SetPad(pad, Bit(PadButton::South), 0, 0);
    b.Send(Key::Z, true);
    ASSERT_TRUE(b.Deliver());
    ASSERT_TRUE(b.LoseFocus());
    b.Send(Key::Z, false);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Z RedAction") << "the pad still holds it";
    b.SetPad(pad, 0, 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "");
  }
}

// A match of two: a pad alone is red's as well; with two the first is also blue's and the
// second only red's; pulling one out makes the other the pad alone.
TEST_P(PlatformContract, TwoPadsAreBlueAndRedAndAPadAloneIsRed) {
  Driver& b = backend();
  if (!b.pads) {
    GTEST_SKIP() << "no gamepads";
  } else {
    ASSERT_TRUE(b.Open());
    const int first = b.PlugPad();
    ASSERT_GE(first, 0) << "no pad could be plugged in";
    b.SetPad(first, Bit(PadButton::South) | Bit(PadButton::DpadUp), 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Up Z RedUp RedAction") << "alone";
    const int second = b.PlugPad();
    ASSERT_GE(second, 0) << "no second pad could be plugged in";
    b.SetPad(second, Bit(PadButton::East) | Bit(PadButton::DpadLeft), 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Up Z BlueUp BlueAction RedLeft RedAction")
        << "the first blue, the second red only";
    b.Unplug(first);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Left Space RedLeft RedAction") << "the second alone now";
  }
}

TEST_P(PlatformContract, APadPulledOutLetsGoOfWhatItHeld) {
  Driver& b = backend();
  if (!b.pads) {
    GTEST_SKIP() << "no gamepads";
  } else {
    ASSERT_TRUE(b.Open());
    const int pad = b.PlugPad();
    ASSERT_GE(pad, 0) << "no pad could be plugged in";
    b.SetPad(pad, Bit(PadButton::DpadRight) | Bit(PadButton::East), 0, kStickFullLean);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Right Down Space RedRight RedDown RedAction");
    b.Unplug(pad);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "") << "pulled out with its buttons held";
    // Two pads plugged in later both hold Z; one pulled out, the other still holds it.
    const int first = b.PlugPad(), second = b.PlugPad();
    ASSERT_TRUE(first >= 0 && second >= 0) << "no pads could be plugged in again";
    b.SetPad(first, Bit(PadButton::South), 0, 0);
    b.SetPad(second, Bit(PadButton::South), 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Z BlueAction RedAction");
    b.Unplug(second);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "Z RedAction") << "the pad left, alone, still holds it";
    b.SetPad(first, 0, 0, 0);
    ASSERT_TRUE(b.DeliverPads());
    EXPECT_EQ(Down(), "");
  }
}

}  // namespace
}  // namespace marule
