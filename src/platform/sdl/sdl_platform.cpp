#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "draw/surface.h"
#include "files/printable.h"
#include "platform/clock.h"
#include "platform/gamepad.h"
#include "platform/sdl/child_processes.h"

namespace marule {

namespace {

// The key a keysym types, as the game for one reads it.
std::optional<Key> TypedKey(const SDL_Keysym& sym) {
  switch (sym.sym) {
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_UP:
      return Key::Up;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_z:
      return Key::Z;  // the key that types Z, whatever the layout
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Esc;
    default:
      return std::nullopt;
  }
}

// Keys of a match of two that go by their place on the keyboard, whatever it types: blue's
// W A S D block under the left hand with the left Shift beside it, and red's right Shift.
std::optional<Key> PlacedKey(const SDL_Keysym& sym) {
  switch (sym.scancode) {
    case SDL_SCANCODE_A:
      return Key::BlueLeft;
    case SDL_SCANCODE_W:
      return Key::BlueUp;
    case SDL_SCANCODE_D:
      return Key::BlueRight;
    case SDL_SCANCODE_S:
      return Key::BlueDown;
    case SDL_SCANCODE_LSHIFT:
      return Key::BlueAction;
    case SDL_SCANCODE_RSHIFT:
      return Key::RedAction;
    default:
      return std::nullopt;
  }
}

// Everything one key of the keyboard holds (on some layouts the key in W's place types Z,
// and is both).
KeySet MapKey(const SDL_Keysym& sym) {
  KeySet keys;
  if (const auto typed = TypedKey(sym)) keys |= KeyboardHolds(*typed);
  if (const auto placed = PlacedKey(sym)) keys |= KeyboardHolds(*placed);
  return keys;
}

bool IsFullscreenToggle(const SDL_Keysym& sym) {
  const bool enter = sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER;
  return sym.sym == SDLK_F11 || (enter && (sym.mod & KMOD_ALT));
}

// The standard layout's button for an SDL game controller button, or nothing for those
// the game does not use.
std::optional<PadButton> StandardButton(uint8_t button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::East;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      return std::nullopt;
  }
}

// When X11 cannot be opened SDL looks for a Wayland compositor, and libwayland prints
// "error: XDG_RUNTIME_DIR is invalid or not set in the environment." on the terminal
// wherever that variable is missing, because without it (or a socket named by
// WAYLAND_SOCKET or an absolute WAYLAND_DISPLAY) no compositor can be reached. Then,
// unless the user chose the drivers, SDL is given every other driver of its own list.
// True when it left Wayland out.
bool LeaveOutUnreachableWayland() {
  if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) return false;  // SDL_VIDEODRIVER: the user's choice
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("WAYLAND_SOCKET") || (runtime && runtime[0] == '/') ||
      (display && display[0] == '/'))
    return false;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  return !drivers.empty();
}

// Why no display could be had, naming the ones the environment points to: a player with
// DISPLAY=:99 must learn that :99 could not be reached, not be asked whether DISPLAY is set.
std::string NoDisplayReason(bool waylandLeftOut) {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string tried;
  if (x && *x) tried = "the X display '" + Printable(x) + "' (DISPLAY)";
  if (wayland && *wayland)
    tried += (tried.empty() ? "" : " or ") + std::string("the Wayland display '") +
             Printable(wayland) + "' (WAYLAND_DISPLAY" +
             (waylandLeftOut ? ", which cannot be found without XDG_RUNTIME_DIR" : "") + ")";
  if (tried.empty()) return "no display to open it on: neither DISPLAY nor WAYLAND_DISPLAY is set";
  return "cannot reach " + tried;
}

// How many characters a line of UTF-8 text shows: every byte but the continuation bytes.
size_t ShownLength(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The bytes of the first `count` characters of `text`.
size_t BytesOf(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t shown = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
    if (shown++ == count) break;
  }
  return at;
}

