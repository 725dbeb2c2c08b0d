// A recorded frame is drawn again only on the tiles whose commands differ from the last
// frame's, and the picture it leaves is the one its calls would draw on the surface itself.
#include "draw/compositor.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "draw/display_list.h"

namespace marule {
namespace {

// A font whose every text is a box of 4 px a byte by 6 px, a pixel in from the cell's
// corner, drawn through the surface's clip.
class Stamp final : public TextRenderer {
 public:
  void Draw(Surface& s, std::string_view text, int x, int y, Rgb colour, int) override {
    FillBox(s, x + 1, y + 1, x + Width(text), y + 6, colour);
  }
  void Prewarm(std::string_view, int) override {}
  TextMetrics Measure(std::string_view text, int) override {
    return {1, 1, Width(text), 6, Width(text) + 1};
  }

 private:
  static int Width(std::string_view text) { return 4 * static_cast<int>(text.size()); }
};

// (column, row) of each marked tile, row by row; "all" when every one is.
std::string Tiles(const Damage& d) {
  std::string out;
  int count = 0;
  for (int row = 0; row < d.tileRows(); ++row)
    for (int c = 0; c < d.tileColumns(); ++c)
      if (d.Marked(c, row)) {
        ++count;
        out += (out.empty() ? "(" : " (") + std::to_string(c) + "," + std::to_string(row) + ")";
      }
  return count == d.tileRows() * d.tileColumns() ? "all" : out;
}

// Which tiles a frame redraws against the frame before (each frame begins with a ground
// over the whole picture): none when the drawing is the same; the old and the new place of
// what moved; where a copy went or came back, or its source changed; where a text changed
// colour or font; everything when the frame copies the picture onto itself, the frame
// after it, and after something else wrote on the picture. Each picture is the one the
// same calls draw on a surface directly, and the window is told of exactly the tiles drawn.
TEST(Compositor, RedrawsExactlyTheTilesWhoseCommandsChanged) {
  Surface sheet(64, 64);
  sheet.Clear(RGB(1, 2, 3));
  Stamp font, otherFont;
  struct Frame {
    const char* name;
    int boxX;            // a filled box 10 px square there
    bool copyFromSheet;  // a copy of the sheet to (40, 24)
    Rgb textColour;      // "abc" at (4, 30): x 5..16, y 31..36
    Stamp* text;
    bool ontoItself;     // the picture copied onto itself, a pixel to the right
    bool writtenBefore;  // something else writes on the picture before the frame
    std::string redrawn;
  };
  constexpr Rgb kInk = RGB(0, 0, 200), kRed = RGB(200, 0, 0);
  const Frame frames[] = {
      {"first", 0, true, kInk, &font, false, false, "all"},
      {"the same", 0, true, kInk, &font, false, false, ""},
      {"box moved", 20, true, kInk, &font, false, false, "(0,0) (1,0) (0,1) (1,1)"},
      {"copy gone", 20, false, kInk, &font, false, false, "(2,3) (2,4)"},
      {"copy back", 20, true, kInk, &font, false, false, "(2,3) (2,4)"},
      {"sheet changed", 20, true, kInk, &font, false, false, "(2,3) (2,4)"},
      {"text recoloured", 20, true, kRed, &font, false, false, "(0,3) (1,3) (0,4) (1,4)"},
      {"another font", 20, true, kRed, &otherFont, false, false, "(0,3) (1,3) (0,4) (1,4)"},
      {"onto itself", 20, true, kRed, &otherFont, true, false, "all"},
      {"after it", 20, true, kRed, &otherFont, false, false, "all"},
      {"the same again", 20, true, kRed, &otherFont, false, false, ""},
      {"written from outside", 20, true, kRed, &otherFont, false, true, "all"},
      {"the same once more", 20, true, kRed, &otherFont, false, false, ""},
  };
  Surface back(64, 48);
  DisplayList list;
  Compositor compositor;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    if (std::string_view(frame.name) == "sheet changed") sheet.Set(5, 5, RGB(9, 9, 9));
    if (frame.writtenBefore) back.Set(60, 40, RGB(9, 9, 9));
    // The frame's calls, on a list recorded for `back` or on a surface directly.
    auto draw = [&](auto& target, const Surface& picture) {
      FillBox(target, 0, 0, 63, 47, RGB(230, 230, 230));  // the ground, under everything
      FillBox(target, frame.boxX, 0, frame.boxX + 9, 9, RGB(200, 0, 0));
      if (frame.copyFromSheet) BlockCopy(target, 40, 24, 8, 16, sheet, 0, 0);
      if (frame.ontoItself) BlockCopy(target, 1, 0, 64, 48, picture, 0, 0);
    };
    Damage written;
    written.Reset(64, 48);
    back.TakeDamage(written);
    written.Clear();

    list.Begin(back);
    draw(list, back);
    DrawText(list, *frame.text, "abc", 4, 30, frame.textColour, 10);
    compositor.Composite(list, back);
    EXPECT_EQ(Tiles(compositor.redrawn()), frame.redrawn);
    back.TakeDamage(written);
    EXPECT_EQ(Tiles(written), frame.redrawn);

    Surface direct(64, 48);
    draw(direct, direct);
    frame.text->Draw(direct, "abc", 4, 30, frame.textColour, 10);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(back.At(x, y), direct.At(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace marule
