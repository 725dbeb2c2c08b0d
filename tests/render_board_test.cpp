// The board area of the match screen, probed by its geometry on a sprite sheet of plain
// colours: reveal, cell backgrounds, pieces, blinking, shakes and cell effects.
#include <algorithm>
#include <optional>

#include "match_screen_fixture.h"

namespace marule {
namespace {

using namespace testing_support;

constexpr Rgb kGridInk = RGB(100, 100, 100);

int CellLeft(int n) {
  return 118 + 82 * (n % 3);
}
int CellTop(int n) {
  return 58 + 82 * (n / 3);
}

class BoardDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Quiet();
    // Keep the cursors off the cells under test.
    state().CursorCell[0] = 6;
    state().CursorCell[1] = 8;
  }
  MatchState& state() { return screen_.state(); }
  BoardCell& cell(int n) { return state().Cell(n); }
  const Surface& back() { return screen_.back(); }
  // What the match's frames are recorded into, with its pen.
  const DisplayList& frame() { return screen_.display().Frame; }
  Rgb At(int x, int y) { return back().At(x, y); }

  // The bounding box of a colour inside a cell's 80 x 80 area grown by `margin`.
  std::optional<Box> InkBounds(int n, Rgb colour, int margin = 12) {
    std::optional<Box> b;
    for (int y = CellTop(n) - margin; y < CellTop(n) + 80 + margin; ++y)
      for (int x = CellLeft(n) - margin; x < CellLeft(n) + 80 + margin; ++x) {
        if (At(x, y) != colour) continue;
        if (!b) b = Box{x, y, x, y};
        b->x1 = std::min(b->x1, x), b->y1 = std::min(b->y1, y);
        b->x2 = std::max(b->x2, x), b->y2 = std::max(b->y2, y);
      }
    return b;
  }

  MatchScreen screen_;
};

TEST_F(BoardDrawing, RevealUncoversTheCellsFromTheirEdges) {
  // (clock, point, whether the backdrop shows there)
  struct Case {
    int clock, x, y;
    bool backdrop;
  };
  const Case cases[] = {
      {0, 117, 57, true},                            // grid corner hidden at the start
      {0, 363, 303, true},                           // the far corner of the board too
      {0, 240, 180, true},                           // a cell centre
      {79, 199, 139, true},                          // still the full 83 x 83 squares
      {80, 117, 98, false},                          // the grid edge comes out first
      {80, 118, 98, true},                           // ... the cell's own edge one frame later
      {120, 158, 98, true},                          // one backdrop pixel left at the centre
      {120, 159, 98, false}, {121, 158, 98, false},  // reveal over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clock " << c.clock << " at " << c.x << "," << c.y);
    state().MatchClock = c.clock;
    screen_.Draw();
    EXPECT_EQ(At(c.x, c.y) == screen_.wall().At(c.x, c.y), c.backdrop);
  }
  // At the start the whole board area is backdrop, edges included.
  state().MatchClock = 0;
  screen_.Draw();
  for (int y = 57; y <= 303; y += 3)
    for (int x = 117; x <= 363; x += 3)
      ASSERT_EQ(At(x, y), screen_.wall().At(x, y)) << x << "," << y;
  state().MatchClock = 80;
  screen_.Draw();
  EXPECT_EQ(At(117, 98), kGridInk);
}

// "START" lies in the backdrop behind the board: the reveal shows it, and the panel
// covers it everywhere else. None of its ink reaches the columns beside the panel (the
// level texts begin at x 375).
TEST_F(BoardDrawing, StartStaysInsideTheBoardPanel) {
  Surface plain(kScreenWidth, kScreenHeight);
  DrawShadedEdges(plain);
  int startInk = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 100; x < 375; ++x) {
      if (x >= 110 && x <= 370)
        startInk += screen_.wall().At(x, y) != plain.At(x, y);
      else
        ASSERT_EQ(screen_.wall().At(x, y), plain.At(x, y)) << x << "," << y;
    }
  }
  EXPECT_GT(startInk, 500) << "\"START\" is drawn";
  // On the screen, through the reveal and after it, beside the rows "START" spans.
  for (const int clock : {0, 100, 1000}) {
    state().MatchClock = clock;
    screen_.Draw();
    for (int y = 100; y < 220; ++y)
      ASSERT_EQ(At(371, y), plain.At(371, y)) << "clock " << clock << ", y " << y;
  }
}

