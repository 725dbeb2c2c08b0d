// The real platform: an SDL2 window, its events and keys, presenting through a
// streaming texture scaled to the window, the steady clock.
#pragma once

#include <memory>

#include "platform/key_latch.h"
#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace marule {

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
  void BeginPeriod(uint32_t) override {}
  void EndPeriod(uint32_t) override {}
  void ShowFatalError(const std::string& message) override;
  bool KeyDown(Key key) override { return keys_.Query(key); }

  // Whether the window covers its screen (F11 and Alt+Enter switch it).
  bool IsFullscreen() const;

 private:
  void Close();
  void Repaint();
  void ToggleFullscreen();

  MediaDevice& media_;
  WindowEvents* events_ = nullptr;
  bool videoReady_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool havePicture_ = false;
  KeyLatch keys_;
};

}  // namespace marule
