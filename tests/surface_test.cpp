#include "draw/surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace marule {
namespace {

Surface Filled(int w, int h, uint32_t pixel) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.Row(y)[x] = pixel;
  return s;
}

TEST(RasterOps, CombineEachChannelBitByBit) {
  struct Case {
    Rop rop;
    uint32_t expected;
  } cases[] = {{Rop::Copy, 0x0F00FF}, {Rop::And, 0x0300F0}, {Rop::Or, 0xFF33FF}};
  for (const Case& c : cases) {
    Surface dst = Filled(2, 2, 0xF333F0);
    const Surface src = Filled(2, 2, 0x0F00FF);
    BlockCopy(dst, 0, 0, 2, 2, src, 0, 0, c.rop);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.Row(y)[x], c.expected) << int(c.rop);
  }
}

TEST(RasterOps, MaskedSpriteKeepsTheGroundOutsideTheMask) {
  // Mask OR, then image AND: white mask pixels take the image, black ones keep the ground.
  Surface ground = Filled(2, 1, 0x336699);
  Surface mask(2, 1), image(2, 1);
  mask.Row(0)[0] = 0xFFFFFF;
  mask.Row(0)[1] = 0x000000;
  image.Row(0)[0] = 0xC02020;
  image.Row(0)[1] = 0xFFFFFF;
  BlockCopy(ground, 0, 0, 2, 1, mask, 0, 0, Rop::Or);
  BlockCopy(ground, 0, 0, 2, 1, image, 0, 0, Rop::And);
  EXPECT_EQ(ground.Row(0)[0], 0xC02020u);
  EXPECT_EQ(ground.Row(0)[1], 0x336699u);
}

TEST(RasterOps, CopiesClipAtEveryEdge) {
  Surface dst = Filled(4, 4, 0);
  const Surface src = Filled(4, 4, 0xABCDEF);
  BlockCopy(dst, -2, 3, 4, 4, src, 0, 0);  // only the bottom-left 2 x 1 lands
  int painted = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) painted += dst.Row(y)[x] != 0;
  EXPECT_EQ(painted, 2);
  EXPECT_EQ(dst.Row(3)[0], 0xABCDEFu);
  EXPECT_EQ(dst.Row(3)[1], 0xABCDEFu);
  BlockCopy(dst, 0, 0, 9, 9, src, 3, 3);  // a source block running off its surface
  EXPECT_EQ(dst.Row(0)[0], 0xABCDEFu);
  EXPECT_EQ(dst.Row(1)[1], 0u);
}

TEST(RasterOps, ACopyOntoItselfMovesThePicture) {
  // The result shake copies the screen onto itself at an offset, both ways.
  for (int shift : {1, -1}) {
    Surface s(3, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) s.Row(y)[x] = uint32_t(10 * y + x);
    BlockCopy(s, shift, shift, 3, 3, s, 0, 0);
    if (shift > 0) {
      EXPECT_EQ(s.Row(1)[1], 0u);
      EXPECT_EQ(s.Row(2)[2], 11u);
      EXPECT_EQ(s.Row(0)[2], 2u);  // uncovered strip keeps what was there
    } else {
      EXPECT_EQ(s.Row(0)[0], 11u);
      EXPECT_EQ(s.Row(1)[1], 22u);
      EXPECT_EQ(s.Row(2)[2], 22u);
    }
  }
}

TEST(Drawing, BoxesIncludeBothCornersAndLinesStopBeforeTheirEnd) {
  Surface s(10, 10);
  FillBox(s, 2, 2, 4, 3, RGB(1, 2, 3));
  EXPECT_EQ(s.At(4, 3), RGB(1, 2, 3));
  EXPECT_EQ(s.At(5, 3), RGB(0, 0, 0));
  BoxOutline(s, 0, 5, 3, 8, RGB(9, 9, 9));
  EXPECT_EQ(s.At(3, 8), RGB(9, 9, 9));
  EXPECT_EQ(s.At(1, 6), RGB(0, 0, 0));
  Line(s, 6, 0, 6, 4, RGB(7, 7, 7));
  EXPECT_EQ(s.At(6, 3), RGB(7, 7, 7));
  EXPECT_EQ(s.At(6, 4), RGB(0, 0, 0));
  FillBox(s, -5, -5, 100, 0, RGB(5, 5, 5));  // clipped, no crash
  EXPECT_EQ(s.At(9, 0), RGB(5, 5, 5));
}

