// The real platform: an SDL2 window on the desktop.
//
// Implements: the steady clock; a resizable window that shows the picture at the largest
// whole scale that fits, centred on black, presented straight into the window's own
// framebuffer (through a texture where the video driver has none) and only where rows
// changed; F11 and Alt+Enter for fullscreen; the keyboard, let go when the window loses
// focus; gamepads (platform/gamepad.h), plugged in or pulled out at any time; frame waits
// that sleep to the deadline and end early when a message comes; the close box, SIGINT
// and SIGTERM as close requests; a message box for fatal errors where a display exists;
// the time of day.
//
// src/platform/sdl/ includes the platform interface, the drawing layer and the engine's
// key names, and links SDL2, SDL2_mixer, FluidSynth and ALSA.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/surface.h"
#include "platform/changed_rows.h"
#include "platform/key_latch.h"
#include "platform/platform.h"
#include "platform/sdl/display_wait.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace marule {

// The text of a message box, broken into lines of at most `columns` characters at spaces
// (a longer word, a path, after a '/' where one falls): SDL's box does not wrap, and grows
// as wide as its longest line, past the screen's edge.
inline constexpr size_t kMessageBoxColumns = 64;
std::string WrappedForMessageBox(std::string_view text, size_t columns);

class SdlPlatform final : public Platform {
 public:
  // The media device plays the game's sounds; it outlives the platform's window.
  explicit SdlPlatform(MediaDevice& media);
  ~SdlPlatform() override;

  uint32_t NowMs() override;
  uint32_t TimeOfDayMs() override;
  bool OpenWindow(const char* caption, int width, int height, std::string* error) override;
  void SetEventHandler(WindowEvents* events) override { events_ = events; }
  void CloseWindow() override;
  void PumpMessages() override;
  void WaitForMessagesUntil(uint32_t deadlineMs) override;
  void Present(const Surface& picture) override;
  MediaDevice& Media() override { return media_; }
  void ShowFatalError(const std::string& message) override;
  bool KeyDown(Key key) override { return keys_.Query(key); }

  // Whether the window covers its screen (F11 and Alt+Enter switch it).
  bool IsFullscreen() const;

 private:
  struct Gamepad;

  void Close();
  // SDL_PumpEvents, unless SDL was pumped a moment ago and the X connection has nothing.
  void PumpSdl();
  void Repaint();
  // The window's framebuffer as SDL hands it out now, or null when it cannot take our
  // pixels; a new one (after a size change) is marked for a whole repaint.
  SDL_Surface* Framebuffer();
  // The texture path, for video drivers without a framebuffer of their own.
  bool OpenRenderer(int width, int height);
  void PresentThroughRenderer();
  void ToggleFullscreen();
  void HoldKeyboardKeys(KeySet keys, bool down);
  void AttachGamepad(int deviceIndex);
  void DetachGamepad(int32_t instanceId);
  // Every attached pad holds its keys, by its side in the order the pads came.
  void HoldPadKeys();
  Gamepad* FindGamepad(int32_t instanceId);

  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  bool videoReady_ = false;
  bool gamepadsReady_ = false;
  SDL_Window* window_ = nullptr;
  bool closed_ = false;  // CloseWindow raised the window's last events
  // Presenting: either the window's framebuffer (`framebuffer_` is what SDL last handed
  // out for it; SDL replaces it when the window's size changes), or a renderer.
  bool useFramebuffer_ = false;
  SDL_Surface* framebuffer_ = nullptr;
  int framebufferWidth_ = 0, framebufferHeight_ = 0;
  bool repaintAll_ = true;  // the framebuffer holds nothing of the picture yet
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // The picture the window shows, 0x00RRGGBB: repaints need it once the framebuffer is
  // gone, and rows equal to it need not be sent again.
  std::vector<uint32_t> shown_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  bool havePicture_ = false;
  // The tiles written since the last present: rows elsewhere are as shown and are not
  // even compared.
  WrittenSincePresent written_;
  DisplayWait displayWait_;  // the display's connection, while the window is open (X11)
  std::chrono::steady_clock::time_point lastPump_;
  HeldKeys keys_;  // the keyboard and each gamepad (its instance id) as holders
  std::vector<std::unique_ptr<Gamepad>> gamepads_;
};

}  // namespace marule