// Where a picture lands in a window: the largest whole scale at which it fits (never
// below 1), centred; in a window smaller than the picture it is cut on every side.
struct Placement {
  int scale, x, y;
};
Placement Place(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
  const int scale = std::max(1, std::min(windowWidth / pictureWidth, windowHeight / pictureHeight));
  return {scale, (windowWidth - pictureWidth * scale) / 2,
          (windowHeight - pictureHeight * scale) / 2};
}

uint32_t* FramebufferRow(SDL_Surface* fb, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(fb->pixels) + y * fb->pitch);
}

// Picture row y, scaled by p, into the framebuffer rows it covers: each picture pixel
// becomes a p.scale x p.scale square. One pass over the picture row; the further window
// rows are copies of the first.
void PaintRow(SDL_Surface* fb, const Placement& p, const uint32_t* row, int pictureWidth, int y) {
  const int x0 = std::max(0, p.x), x1 = std::min(fb->w, p.x + pictureWidth * p.scale);
  if (x0 >= x1) return;
  uint32_t* first = nullptr;
  for (int r = 0; r < p.scale; ++r) {
    const int wy = p.y + y * p.scale + r;
    if (wy < 0 || wy >= fb->h) continue;
    uint32_t* out = FramebufferRow(fb, wy);
    if (first) {
      std::memcpy(out + x0, first + x0, static_cast<size_t>(x1 - x0) * 4);
      continue;
    }
    first = out;
    if (p.scale == 1) {
      std::memcpy(out + x0, row + (x0 - p.x), static_cast<size_t>(x1 - x0) * 4);
      continue;
    }
    // Each picture pixel fills p.scale window pixels; the window's left edge may cut
    // into the first.
    int source = (x0 - p.x) / p.scale;
    int left = p.scale - (x0 - p.x) % p.scale;
    for (int x = x0; x < x1; ++source, left = p.scale) {
      const int end = std::min(x + left, x1);
      std::fill(out + x, out + end, row[source]);
      x = end;
    }
  }
}

}  // namespace

// One attached gamepad and the inputs it last reported. The state is kept from its
// events rather than read back from SDL, so a press and release between two pumps
// still counts as a press. Its holder number among the keys is its instance id.
struct SdlPlatform::Gamepad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  PadState state;
};

SdlPlatform::SdlPlatform(MediaDevice& media) : media_(media) {}

SdlPlatform::~SdlPlatform() {
  Close();
  if (gamepadsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t SdlPlatform::NowMs() {
  return SteadyMs();
}
uint32_t SdlPlatform::TimeOfDayMs() {
  return TimeOfDayMsNow();
}

bool SdlPlatform::OpenWindow(const char* caption, int width, int height, std::string* error) {
  const bool waylandLeftOut = LeaveOutUnreachableWayland();
  // SDL turns SIGINT and SIGTERM into a quit event, which arrives as a close request.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = SDL_GetError();
    return false;
  }
  videoReady_ = true;
  // Without a display SDL falls back to drawing into memory, which would leave a game
  // running that nobody can see or close. Only an explicit request gets those drivers.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // SDL_VIDEODRIVER or the hint
  if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
    *error = NoDisplayReason(waylandLeftOut);
    return false;
  }
  // A 480 x 360 picture a few dozen times a second is cheapest as a plain copy into the
  // window's own framebuffer (on X11 a shared-memory image the server reads): no texture,
  // no clear, no second copy; a GL context costs more than the whole game where the driver
  // renders in software. Drivers without a framebuffer of their own get a renderer.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ =
      SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                       SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) {
    // The picture's pixels are 0x00RRGGBB, the framebuffer's must be the same.
    const SDL_Surface* fb = SDL_GetWindowSurface(window_);
    useFramebuffer_ = fb && fb->format->format == SDL_PIXELFORMAT_RGB888;
  }
  if (!window_ || (!useFramebuffer_ && !OpenRenderer(width, height))) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  // A bigger window shows the picture at the largest whole scale that fits, centred on
  // black, each picture pixel a sharp square: the game's pixel art stays pixel art.
  SDL_SetWindowMinimumSize(window_, width, height);
  // On X11 the frame wait watches the display connection itself (see WaitForMessagesUntil).
  displayWait_.Attach(window_);
  // Gamepads are a bonus: without them (no udev, no permissions) the keyboard still plays.
  gamepadsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  return true;
}

