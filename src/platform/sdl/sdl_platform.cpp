#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/surface.h"
#include "platform/clock.h"

namespace marule {

namespace {

std::optional<Key> MapKey(const SDL_Keysym& sym) {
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

bool IsFullscreenToggle(const SDL_Keysym& sym) {
  const bool enter = sym.sym == SDLK_RETURN || sym.sym == SDLK_KP_ENTER;
  return sym.sym == SDLK_F11 || (enter && (sym.mod & KMOD_ALT));
}

}  // namespace

SdlPlatform::SdlPlatform(MediaDevice& media) : media_(media) {}

SdlPlatform::~SdlPlatform() {
  Close();
  if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

uint32_t SdlPlatform::NowMs() {
  return SteadyMs();
}
uint32_t SdlPlatform::TimeOfDayMs() {
  return TimeOfDayMsNow();
}

bool SdlPlatform::OpenWindow(const char* caption, int width, int height, std::string* error) {
  // SDL turns SIGINT and SIGTERM into a quit event, which arrives as a close request.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    *error = SDL_GetError();
    return false;
  }
  videoReady_ = true;
  // Without a display SDL falls back to drawing into memory, which would leave a game
  // running that nobody can see or close. Only an explicit request gets those drivers.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
    *error = "no display to open it on (is DISPLAY or WAYLAND_DISPLAY set?)";
    return false;
  }
  // A 480 x 360 picture a few dozen times a second is cheapest as a plain copy into the
  // window's shared-memory image; a GL context costs more than the whole game where the
  // driver renders in software. The environment can still choose otherwise.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window_ =
      SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                       SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // The picture's pixels are 0x00RRGGBB: a format without alpha shows them as they are.
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  if (!texture_) {
    *error = SDL_GetError();
    Close();
    return false;
  }
  // A bigger window shows the picture at the largest whole scale that fits, centred on
  // black, each picture pixel a sharp square: the game's pixel art stays pixel art.
  SDL_SetWindowMinimumSize(window_, width, height);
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

void SdlPlatform::Close() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlPlatform::CloseWindow() {
  if (events_) events_->OnCloseRequest();
  if (events_) events_->OnUnload();
  Close();
}

void SdlPlatform::PumpMessages() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (window_) CloseWindow();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && window_) {
          CloseWindow();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Repaint();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys_.ReleaseAll();
        }
        break;
      case SDL_KEYDOWN:
        if (IsFullscreenToggle(e.key.keysym)) {
          if (!e.key.repeat) ToggleFullscreen();
        } else if (auto k = MapKey(e.key.keysym)) {
          keys_.Press(*k);
        }
        break;
      case SDL_KEYUP:
        if (auto k = MapKey(e.key.keysym)) keys_.Release(*k);
        break;
      default:
        break;
    }
  }
}

void SdlPlatform::WaitForMessagesUntil(uint32_t deadlineMs) {
  const auto deadline = SteadyDeadline(deadlineMs);
  auto left = deadline - std::chrono::steady_clock::now();
  // Block in the event queue for all but the last millisecond, then sleep to the exact
  // deadline: a frame starts on time without a busy processor.
  const auto wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  if (wholeMs > 3) {
    if (SDL_WaitEventTimeout(nullptr, static_cast<int>(wholeMs - 3)) == 1) return;
  }
  std::this_thread::sleep_until(deadline);
}

void SdlPlatform::Present(const Surface& picture) {
  if (!texture_) return;
  SDL_UpdateTexture(texture_, nullptr, picture.data(), picture.width() * 4);
  havePicture_ = true;
  Repaint();
}

void SdlPlatform::Repaint() {
  if (!renderer_ || !havePicture_) return;
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::ShowFatalError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  // A message box only where a display exists; without one SDL simply fails here.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "marule", message.c_str(), window_);
}

}  // namespace marule
