// Writing the sheet, and a preview picture of it in use, for whoever works on the artwork.
#pragma once

#include <string>

#include "draw/surface.h"
#include "icon.h"

namespace marule::chara {

// Both return false and set error on failure; parent folders are created as needed.
bool SaveBmp(const Surface& picture, const std::string& path, std::string& error);

// A few cells on the board panel as the match screen draws them (every sprite and cell
// combination that matters), with the raw sheet beside them, as a PNG.
bool SavePreview(const Surface& sheet, const std::string& path, std::string& error);

// The icon as a PNG with its transparency.
bool SaveIcon(const IconPixels& icon, const std::string& path, std::string& error);

}  // namespace marule::chara
