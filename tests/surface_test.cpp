#include "draw/surface.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "draw/text.h"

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
// changed, and a frame drawn on only some tiles relies on every write keeping to the clip.
// Each operation runs on a patterned surface whose marks were taken, once with the whole
// picture to draw on and once through a clip: every pixel that changed must lie in a
// marked tile and in the clip, no tile away from the clip may be marked, and the surface's
// count of writes moves on. Operations reach past the edges so that clipping is covered
// too.
TEST(Damage, EveryWriteMarksTheTilesItChangedWithinTheClip) {
  const Surface stripes = [] {
    Surface s(70, 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) s.Row(y)[x] = 0x010203u * static_cast<uint32_t>((x + y) % 7);
    return s;
  }();
  const Point star[] = {{5, -6}, {60, 20}, {-4, 44}, {33, 3}, {66, 47}};
  const TextMask ink = [] {
    std::vector<uint8_t> coverage(40 * 30);
    for (size_t i = 0; i < coverage.size(); ++i) coverage[i] = static_cast<uint8_t>(i * 37 % 256);
    return TextMask::FromCoverage(coverage.data(), 40, 30);
  }();
  struct Case {
    const char* name;
    std::function<void(Surface&)> draw;
    bool newPicture = false;  // a copy over the surface: a new picture, drawn whole
  } cases[] = {
      {"box", [](Surface& s) { FillBox(s, 20, 9, 90, 30, RGB(9, 9, 9)); }},
      {"outline", [](Surface& s) { BoxOutline(s, -3, 17, 40, 55, RGB(9, 9, 9)); }},
      {"steep line", [](Surface& s) { Line(s, 3, -8, 40, 60, RGB(9, 9, 9)); }},
      {"flat line", [](Surface& s) { Line(s, 69, 31, 2, 33, RGB(9, 9, 9)); }},
      {"pixel", [](Surface& s) { s.Set(30, 23, RGB(9, 9, 9)); }},
      {"copy", [&](Surface& s) { BlockCopy(s, 30, 20, 64, 64, stripes, 2, 0); }},
      {"or", [&](Surface& s) { BlockCopy(s, -9, 12, 45, 9, stripes, 40, 0, Rop::Or); }},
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
      {"text", [&](Surface& s) { BlendMask(s, ink, 12, 8, RGB(200, 9, 9)); }},
      {"copied over", [&](Surface& s) { s = Filled(70, 50, 0x99); }, true},
  };
  const Rect kClip{17, 13, 36, 33};  // on tiles (1, 1) to (2, 4)
  for (const Case& c : cases)
    for (const bool clipped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (clipped ? ", clipped" : ""));
      Surface s = stripes;
      Damage marks;
      marks.Reset(70, 50);
      s.TakeDamage(marks);  // a fresh copy is all marked: start from nothing
      marks.Clear();
      if (clipped) s.SetClip(kClip);
      const Rect clip = c.newPicture ? s.Bounds() : s.clip();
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
          ASSERT_TRUE(x >= clip.x1 && x <= clip.x2 && y >= clip.y1 && y <= clip.y2)
              << "outside the clip at " << x << "," << y;
        }
      EXPECT_GT(changed, 0);  // the case did draw something
      for (int row = 0; row < marks.tileRows(); ++row)
        for (int column = 0; column < marks.tileColumns(); ++column) {
          const Rect tile{column * Damage::kTileWidth, row * Damage::kTileHeight,
                          column * Damage::kTileWidth + Damage::kTileWidth - 1,
                          row * Damage::kTileHeight + Damage::kTileHeight - 1};
          EXPECT_TRUE(!marks.Marked(column, row) || !tile.Within(clip).Empty())
              << "tile " << column << "," << row;
        }
      // Taken marks are gone.
      Damage again;
      again.Reset(70, 50);
      again.Clear();
      s.TakeDamage(again);
      EXPECT_FALSE(again.Any());
    }
}

}  // namespace
}  // namespace marule
