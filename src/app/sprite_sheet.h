// Reading chara.bmp. The file comes from outside, so its header is checked before SDL
// sees it: a tiny crafted bitmap can declare dimensions that make SDL_LoadBMP allocate
// tens of gigabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/surface.h"

namespace marule {

// Checks a BMP image held in memory; false with a reason when it is not one we load.
bool CheckBmp(const std::vector<uint8_t>& bytes, std::string* why);

// Loads the sprite sheet into `sheet` (400 x 160; a smaller picture leaves white).
// False with a reason naming what is wrong.
bool LoadSpriteSheet(const std::filesystem::path& file, Surface& sheet, std::string* why);

}  // namespace marule