bool SdlPlatform::OpenRenderer(int width, int height) {
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // A format without alpha shows the picture's pixels as they are.
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  if (!texture_) return false;
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_RenderSetLogicalSize(renderer_, width, height);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  return true;
}

bool SdlPlatform::IsFullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
}

void SdlPlatform::ToggleFullscreen() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  Repaint();
}

SdlPlatform::Gamepad* SdlPlatform::FindGamepad(SDL_JoystickID instanceId) {
  for (const auto& pad : gamepads_)
    if (pad->id == instanceId) return pad.get();
  return nullptr;
}

void SdlPlatform::AttachGamepad(int deviceIndex) {
  // SDL reports the pads present at start-up as attached too; each is opened once.
  if (FindGamepad(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) return;
  auto pad = std::make_unique<Gamepad>();
  pad->controller = controller;
  pad->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  gamepads_.push_back(std::move(pad));
  HoldPadKeys();  // a second pad makes the first blue's
}

void SdlPlatform::HoldPadKeys() {
  const int count = static_cast<int>(gamepads_.size());
  for (int i = 0; i < count; ++i) {
    const Gamepad& pad = *gamepads_[static_cast<std::size_t>(i)];
    keys_.Hold(pad.id, PadKeys(pad.state, RoleOfPad(i, count)));
  }
}

void SdlPlatform::DetachGamepad(SDL_JoystickID instanceId) {
  Gamepad* pad = FindGamepad(instanceId);
  if (!pad) return;
  keys_.Forget(pad->id);  // a pad pulled out mid-press leaves no key stuck down
  SDL_GameControllerClose(pad->controller);
  std::erase_if(gamepads_, [pad](const auto& p) { return p.get() == pad; });
  HoldPadKeys();  // the pads left take their sides again
}

void SdlPlatform::HoldKeyboardKeys(KeySet keys, bool down) {
  const KeySet held = keys_.HeldBy(HeldKeys::kKeyboard);
  keys_.Hold(HeldKeys::kKeyboard, down ? held | keys : held & ~keys);
}

void SdlPlatform::Close() {
  displayWait_.Detach();
  for (const auto& pad : gamepads_) SDL_GameControllerClose(pad->controller);
  gamepads_.clear();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  useFramebuffer_ = false;
  framebuffer_ = nullptr;
}

void SdlPlatform::CloseWindow() {
  // The window goes once: a close box clicked as the game closes, or the game's own close
  // on its way out after one, raises nothing again.
  if (closed_) return;
  closed_ = true;
  if (events_) events_->OnCloseRequest();
  if (events_) events_->OnUnload();
  Close();
}

void SdlPlatform::PumpSdl() {
  // SDL's pump reads the X connection, polls every gamepad and turns the signals it caught
  // into events: some 13 µs each time in a game that sleeps between frames, where its
  // caches have gone cold. A frame wait pumps before its sleep and after it; the first,
  // moments after the last frame's pump, has nothing new to read unless the connection
  // holds something, and gamepads and signals are read at the second.
  const auto now = std::chrono::steady_clock::now();
  if (displayWait_.attached() && now - lastPump_ < std::chrono::milliseconds(4) &&
      !displayWait_.Readable())
    return;
  SDL_PumpEvents();
  lastPump_ = now;
}

void SdlPlatform::PumpMessages() {
  PumpSdl();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_QUIT:
        if (window_) CloseWindow();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && window_) {
          CloseWindow();
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          repaintAll_ = true;  // a new framebuffer, nothing in it yet
          Repaint();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          Repaint();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys released while the window did not see them must not stay down. Pads
          // keep reporting their releases while the window is in the background.
          keys_.Hold(HeldKeys::kKeyboard, KeySet{});
        }
        break;
      case SDL_KEYDOWN:
        if (IsFullscreenToggle(e.key.keysym)) {
          if (!e.key.repeat) ToggleFullscreen();
        } else if (const KeySet k = MapKey(e.key.keysym); k.any()) {
          HoldKeyboardKeys(k, true);
        }
        break;
      case SDL_KEYUP:
        if (const KeySet k = MapKey(e.key.keysym); k.any()) HoldKeyboardKeys(k, false);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (window_) AttachGamepad(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        DetachGamepad(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (Gamepad* pad = FindGamepad(e.cbutton.which)) {
          if (const auto button = StandardButton(e.cbutton.button)) {
            pad->state.SetButton(*button, e.cbutton.state == SDL_PRESSED);
            HoldPadKeys();
          }
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (Gamepad* pad = FindGamepad(e.caxis.which)) {
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) pad->state.stickX = e.caxis.value;
          if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) pad->state.stickY = e.caxis.value;
          HoldPadKeys();
        }
        break;
      default:
        break;
    }
  }
}

void SdlPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  const auto deadline = SteadyDeadline(deadlineMs);
  if (displayWait_.attached()) {
    // SDL's own wait on X11 wakes itself through a second connection aimed at our
    // window; when a close arrives during the wait, that wake-up can reach the server
    // after the window is gone, and the error it earns ends the program at shutdown.
    // Waiting on the connection ourselves never arms it. Events already read into
    // SDL's queue count as arrived; gamepads are read at the next pump.
    PumpSdl();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1)) return;
    displayWait_.SleepUntil(deadline);
    return;
  }
  // Elsewhere: block in SDL's event queue for all but the last millisecond (its timeout
  // counts whole milliseconds), then sleep to the exact deadline.
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           deadline - std::chrono::steady_clock::now())
                           .count();
  if (wholeMs > 3 && SDL_WaitEventTimeout(nullptr, static_cast<int>(wholeMs - 3)) == 1) return;
  std::this_thread::sleep_until(deadline);
}

void SdlPlatform::Present(const Surface& picture) {
  if (!window_ || (!useFramebuffer_ && !texture_)) return;
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) return;
  if (w != pictureWidth_ || h != pictureHeight_) {
    pictureWidth_ = w;
    pictureHeight_ = h;
    shown_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    havePicture_ = false;
  }
  SDL_Surface* fb = useFramebuffer_ ? Framebuffer() : nullptr;
  const bool whole = !havePicture_ || repaintAll_ || (useFramebuffer_ && !fb);
  const Placement p = fb ? Place(fb->w, fb->h, w, h) : Placement{};
  // Only rows that differ from the picture on show go out again: a frame rarely changes
  // everywhere, and the display server then has less to copy too. Of the surface shown
  // last, only the tiles written since can differ, so only they are compared.
  written_.Take(picture, !havePicture_);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  int first = h, last = 0;
  written_.Walk([&](const WrittenSincePresent::Band& band) {
    const size_t spanBytes = static_cast<size_t>(band.right - band.left) * 4;
    for (int y = band.top; y < band.bottom; ++y) {
      const uint32_t* row = picture.Row(y);
      uint32_t* kept = &shown_[static_cast<size_t>(y) * static_cast<size_t>(w)];
      if (havePicture_ && std::memcmp(row + band.left, kept + band.left, spanBytes) == 0) continue;
      std::memcpy(kept, row, rowBytes);
      if (fb && !whole) PaintRow(fb, p, row, w, y);
      first = std::min(first, y);
      last = y + 1;
    }
  });
  havePicture_ = true;
  if (whole) {
    repaintAll_ = true;
    Repaint();
  } else if (first < last) {
    if (!fb) {
      PresentThroughRenderer();
      return;
    }
    const int top = std::max(0, p.y + first * p.scale);
    const int bottom = std::min(fb->h, p.y + last * p.scale);
    const int left = std::max(0, p.x), right = std::min(fb->w, p.x + w * p.scale);
    const SDL_Rect band{left, top, right - left, bottom - top};
    if (band.w > 0 && band.h > 0) SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
}

