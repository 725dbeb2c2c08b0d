// marule: the game in its real window.
#include <SDL.h>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"

int main() {
  SDL_SetMainReady();
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path data = marule::FindDataDir(exe, std::filesystem::current_path(ec));
  int code;
  {
    marule::SdlMediaDevice media(data);
    marule::SdlPlatform platform(media);
    marule::FontText text;
    marule::GameWindow window(platform, data, text);
    code = window.Run();
  }
  SDL_Quit();
  return code;
}