TEST(Drawing, ColourComponentsClampAt255) {
  EXPECT_EQ(RGB(320, 80, 300), (Rgb{255, 80, 255}));
  EXPECT_EQ(RGB(-4, 0, 0), (Rgb{0, 0, 0}));
}

TEST(Drawing, PolygonFillsInsideAndOutlinesWithThePen) {
  Surface s(20, 20);
  s.FillSolid = true;
  s.FillColour = RGB(0, 200, 0);
  s.PenColour = RGB(200, 0, 0);
  s.PenWidth = 1;
  const Point square[4] = {{4, 4}, {15, 4}, {15, 15}, {4, 15}};
  Polygon(s, square, 4);
  EXPECT_EQ(s.At(9, 9), RGB(0, 200, 0));
  EXPECT_EQ(s.At(4, 9), RGB(200, 0, 0));
  EXPECT_EQ(s.At(15, 15), RGB(200, 0, 0));
  EXPECT_EQ(s.At(2, 9), RGB(0, 0, 0));

  Surface thick(20, 20);
  thick.PenColour = RGB(0, 0, 200);
  thick.PenWidth = 2;
  Polygon(thick, square, 4);  // no fill: the inside stays
  EXPECT_EQ(thick.At(9, 9), RGB(0, 0, 0));
  int width = 0;
  for (int x = 0; x < 8; ++x) width += thick.At(x, 9) == RGB(0, 0, 200);
  EXPECT_EQ(width, 2);
}