SDL_Surface* SdlPlatform::Framebuffer() {
  SDL_Surface* fb = SDL_GetWindowSurface(window_);
  if (!fb || fb->format->format != SDL_PIXELFORMAT_RGB888) return nullptr;
  // A framebuffer SDL made anew (the window's size changed) holds nothing yet.
  if (fb != framebuffer_ || fb->w != framebufferWidth_ || fb->h != framebufferHeight_) {
    framebuffer_ = fb;
    framebufferWidth_ = fb->w;
    framebufferHeight_ = fb->h;
    repaintAll_ = true;
  }
  return fb;
}

void SdlPlatform::Repaint() {
  if (!window_ || !havePicture_) return;
  if (!useFramebuffer_) {
    PresentThroughRenderer();
    return;
  }
  SDL_Surface* fb = Framebuffer();
  if (!fb) return;
  if (repaintAll_) {
    SDL_FillRect(fb, nullptr, 0);  // the bars
    const Placement p = Place(fb->w, fb->h, pictureWidth_, pictureHeight_);
    for (int y = 0; y < pictureHeight_; ++y) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(pictureWidth_);
      PaintRow(fb, p, &shown_[at], pictureWidth_, y);
    }
    repaintAll_ = false;
  }
  // Otherwise the framebuffer still holds the picture and only needs sending again.
  SDL_UpdateWindowSurface(window_);
}

void SdlPlatform::PresentThroughRenderer() {
  SDL_UpdateTexture(texture_, nullptr, shown_.data(), pictureWidth_ * 4);
  // The bars need clearing only where the scaled picture leaves some.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Placement p = Place(outW, outH, pictureWidth_, pictureHeight_);
  if (p.x != 0 || p.y != 0) SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  repaintAll_ = false;
}

void SdlPlatform::ShowFatalError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  // A message box only where a display exists; without one SDL simply fails here.
  if (HasDesktop()) {
    // SDL's handlers would turn SIGTERM and SIGINT into a quit event that nothing reads
    // while the box waits; the program is ending anyway, so let them end it.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // SDL shows the box from a process of its own (a fork on X11, zenity on Wayland) and
    // waits for it: ended meanwhile, the game would leave that process on screen with no
    // one waiting for it. The game ends after the box, so tying every later child to it
    // outlives its purpose by moments only.
    EndChildProcessesWithThisOne();
    // The box does not wrap its text: a long path made it wider than the screen.
    const std::string text = WrappedForMessageBox(message, kMessageBoxColumns);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "marule", text.c_str(), window_);
  }
}

std::string WrappedForMessageBox(std::string_view text, size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  size_t length = 0;  // the characters of `line`
  const auto next = [&] {
    lines.push_back(std::move(line));
    line.clear();
    length = 0;
  };
  for (size_t from = 0; from <= text.size();) {
    const size_t end = std::min(text.find('\n', from), text.size());
    std::string_view paragraph = text.substr(from, end - from);
    from = end + 1;
    while (!paragraph.empty()) {
      const size_t space = std::min(paragraph.find(' '), paragraph.size());
      std::string_view word = paragraph.substr(0, space);
      paragraph.remove_prefix(std::min(space + 1, paragraph.size()));
      // A word longer than a line (a path) goes on lines of its own, broken after a '/'
      // where one falls, else where the line is full.
      while (ShownLength(word) > columns) {
        if (length > 0) next();
        size_t cut = BytesOf(word, columns);
        if (const size_t slash = word.substr(0, cut).rfind('/');
            slash != std::string_view::npos && slash > 0)
          cut = slash + 1;
        line = word.substr(0, cut);
        next();
        word.remove_prefix(cut);
      }
      if (word.empty()) continue;
      if (length > 0 && length + 1 + ShownLength(word) > columns) next();
      if (length > 0) {
        line += ' ';
        ++length;
      }
      line += word;
      length += ShownLength(word);
    }
    next();
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace marule
