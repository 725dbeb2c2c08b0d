// The narration panel of the rules demonstration: its width from frame to frame at both
// drawing rates, and which slot shows text when.
#include "match_screen_fixture.h"
#include "render/rules_text.h"

namespace marule {
namespace {

using namespace testing_support;

constexpr Rgb kPanelInk = RGB(80, 80, 80), kStripeInk = RGB(100, 100, 100);
constexpr Rgb kLineInk = RGB(200, 200, 200);
constexpr Box kSlot1{0, 288, 479, 313}, kSlot2{0, 314, 479, 340};

class Narration : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Quiet();
    state().Mode = MatchMode::Demonstration;
  }
  MatchState& state() { return screen_.state(); }
  const Surface& back() { return screen_.back(); }

  // One drawn frame of the narration alone, at clock t.
  void DrawAt(int t) {
    state().MatchClock = t;
    Drawn([](MatchView& view) { DrawRulesText(view); });
  }
  // What `draw` records for PicBack, drawn on a white PicBack.
  template <typename Draw>
  void Drawn(Draw draw) {
    Surface& picture = screen_.pics().PicBack;
    picture.Clear(RGB(255, 255, 255));
    DisplayList& frame = screen_.display().Frame;
    frame.Begin(picture);
    MatchView view = screen_.view();
    draw(view);
    frame.PlayAll(picture);
  }
  // The half-width of the panel as drawn, from its even (box) rows.
  int DrawnHalfWidth() {
    if (back().At(240, 282) != kPanelInk) return 0;
    int x = 240;
    while (x > 0 && back().At(x - 1, 282) == kPanelInk) --x;
    return 240 - x;
  }

  MatchScreen screen_;
};

TEST_F(Narration, WidthAndTextsAtTheMarks) {
  // (clock, width before, width drawn, width after, slot 1 text, slot 2 text)
  const struct {
    int clock, before, drawn, after;
    bool slot1, slot2;
  } cases[] = {
      {30, 200, 200, 0, false, false},  // a width left from an earlier run goes
      {75, 112, 112, 120, false, false},
      {95, 240, 240, 240, false, false},
      {300, 240, 240, 240, true, true},
      {1300, 240, 240, 240, true, false},
      {1301, 240, 240, 232, false, false},
      {1900, 240, 240, 400, false, false},  // the long closing: stays open at first
      {2180, 232, 232, 240, false, false},
      {2181, 240, 240, 240, true, false},
      {2970, 0, 0, 400, false, false},  // this opening is at full width at once
      {7990, 0, 0, 0, false, false},    // past the last row nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    screen_.display().NarrationWidth = static_cast<int16_t>(c.before);
    DrawAt(c.clock);
    EXPECT_EQ(DrawnHalfWidth(), std::min(c.drawn, 240));
    EXPECT_EQ(screen_.display().NarrationWidth, c.after);
    EXPECT_EQ(CountInk(back(), kSlot1, kLineInk) > 0, c.slot1);
    EXPECT_EQ(CountInk(back(), kSlot2, kLineInk) > 0, c.slot2);
    // The Esc hint is drawn on every frame.
    EXPECT_GT(CountInk(back(), {330, 346, 479, 359}, RGB(60, 60, 60)), 0);
  }
  // The full panel is striped on its odd rows, edge to edge.
  screen_.display().NarrationWidth = 240;
  DrawAt(95);
  EXPECT_EQ(back().At(0, 281), kStripeInk);
  EXPECT_EQ(back().At(479, 348), kPanelInk);
  EXPECT_EQ(back().At(240, 349), kStripeInk);
  EXPECT_EQ(back().At(10, 279), RGB(255, 255, 255));
}

TEST_F(Narration, EveryOtherClockMissesTheLastStepOfASlide) {
  // (first clock drawn, last clock drawn, step, width after)
  const struct {
    int first, last, step, width;
  } cases[] = {
      {0, 100, 1, 240},   {0, 100, 2, 240},   {1, 101, 2, 232},    // opening 60..90
      {1290, 1340, 1, 0}, {1291, 1341, 2, 8}, {1290, 1340, 2, 0},  // closing 1301..1330
      {7900, 8000, 1, 0}, {7901, 7999, 2, 8},                      // the last closing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last << " by " << c.step);
    screen_.display().NarrationWidth = static_cast<int16_t>(c.first < 1000 ? 0 : 240);
    for (int t = c.first; t <= c.last; t += c.step) DrawAt(t);
    EXPECT_EQ(screen_.display().NarrationWidth, c.width);
  }
}

TEST_F(Narration, LinesAreLightWithAGreyFringe) {
  Drawn(
      [](MatchView& view) { DrawRulesLine(view, "これで遊び方についての説明を終わります。", 2); });
  EXPECT_GT(CountInk(back(), kSlot2, kLineInk), 50);
  EXPECT_GT(CountInk(back(), kSlot2, RGB(80, 80, 80)), 0);
  EXPECT_EQ(CountInk(back(), kSlot1, kLineInk), 0);
  // Starts at x = 39 with the fringe.
  EXPECT_EQ(CountInk(back(), {0, 288, 38, 340}, RGB(80, 80, 80)), 0);
}

TEST_F(Narration, ScheduleRowsDoNotOverlapAndEndAt7980) {
  int previous = -1;
  for (const NarrationRow& row : NarrationSchedule()) {
    EXPECT_GT(row.first, previous);
    EXPECT_GE(row.last, row.first);
    EXPECT_EQ(row.kind == NarrationRow::Text, !row.slot1.empty());
    previous = row.last;
  }
  EXPECT_EQ(previous, 7980);
}

}  // namespace
}  // namespace marule
