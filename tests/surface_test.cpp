#include "draw/surface.h"

#include <gtest/gtest.h>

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
  s.fillSolid = true;
  s.fillColour = RGB(0, 200, 0);
  s.penColour = RGB(200, 0, 0);
  s.penWidth = 1;
  const Point square[4] = {{4, 4}, {15, 4}, {15, 15}, {4, 15}};
  Polygon(s, square, 4);
  EXPECT_EQ(s.At(9, 9), RGB(0, 200, 0));
  EXPECT_EQ(s.At(4, 9), RGB(200, 0, 0));
  EXPECT_EQ(s.At(15, 15), RGB(200, 0, 0));
  EXPECT_EQ(s.At(2, 9), RGB(0, 0, 0));

  Surface thick(20, 20);
  thick.penColour = RGB(0, 0, 200);
  thick.penWidth = 2;
  Polygon(thick, square, 4);  // no fill: the inside stays
  EXPECT_EQ(thick.At(9, 9), RGB(0, 0, 0));
  int width = 0;
  for (int x = 0; x < 8; ++x) width += thick.At(x, 9) == RGB(0, 0, 200);
  EXPECT_EQ(width, 2);
}

}  // namespace
}  // namespace marule
