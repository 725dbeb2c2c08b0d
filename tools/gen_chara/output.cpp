/*
 * Saves pictures as BMP or PNG through SDL, creating the parent folder first. Pixels are not
 * converted: an SDL surface is laid over a pixel buffer that must stay alive until the write ends,
 * hence the local copies of const input. The preview is composed from the sheet's cells and masked
 * sprites, then saved the same way.
 */
#include "output.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "canvas.h"
#include "sheet.h"

namespace marule::chara {

namespace {

bool MakeParent(const std::string& path, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has no parent and needs no folder.
  if (parent.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  // Only ec tells of failure; create_directories also returns false when the folder already
  // exists.
  if (ec) {
    error = "cannot create " + parent.string() + ": " + ec.message();
    return false;
  }
  return true;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// An SDL view of the picture's 0x00RRGGBB pixels; the picture must outlive it.
SdlSurface View(Surface& picture) {
  return SdlSurface(SDL_CreateRGBSurfaceWithFormatFrom(
      picture.data(), picture.width(), picture.height(), 32,
      picture.width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888));
}

bool SavePng(SdlSurface view, const std::string& path, std::string& error) {
  // Creating the surface may fail too, so a null view ends in the same message.
  if (!view || IMG_SavePNG(view.get(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + IMG_GetError();
    return false;
  }
  return true;
}

void DrawMasked(Surface& dst, int x, int y, const Surface& sheet, int sx) {
  // The mask must come first: OR turns the opaque pixels white, then AND puts the image there.
  // Elsewhere OR with black and AND with white change nothing.
  BlockCopy(dst, x, y, kTile, kTile, sheet, sx, kTile, Rop::Or);
  BlockCopy(dst, x, y, kTile, kTile, sheet, sx, 0, Rop::And);
}

}  // namespace

bool SaveBmp(const Surface& picture, const std::string& path, std::string& error) {
  if (!MakeParent(path, error)) return false;
  // Declared before view, so it is destroyed after it.
  Surface copy = picture;
  SdlSurface view = View(copy);
  if (!view || SDL_SaveBMP(view.get(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + SDL_GetError();
    return false;
  }
  return true;
}

bool SavePreview(const Surface& sheet, const std::string& path, std::string& error) {
  constexpr int kPitch = 82;
  Surface pv(290 + kSheetWidth + 20, 290 + 2 * 290);
  pv.Clear(RGB(150, 150, 158));
  FillBox(pv, 0, 0, 279, 289, RGB(230, 230, 230));

  enum Piece { kNone, kO, kX };
  struct Cell {
    bool unusable;
    Piece piece;
    bool blue, red;
  };
  const Cell cells[9] = {
      {false, kO, true, false},     {false, kX, false, true},   {false, kNone, true, true},
      {true, kNone, false, false},  {false, kO, true, true},    {false, kX, true, true},
      {false, kNone, false, false}, {true, kNone, false, true}, {true, kNone, true, false},
  };
  for (int n = 0; n < 9; ++n) {
    const int x = 18 + kPitch * (n % 3), y = 18 + kPitch * (n / 3);
    const Cell& c = cells[n];
    BoxOutline(pv, x - 1, y - 1, x + kTile + 1, y + kTile + 1, RGB(100, 100, 100));
    BlockCopy(pv, x, y, kTile, kTile, sheet, 320, c.unusable ? kTile : 0);
    // kO is 1 and kX is 2, so the pieces come from x = 160 and 240 in the sheet.
    if (c.piece != kNone) DrawMasked(pv, x, y, sheet, 80 + 80 * c.piece);
    if (c.blue) DrawMasked(pv, x, y, sheet, 0);
    if (c.red) DrawMasked(pv, x, y, sheet, 80);
  }
  BlockCopy(pv, 290, 65, kSheetWidth, kSheetHeight, sheet, 0, 0);
  // The board once more at twice the size, to judge the edges.
  for (int y = 0; y < 2 * 290; ++y)
    for (int x = 0; x < 2 * 280; ++x) pv.Set(x, 290 + y, pv.At(x / 2, y / 2));

  if (!MakeParent(path, error)) return false;
  return SavePng(View(pv), path, error);
}

bool SaveIcon(const IconPixels& icon, const std::string& path, std::string& error) {
  if (!MakeParent(path, error)) return false;
  IconPixels copy = icon;
  // RGBA32 names the byte order R, G, B, A in memory on any machine, which is how IconPixels
  // stores them.
  return SavePng(
      SdlSurface(SDL_CreateRGBSurfaceWithFormatFrom(copy.rgba.data(), copy.size, copy.size, 32,
                                                    copy.size * 4, SDL_PIXELFORMAT_RGBA32)),
      path, error);
}

}  // namespace marule::chara