TEST_F(BoardDrawing, CellBackgroundsFreeUnusableAndReopening) {
  cell(0).Owner = kEmpty;
  cell(1).Owner = kUnusable;
  // An unusable cell turning free: the free picture closes in from both edges.
  for (int n : {2, 3}) {
    cell(n).Owner = kEmpty;
    cell(n).EffectKind = kEffectReopen;
    cell(n).EffectLength = 20;
  }
  cell(2).EffectFrame = 1;
  cell(3).EffectFrame = 19;
  screen_.Draw();

  auto row = [&](int n, int r) { return At(CellLeft(n) + 40, CellTop(n) + r); };
  EXPECT_EQ(row(0, 0), FreeInk(0));
  EXPECT_EQ(row(0, 79), FreeInk(79));
  EXPECT_EQ(row(1, 40), kUnusableInk);
  EXPECT_EQ(At(CellLeft(1) - 1, CellTop(1) + 40), kGridInk);

  // f = 1: 2-pixel strips taken from the middle of the free picture at both edges.
  EXPECT_EQ(row(2, 0), FreeInk(38));
  EXPECT_EQ(row(2, 1), FreeInk(39));
  EXPECT_EQ(row(2, 2), kUnusableInk);
  EXPECT_EQ(row(2, 77), kUnusableInk);
  EXPECT_EQ(row(2, 78), FreeInk(40));
  EXPECT_EQ(row(2, 79), FreeInk(41));
  // f = 19: a 4-pixel band of the unusable picture is left in the middle.
  EXPECT_EQ(row(3, 0), FreeInk(2));
  EXPECT_EQ(row(3, 37), FreeInk(39));
  for (int r = 38; r <= 41; ++r) EXPECT_EQ(row(3, r), kUnusableInk) << r;
  EXPECT_EQ(row(3, 42), FreeInk(40));
  EXPECT_EQ(row(3, 79), FreeInk(77));
}

TEST_F(BoardDrawing, PiecesAndCursorsAreMaskedSprites) {
  cell(4).Owner = kPieceO;
  cell(5).Owner = kPieceX;
  state().CursorCell[0] = state().CursorCell[1] = 4;  // both on one cell: red on top
  screen_.Draw();
  EXPECT_EQ(At(CellLeft(4) + 40, CellTop(4) + 40), kPieceInk[0]);
  EXPECT_EQ(At(CellLeft(4) + 10, CellTop(4) + 10), FreeInk(10));  // cell shows round the piece
  EXPECT_EQ(At(CellLeft(4) + 1, CellTop(4) + 40), kCursorInk[1]);
  EXPECT_EQ(At(CellLeft(5) + 40, CellTop(5) + 40), kPieceInk[1]);
  auto bounds = InkBounds(4, kPieceInk[0]);
  ASSERT_TRUE(bounds);
  EXPECT_EQ(bounds->x1, CellLeft(4) + kPieceInset);
  EXPECT_EQ(bounds->y1, CellTop(4) + kPieceInset);
}

TEST_F(BoardDrawing, PieceInItsLastRoundBlinksEightFramesEach) {
  cell(4).Owner = kPieceO;
  cell(4).Age = 9;
  cell(5).Owner = kPieceX;
  cell(5).Age = 8;  // only the last round blinks
  // A set effect keeps running while the piece is hidden.
  cell(4).EffectKind = kEffectSet;
  cell(4).EffectLength = 20;
  cell(4).EffectFrame = 5;
  const struct {
    int countdown;
    bool shown;
  } cases[] = {{207, false}, {200, false}, {199, true}, {192, true},
               {191, false}, {8, false},   {7, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.countdown);
    state().Countdown = static_cast<int16_t>(c.countdown);
    screen_.Draw();
    EXPECT_EQ(At(CellLeft(4) + 40, CellTop(4) + 40) == kPieceInk[0], c.shown);
    EXPECT_EQ(At(CellLeft(5) + 40, CellTop(5) + 40), kPieceInk[1]);
    EXPECT_GT(
        CountInk(back(), {CellLeft(4) - 12, CellTop(4) - 12, CellLeft(4) + 92, CellTop(4) + 92},
                 RGB(100, 100, 200)),
        0);
  }
}