// Whoever rebuilds or resends only the marked tiles relies on every write marking what it
// changed. Each operation runs on a patterned surface whose marks were taken; every pixel
// that changed must lie in a marked tile, and the surface's count of writes moves on.
// Operations reach past the edges so that clipping is covered too.
TEST(Damage, EveryWriteMarksTheTilesItChanged) {
  const Surface stripes = [] {
    Surface s(70, 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) s.Row(y)[x] = 0x010203u * static_cast<uint32_t>((x + y) % 7);
    return s;
  }();
  const Point star[] = {{5, -6}, {60, 20}, {-4, 44}, {33, 3}, {66, 47}};
  struct Case {
    const char* name;
    std::function<void(Surface&)> draw;
  } cases[] = {
      {"box", [](Surface& s) { FillBox(s, 20, 9, 90, 30, RGB(9, 9, 9)); }},
      {"outline", [](Surface& s) { BoxOutline(s, -3, 17, 40, 55, RGB(9, 9, 9)); }},
      {"steep line", [](Surface& s) { Line(s, 3, -8, 40, 60, RGB(9, 9, 9)); }},
      {"flat line", [](Surface& s) { Line(s, 69, 31, 2, 33, RGB(9, 9, 9)); }},
      {"pixel", [](Surface& s) { s.Set(47, 23, RGB(9, 9, 9)); }},
      {"copy", [&](Surface& s) { BlockCopy(s, 30, 20, 64, 64, stripes, 2, 0); }},
      {"or", [&](Surface& s) { BlockCopy(s, -9, 12, 25, 9, stripes, 40, 0, Rop::Or); }},
      {"onto itself", [](Surface& s) { BlockCopy(s, 5, 3, 70, 50, s, 0, 0); }},
      {"clear", [](Surface& s) { s.Clear(RGB(9, 9, 9)); }},
      {"polygon",
       [&](Surface& s) {
         s.FillSolid = true;
         s.FillColour = RGB(9, 9, 9);
         s.PenColour = RGB(99, 9, 9);
         s.PenWidth = 3;
         Polygon(s, star, 5);
       }},
      {"copied over", [&](Surface& s) { s = Filled(70, 50, 0x99); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s = stripes;
    Damage marks;
    marks.Reset(70, 50);
    s.TakeDamage(marks);  // a fresh copy is all marked: start from nothing
    marks.Clear();
    const Surface before = s;
    const uint64_t version = s.version();
    c.draw(s);
    EXPECT_NE(s.version(), version);
    s.TakeDamage(marks);
    int changed = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) {
        if (s.Row(y)[x] == before.Row(y)[x]) continue;
        ++changed;
        ASSERT_TRUE(marks.Marked(x / Damage::kTileWidth, y / Damage::kTileHeight))
            << "at " << x << "," << y;
      }
    EXPECT_GT(changed, 0);  // the case did draw something
    // Taken marks are gone.
    Damage again;
    again.Reset(70, 50);
    again.Clear();
    s.TakeDamage(again);
    EXPECT_FALSE(again.Any());
  }
}

// Which tiles a frame's drawing pass writes, from what the learning pass noted against
// the frame before (each frame begins with a ground over the whole picture): nothing when the
// drawing is the same, the old and the new place of what moved, what reads a picture that changed,
// and everything when the frame copies the picture onto itself or something else wrote on it.
TEST(FrameTiles, DrawOnlyWhereTheDrawingDiffers) {
  Surface sheet(64, 64);
  sheet.Clear(RGB(1, 2, 3));
  struct Frame {
    const char* name;
    int boxX;            // a filled box 10 px square there
    bool copyFromSheet;  // and a copy of the sheet to (40, 24)
    bool ontoItself;
  };
  const Frame frames[] = {
      {"first", 0, true, false},           {"the same", 0, true, false},
      {"box moved", 20, true, false},      {"copy gone", 20, false, false},
      {"copy back", 20, true, false},      {"sheet changed", 20, true, false},
      {"onto itself", 20, true, true},     {"after it", 20, true, false},
      {"the same again", 20, true, false},
  };
  const std::vector<std::string> expected = {
      "all",
      "",
      "(0,0) (1,0) (0,1) (1,1)",  // (column, row): x 0..9 and 20..29, y 0..9
      "(2,3) (2,4)",              // the copy's 8 x 16 block at (40, 24)
      "(2,3) (2,4)",
      "(2,3) (2,4)",
      "all",
      "all",
      "",
  };
  Surface back(64, 48);
  FrameTiles tiles;
  uint64_t drawnVersion = 0;
  for (size_t f = 0; f < std::size(frames); ++f) {
    const Frame& frame = frames[f];
    SCOPED_TRACE(frame.name);
    if (std::string(frame.name) == "sheet changed") sheet.Set(5, 5, RGB(9, 9, 9));
    auto draw = [&] {
      FillBox(back, 0, 0, 63, 47, RGB(230, 230, 230));  // the ground, under everything
      FillBox(back, frame.boxX, 0, frame.boxX + 9, 9, RGB(200, 0, 0));
      if (frame.copyFromSheet) BlockCopy(back, 40, 24, 8, 16, sheet, 0, 0);
      if (frame.ontoItself) BlockCopy(back, 1, 0, 64, 48, back, 0, 0);
    };
    tiles.BeginLearning(back.width(), back.height(), back.version() == drawnVersion);
    back.Tiles = &tiles;
    draw();
    tiles.BeginDrawing();
    std::string drawn;
    int count = 0;
    for (int row = 0; row < tiles.drawn().tileRows(); ++row)
      for (int c = 0; c < tiles.drawn().tileColumns(); ++c)
        if (tiles.drawn().Marked(c, row)) {
          ++count;
          drawn +=
              (drawn.empty() ? "(" : " (") + std::to_string(c) + "," + std::to_string(row) + ")";
        }
    if (count == tiles.drawn().tileRows() * tiles.drawn().tileColumns()) drawn = "all";
    EXPECT_EQ(drawn, expected[f]);
    draw();
    back.Tiles = nullptr;
    tiles.EndDrawing(back);
    drawnVersion = back.version();
  }
}

}  // namespace
}  // namespace marule
