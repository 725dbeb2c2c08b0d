#include "draw/text.h"

#include "draw/ttf/font_glyphs.h"

#include <gtest/gtest.h>

namespace marule {
namespace {

struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool any() const { return right >= 0; }
};

Ink InkOf(const Surface& s, Rgb ground) {
  Ink ink;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.At(x, y) != ground) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

class TextTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { text_ = new FontText(); }
  static void TearDownTestSuite() { delete text_; }
  static FontText* text_;
};
FontText* TextTest::text_ = nullptr;

TEST_F(TextTest, TheFontDrawsJapanese) {
  EXPECT_TRUE(text_->glyphs().coversJapanese()) << text_->glyphs().fontFile();
}

TEST_F(TextTest, GlyphsLandBelowAndRightOfThePointOnAnUntouchedGround) {
  Surface s(200, 80);
  const Rgb ground = RGB(230, 230, 230);
  s.Clear(ground);
  text_->Draw(s, "ゲーム開始", 40, 20, RGB(80, 80, 80), 18);
  const Ink ink = InkOf(s, ground);
  ASSERT_TRUE(ink.any());
  EXPECT_GE(ink.left, 40);
  EXPECT_GE(ink.top, 20);
  EXPECT_LT(ink.top, 20 + 12);         // the glyphs start near the top of the text cell
  EXPECT_LT(ink.bottom, 20 + 24 + 4);  // 18 points at 96 DPI is a 24-pixel em
  // Only the ground and blends towards the text colour, never another colour.
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const Rgb c = s.At(x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b && c.r >= 80 && c.r <= 230) << x << "," << y;
    }
}

TEST_F(TextTest, NumbersFitTheScoreLayoutAndDoNotFillTheCache) {
  // Player 1's six-digit score is drawn at x 325 in 36 points: it must end on screen.
  Surface s(480, 60);
  s.Clear(RGB(0, 0, 0));
  const size_t cached = text_->cache().cachedStrings();
  for (int score = 0; score < 20000; score += 10) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06d", score);
    text_->Draw(s, digits, 325, 10, RGB(100, 60, 60), 36);
  }
  EXPECT_EQ(text_->cache().cachedStrings(), cached);
  s.Clear(RGB(0, 0, 0));
  text_->Draw(s, "888888", 325, 10, RGB(100, 60, 60), 36);
  const Ink ink = InkOf(s, RGB(0, 0, 0));
  ASSERT_TRUE(ink.any());
  EXPECT_LT(ink.right, 479);
}

// The figures of scores and times: a plain zero, every figure in a cell of one width, and
// room right of player 1's six digits for the tremble a completed line gives (1100
// points still to come: up to 11 pixels).
TEST_F(TextTest, FiguresHavePlainZerosEqualCellsAndRoomForTheTremble) {
  const Rgb ground = RGB(230, 230, 230);
  for (const int size : {24, 36}) {
    SCOPED_TRACE(size);
    Surface s(480, 80);
    s.Clear(ground);
    text_->Draw(s, "0", 10, 10, RGB(60, 60, 100), size);
    const Ink zero = InkOf(s, ground);
    ASSERT_TRUE(zero.any());
    EXPECT_EQ(s.At((zero.left + zero.right) / 2, (zero.top + zero.bottom) / 2), ground)
        << "the middle of a 0 is ground";

    // The last 0 of "d0000" lies where that of "00000" does when d is as wide as 0.
    auto lastInk = [&](const std::string& figures) {
      s.Clear(ground);
      text_->Draw(s, figures, 10, 10, RGB(60, 60, 100), size);
      return InkOf(s, ground).right;
    };
    const int zeros = lastInk("00000");
    for (char d = '1'; d <= '9'; ++d) EXPECT_EQ(lastInk(d + std::string("0000")), zeros) << d;
    EXPECT_EQ(text_->Measure("00000", size).advance - text_->Measure("0000", size).advance,
              text_->Measure("8", size).advance);
  }
  Surface s(480, 80);
  s.Clear(ground);
  text_->Draw(s, "888888", 325 + 11, 10, RGB(100, 60, 60), 36);
  EXPECT_LT(InkOf(s, ground).right, 480);
}

TEST_F(TextTest, OffScreenTextIsClippedNotACrash) {
  Surface s(50, 20);
  for (int x : {-500, -10, 45, 5000})
    for (int y : {-100, -5, 15, 900}) text_->Draw(s, "Ready...", x, y, RGB(1, 2, 3), 48);
  text_->Draw(s, "", 0, 0, RGB(1, 2, 3), 12);
  text_->Draw(s, "x", 0, 0, RGB(1, 2, 3), 0);
  SUCCEED();
}

}  // namespace
}  // namespace marule