TEST_F(BoardDrawing, ShakesStayWithinTheirRanges) {
  // (BlockFlash, line effect, smallest and largest offset)
  const struct {
    uint8_t flash;
    bool line;
    int lo, hi;
  } cases[] = {{0, false, 0, 0}, {10, false, -4, 3}, {0, true, -3, 4}, {10, true, -7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "flash " << +c.flash << " line " << c.line);
    cell(4).Owner = kPieceO;
    cell(4).BlockFlash = c.flash;
    cell(4).EffectKind = kEffectLine;
    cell(4).EffectLength = 30;
    cell(4).EffectFrame = c.line ? 1 : 0;
    int lo = 99, hi = -99;
    for (int frame = 0; frame < 200; ++frame) {
      screen_.Draw();
      auto b = InkBounds(4, kPieceInk[0]);
      ASSERT_TRUE(b);
      for (int d : {b->x1 - CellLeft(4) - kPieceInset, b->y1 - CellTop(4) - kPieceInset}) {
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
    }
    EXPECT_GE(lo, c.lo);
    EXPECT_LE(hi, c.hi);
    if (c.lo != c.hi) {
      EXPECT_LT(lo, hi);
    }
  }
}

TEST_F(BoardDrawing, EveryDrawnPieceTakesFourRandomNumbersShakeOrNot) {
  // The drawing shares the generator with the logic: it must stay in step.
  state().Random.Seed(1234);
  screen_.Draw();
  const float quiet = state().Random.Next();
  for (int n : {0, 1, 4}) cell(n).Owner = kPieceX;
  cell(2).Owner = kPieceO;
  cell(2).Age = 9;
  state().Countdown = 200;  // the blinking piece is out this frame: no numbers for it
  state().Random.Seed(1234);
  screen_.Draw();
  Rng expected;
  expected.Seed(1234);
  // Two per score, four per drawn piece.
  for (int i = 0; i < 4 + 3 * 4; ++i) expected.Next();
  EXPECT_EQ(state().Random.Next(), expected.Next());
  EXPECT_NE(quiet, expected.Next());
}

TEST_F(BoardDrawing, SetEffectRingsStartOnTheGridBox) {
  cell(4).EffectKind = kEffectSet;
  cell(4).EffectLength = 20;
  cell(4).EffectFrame = 1;
  cell(4).EffectPlayer = 1;
  screen_.Draw();
  const Rgb red = RGB(200, 100, 100);
  // Sizes 1, 0, 0: the grid box itself and one pixel outside it.
  EXPECT_EQ(At(117 + 82, 98 + 82), red);
  EXPECT_EQ(At(116 + 82, 98 + 82), red);
  EXPECT_EQ(At(118 + 82, 98 + 82), FreeInk(40));
  EXPECT_EQ(At(115 + 82, 98 + 82), At(115 + 82, 98));  // nothing further out
}

TEST_F(BoardDrawing, RemovedPieceLeavesShrinkingSquaresOverTheUnusableCell) {
  cell(4).Owner = kUnusable;
  cell(4).EffectKind = kEffectVanish;
  cell(4).EffectLength = 30;
  cell(4).EffectPlayer = 0;
  const Rgb light = RGB(150, 150, 180), dark = RGB(50, 50, 150);
  const Box area{CellLeft(4) - 30, CellTop(4) - 30, CellLeft(4) + 110, CellTop(4) + 110};

  cell(4).EffectFrame = 1;  // radius 58
  screen_.Draw();
  EXPECT_EQ(At(240, 180), light);
  EXPECT_EQ(At(240 + 35, 180), light);
  EXPECT_GT(CountInk(back(), area, dark), 100);
  EXPECT_EQ(CountInk(back(), area, kPieceInk[0]), 0);

  cell(4).EffectFrame = 29;  // radius 2
  screen_.Draw();
  EXPECT_EQ(At(240 + 35, 180), kUnusableInk);
  EXPECT_EQ(At(240 + 6, 180), kUnusableInk);
  const int ink = CountInk(back(), area, light) + CountInk(back(), area, dark);
  EXPECT_GT(ink, 0);
  EXPECT_LT(ink, 30);
  // Effects leave the pen as they found it: it persists into the next frame.
  EXPECT_EQ(frame().PenWidth, 1);
  EXPECT_FALSE(frame().FillSolid);
}

TEST_F(BoardDrawing, LineEffectDrawsItsStarWithAWidePen) {
  cell(4).EffectKind = kEffectLine;
  cell(4).EffectLength = 30;
  cell(4).EffectFrame = 15;
  cell(4).EffectPlayer = 0;
  screen_.Draw();
  const Rgb blue = RGB(100, 100, 200);
  // Squares 1 and 2 have radius nearest(225 / 6) = 38 (halves to even), at 38 and 83
  // degrees less 135: their corners lie 38 pixels from the centre.
  const Box area{240 - 45, 180 - 45, 240 + 45, 180 + 45};
  EXPECT_GT(CountInk(back(), area, blue), 200);
  EXPECT_EQ(frame().PenWidth, 1);
}

}  // namespace
}  // namespace marule
