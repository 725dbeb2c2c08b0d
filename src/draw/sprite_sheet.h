// Reading chara.bmp with our own decoder: uncompressed BMP pictures (the Windows and the
// old OS/2 headers; 1, 4, 8, 16, 24 and 32 bits; bit fields; bottom-up or top-down). The
// file comes from outside, so its header is checked before anything is allocated: a tiny
// crafted bitmap can declare sides that would need tens of gigabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/surface.h"

namespace marule {

// Checks a BMP image held in memory; false with a reason when it is not one we load.
bool CheckBmp(const std::vector<uint8_t>& bytes, std::string* why);
// Checks and decodes a BMP image into `picture` (its own size, 0x00RRGGBB).
bool DecodeBmp(const std::vector<uint8_t>& bytes, Surface& picture, std::string* why);

// Loads the sprite sheet `file` of the data folder `folder` into `sheet` (400 x 160; a
// smaller picture leaves white). False with a reason naming what is wrong.
bool LoadSpriteSheet(const std::filesystem::path& folder, const std::filesystem::path& file,
                     Surface& sheet, std::string* why);

}  // namespace marule
