// Texts, counters and full-screen effects of the match screen. Texts are checked against
// the same text drawn alone at the expected place, so a font change moves both.
#include <algorithm>
#include <functional>

#include "match_screen_fixture.h"

namespace marule {
namespace {

using namespace testing_support;

constexpr Rgb kPanel = RGB(230, 230, 230);

class HudDrawing : public ::testing::Test {
 protected:
  void SetUp() override { screen_.Quiet(); }
  MatchState& state() { return screen_.state(); }
  const GameWindow& window() { return *screen_.window; }
  const Surface& back() { return screen_.back(); }

  // Draws `text` the way the screen should have, over the backdrop and board panel, and
  // compares where `colour` ink lies inside `box`: full-coverage pixels must agree.
  void ExpectText(Box box, Rgb colour, const std::function<void(Surface&)>& draw) {
    Surface ref = screen_.wall();
    FillBox(ref, 110, 0, 370, 360, kPanel);
    draw(ref);
    const auto want = InkMask(ref, box, colour), got = InkMask(back(), box, colour);
    int ink = 0, wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      ink += want[i];
      wrong += want[i] != got[i];
    }
    EXPECT_GT(ink, 20);
    EXPECT_LE(wrong, ink / 25) << "of " << ink << " ink pixels";
  }
  void ExpectText(Box box, Rgb colour, std::string_view text, int x, int y, int size) {
    ExpectText(box, colour, [&](Surface& s) { screen_.text.Draw(s, text, x, y, colour, size); });
  }

  MatchScreen screen_;
};

TEST_F(HudDrawing, BurstRunsFromTheFrameAfterSetToTheWindowClose) {
  // Left edge of the innermost box on its first frame, and of the outermost on its last.
  const struct {
    int countdown, x, y;
    std::optional<Rgb> ink;  // none: the backdrop shows
  } cases[] = {
      {120, 6, 320, std::nullopt},
      {119, 6, 320, RGB(123, 123, 123)},
      {60, 82, 250, RGB(230, 230, 230)},
      {59, 82, 250, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.countdown);
    state().Countdown = static_cast<int16_t>(c.countdown);
    screen_.Draw();
    EXPECT_EQ(back().At(c.x, c.y), c.ink.value_or(screen_.wall().At(c.x, c.y)));
  }
}

TEST_F(HudDrawing, ReadyFliesInAndSetStandsStillOnceDecided) {
  const Box band{0, 250, 479, 359};
  state().Countdown = 200;
  state().ReadyClock = 30;  // arrived: the copies rest 2 pixels apart
  screen_.Draw();
  ExpectText(band, RGB(100, 110, 100), [&](Surface& s) {
    screen_.text.Draw(s, "Ready...", 146, 296, RGB(80, 90, 80), 48);
    screen_.text.Draw(s, "Ready...", 148, 296, RGB(100, 110, 100), 48);
  });

  state().ReadyClock = 5;  // 15 frames out: 225 pixels off each side
  screen_.Draw();
  ExpectText(band, RGB(75, 85, 75), [&](Surface& s) {
    screen_.text.Draw(s, "Ready...", 146 - 225, 296, RGB(55, 65, 55), 48);
    screen_.text.Draw(s, "Ready...", 148 + 225, 296, RGB(75, 85, 75), 48);
  });

  // "SET!!" from the SetMark itself; at rest once the match is decided.
  state().Countdown = 120;
  state().MatchResult = Outcome::Player1Won;
  state().ResultClock = 100;
  screen_.Draw();
  ExpectText({0, 200, 479, 359}, RGB(80, 90, 80), "SET!!", 147, 273, 64);

  state().Countdown = 60;  // closed: no "SET!!"
  screen_.Draw();
  EXPECT_EQ(CountInk(back(), {0, 200, 479, 359}, RGB(80, 90, 80)), 0);
}

TEST_F(HudDrawing, ScoresAreSixDigitsAndTrembleOnlyWhileCounting) {
  const Rgb blue = RGB(60, 60, 100), red = RGB(100, 60, 60);
  state().Score[0] = state().ShownScore[0] = 1200;
  state().Score[1] = state().ShownScore[1] = 90;
  screen_.Draw();
  ExpectText({0, 0, 479, 69}, blue, "001200", 10, 10, 36);
  ExpectText({0, 0, 479, 69}, red, "000090", 325, 10, 36);

  // Counting up: 4000 points still to come shake the score by up to 40 pixels.
  state().ShownScore[0] = 1000;
  state().Score[0] = 5000;
  int moved = 0;
  for (int frame = 0; frame < 8; ++frame) {
    screen_.Draw();
    moved += InkMask(back(), {0, 0, 300, 110}, blue) != [&] {
      Surface ref = screen_.wall();
      FillBox(ref, 110, 0, 370, 360, kPanel);
      screen_.text.Draw(ref, "001000", 10, 10, blue, 36);
      return InkMask(ref, {0, 0, 300, 110}, blue);
    }();
  }
  EXPECT_GT(moved, 4);
  // Once decided it stands still although it still counts up.
  state().MatchResult = Outcome::Player0Won;
  state().ResultClock = 100;
  screen_.Draw();
  ExpectText({0, 0, 300, 110}, blue, "001000", 10, 10, 36);
}

TEST_F(HudDrawing, ReactionReadoutsMissAndPenaltyPerPlayer) {
  const Rgb missInk[2] = {RGB(60, 60, 160), RGB(160, 60, 60)};
  const Rgb penaltyInk[2] = {RGB(60, 90, 180), RGB(180, 90, 60)};
  const Rgb runningInk = RGB(60, 60, 60);
  const Box side[2] = {{0, 65, 109, 160}, {371, 65, 479, 160}};
  // (Countdown, PressState, what each side shows)
  const struct {
    int countdown, press;
    bool running, frozen, miss, penalty;
  } cases[] = {
      {200, 0, false, false, false, false},  // "Ready...": no readouts
      {120, 0, true, false, false, false},   // the "SET!!" frame: the clock runs
      {90, 2, false, true, false, false},
      {60, 0, false, false, true, false},  // closed without a press
      {20, 0, false, false, true, false},
      {60, 1, false, false, false, true},  // false start: no time, no "Miss"
      {200, 1, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "countdown " << c.countdown << " press " << c.press);
    state().Countdown = static_cast<int16_t>(c.countdown);
    for (int k = 0; k < 2; ++k) {
      state().PressState[k] = static_cast<PressKind>(c.press);
      state().ReactionFrames[k] = 25;
    }
    screen_.Draw();
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(CountInk(back(), side[k], runningInk) > 0, c.running);
      EXPECT_EQ(CountInk(back(), side[k], missInk[k]) > 0, c.frozen || c.miss);
      EXPECT_EQ(CountInk(back(), side[k], penaltyInk[k]) > 0, c.penalty);
      if (c.running) {
        ExpectText(side[k], runningInk, "0.42", 50 + 325 * k, 80, 24);
      }
      if (c.frozen) {
        ExpectText(side[k], missInk[k], "0.42", 25 + 350 * k, 70, 36);
      }
      if (c.miss) {
        ExpectText(side[k], missInk[k], "Miss", 45 + 330 * k, (60 - c.countdown) / 2 + 80, 24);
      }
      if (c.penalty) {
        // Red's, placed at x 370, would run past the right edge in our face: it moves
        // left until its ink ends there, and no further. Blue's stays at its place.
        const TextMetrics m = screen_.text.Measure("Penalty!", 24);
        const int x = k == 0 ? 5 : std::min(370, kScreenWidth - m.left - m.width);
        ASSERT_LT(x, 370) << "the face fits \"Penalty!\" at x 370: nothing to move in";
        ExpectText(side[k], penaltyInk[k], "Penalty!", x, 80, 24);
        if (k == 1) {
          EXPECT_GT(CountInk(back(), {kScreenWidth - 4, 65, kScreenWidth - 1, 160}, penaltyInk[k]),
                    0)
              << "its \"!\" at the right edge";
        }
      }
    }
  }
}

TEST_F(HudDrawing, LegendsFollowTheRoundAndTheCellUnderTheBlueCursor) {
  const Box keys{0, 215, 109, 274}, actions{0, 274, 109, 310};
  const Rgb keyInk = RGB(50, 50, 80), usable = RGB(60, 60, 90), greyed = RGB(160, 160, 160);
  // The key legend goes into the backdrop in the first round only, while Countdown > 120.
  state().RoundNumber = 0;
  state().Countdown = 120;
  screen_.Draw();
  EXPECT_EQ(CountInk(screen_.wall(), keys, keyInk), 0);
  state().Countdown = 121;
  screen_.Draw();
  EXPECT_GT(CountInk(screen_.wall(), keys, keyInk), 0);
  // Later frames of the round leave it as it is, rather than thickening its soft edges.
  const Surface once = screen_.wall();
  for (int frame = 0; frame < 20; ++frame) screen_.Draw();
  for (int y = keys.y1; y <= keys.y2; ++y)
    for (int x = keys.x1; x <= keys.x2; ++x) ASSERT_EQ(screen_.wall().At(x, y), once.At(x, y));

  // (owner under the cursor, computer's pieces, ink of ": 設置", of ": 撤去" or none)
  const struct {
    uint8_t owner, pieces;
    Rgb set;
    std::optional<Rgb> remove;
  } cases[] = {
      {kEmpty, 2, usable, std::nullopt}, {kPieceX, 2, greyed, std::nullopt},
      {kEmpty, 3, usable, greyed},       {kPieceX, 3, greyed, usable},
      {kPieceO, 3, greyed, greyed},      {kUnusable, 5, greyed, greyed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "owner " << +c.owner << " pieces " << +c.pieces);
    state().Cell(4).Owner = c.owner;
    state().CursorCell[0] = 4;
    state().PiecesOnBoard[1] = c.pieces;
    screen_.Draw();
    ExpectText(actions, c.set, [&](Surface& s) {
      screen_.text.Draw(s, ": 設置", 65, 275, c.set, 10);
      screen_.text.Draw(s, ": 設置", 66, 275, c.set, 10);
      if (c.remove) {
        screen_.text.Draw(s, ": 撤去", 65, 290, *c.remove, 10);
        screen_.text.Draw(s, ": 撤去", 66, 290, *c.remove, 10);
      }
    });
    const Box removeRow{0, 294, 109, 310};  // below the ink of ": 設置"
    int drawn = 0;                          // pixels off the backdrop where ": 撤去" would stand
    for (int y = removeRow.y1; y <= removeRow.y2; ++y)
      for (int x = removeRow.x1; x <= removeRow.x2; ++x)
        drawn += back().At(x, y) != screen_.wall().At(x, y);
    EXPECT_EQ(drawn > 0, c.remove.has_value());
  }
}

TEST_F(HudDrawing, ResultShakesForFiftyNineFramesAndItsTextsComeToRest) {
  state().Countdown = 30;  // the rest of a round: nothing else moves
  state().PressState[0] = state().PressState[1] = PressKind::Done;
  const Box band{0, 130, 479, 240};
  auto outsideBandEquals = [&](const Surface& a, const Surface& b) {
    for (int y = 0; y < 360; ++y) {
      if (y >= band.y1 && y <= band.y2) continue;
      for (int x = 0; x < 480; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    }
    return true;
  };
  screen_.Draw();
  const Surface still = back();

  state().MatchResult = Outcome::Player0Won;
  for (const int clock : {1, 45, 60, 200}) {
    SCOPED_TRACE(clock);
    state().ResultClock = static_cast<int16_t>(clock);
    state().Random.Seed(7);
    screen_.Draw();
    EXPECT_EQ(outsideBandEquals(back(), still), clock >= 60);
    if (clock >= 30) {
      ExpectText(band, RGB(60, 80, 180), [&](Surface& s) {
        screen_.text.Draw(s, "YOU WIN!", 63, 135, RGB(100, 120, 220), 64);
        screen_.text.Draw(s, "YOU WIN!", 67, 135, RGB(60, 80, 180), 64);
      });
    }
  }
  state().MatchResult = Outcome::Player1Won;
  screen_.Draw();
  ExpectText(band, RGB(180, 80, 60), [&](Surface& s) {
    screen_.text.Draw(s, "YOU LOSE", 38, 135, RGB(220, 120, 100), 64);
    screen_.text.Draw(s, "YOU LOSE", 42, 135, RGB(180, 80, 60), 64);
  });
  state().MatchResult = Outcome::Draw;
  state().ResultClock = 25;  // still sliding in: 100 pixels out
  screen_.Draw();
  ExpectText(band, RGB(60, 80, 60), [&](Surface& s) {
    screen_.text.Draw(s, "DRAW", 126 - 100, 135, RGB(100, 120, 100), 64);
    screen_.text.Draw(s, "DRAW", 130 + 100, 135, RGB(60, 80, 60), 64);
  });
}

TEST_F(HudDrawing, ResultSoundOnDrawnFrameTwelveAndTheUnlock) {
  // (result, level, sound at ResultClock 12, unlocked); two people: the winner's jingle,
  // and beating a friend at the hard level unlocks nothing.
  const struct {
    uint8_t result, level;
    const char* sound;
    bool unlocked;
    bool versus = false;
  } cases[] = {{1, 2, "play WinO notify from 0", true},
               {1, 1, "play WinO notify from 0", false},
               {2, 2, "play WinX notify from 0", false},
               {3, 2, nullptr, false},
               {1, 2, "play WinO notify from 0", false, true},
               {2, 2, "play WinX notify from 0", false, true},
               {3, 2, nullptr, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "result " << +c.result << " level " << +c.level << (c.versus ? " versus" : ""));
    state().IsComputer[1] = c.versus ? 0 : 1;
    screen_.match().Settings.ExtraUnlocked = 0;
    state().MatchResult = static_cast<Outcome>(c.result);
    state().MatchChoice[1] = c.level;
    screen_.media.Clear();
    for (const int clock : {11, 12, 13}) {
      state().ResultClock = static_cast<int16_t>(clock);
      screen_.Draw();
    }
    EXPECT_EQ(window().settings().ExtraUnlocked, c.unlocked ? 1 : 0);
    for (const char* s : {"play WinO notify from 0", "play WinX notify from 0"})
      EXPECT_EQ(screen_.media.Count(s), c.sound && std::string_view(s) == c.sound ? 1 : 0) << s;
  }
}

// Two people: both sides' keys beside the board, red's on the right where the level and
// target stood (they move below it), and what red's key would do on red's cursor cell, in
// red's ink, as blue's is shown for blue's.
TEST_F(HudDrawing, VersusLegendShowsBothSidesKeys) {
  const Box redKeys{372, 215, 479, 272}, level{372, 296, 479, 359};
  const Rgb redInk = RGB(80, 50, 50), blueInk = RGB(50, 50, 80), redUsable = RGB(90, 60, 60);
  state().IsComputer[1] = 0;
  MatchView v = screen_.view();
  DrawMatchBackdrop(v);
  EXPECT_EQ(CountInk(screen_.wall(), redKeys, redInk), 0) << "the level left its place";
  EXPECT_GT(CountInk(screen_.wall(), level, redInk), 0);
  state().RoundNumber = 0;
  state().Countdown = 121;
  screen_.Draw();
  EXPECT_GT(CountInk(screen_.wall(), redKeys, redInk), 0);
  EXPECT_GT(CountInk(screen_.wall(), {0, 215, 109, 274}, blueInk), 0);
  // Red's cursor on a free cell, blue with three old pieces: red may set and take.
  for (int n = 0; n < 3; ++n) state().Cell(n).Owner = kPieceO;
  state().PiecesOnBoard[0] = 3;
  state().CursorCell[1] = 4;
  screen_.Draw();
  EXPECT_GT(CountInk(back(), {372, 274, 479, 288}, redUsable), 0);  // ": 設置"
  EXPECT_EQ(CountInk(back(), {372, 289, 479, 295}, redUsable), 0);  // ": 撤去" greyed
  state().CursorCell[1] = 0;
  screen_.Draw();
  EXPECT_GT(CountInk(back(), {372, 289, 479, 302}, redUsable), 0);
}

// Two people: the winner named by colour in the winner's ink, on the result's line; a
// draw as ever. Nobody is "YOU".
TEST_F(HudDrawing, VersusResultNamesTheWinnersColour) {
  state().Countdown = 30;
  state().PressState[0] = state().PressState[1] = PressKind::Done;
  state().IsComputer[1] = 0;
  const Box band{0, 130, 479, 240};
  const struct {
    Outcome result;
    const char* text;  // nullptr: "DRAW" where the one player's game draws it
    Rgb first, second;
  } cases[] = {{Outcome::Player0Won, "BLUE WINS!", RGB(100, 120, 220), RGB(60, 80, 180)},
               {Outcome::Player1Won, "RED WINS!", RGB(220, 120, 100), RGB(180, 80, 60)},
               {Outcome::Draw, nullptr, RGB(100, 120, 100), RGB(60, 80, 60)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "DRAW");
    state().MatchResult = c.result;
    state().ResultClock = 100;
    screen_.Draw();
    ExpectText(band, c.second, [&](Surface& s) {
      if (!c.text) {
        screen_.text.Draw(s, "DRAW", 126, 135, c.first, 64);
        screen_.text.Draw(s, "DRAW", 130, 135, c.second, 64);
        return;
      }
      // Centred on the screen, a little smaller than "YOU WIN!" so that it fits.
      const int x = (480 - screen_.text.Measure(c.text, 56).advance) / 2;
      screen_.text.Draw(s, c.text, x - 2, 139, c.first, 56);
      screen_.text.Draw(s, c.text, x + 2, 139, c.second, 56);
    });
    // The whole text is on the screen: no ink of it at the edges.
    EXPECT_EQ(CountInk(back(), {0, 130, 2, 210}, c.second), 0);
    EXPECT_EQ(CountInk(back(), {477, 130, 479, 210}, c.second), 0);
  }
}

TEST_F(HudDrawing, OpeningCurtainNarrowsFiveAPixelsAFrame) {
  const Rgb curtain = RGB(255, 0, 255);
  screen_.pics().PicCurtain.Clear(curtain);
  const struct { int readyClock, strip; } cases[] = {{-48, 240}, {-1, 5}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readyClock);
    state().ReadyClock = static_cast<int16_t>(c.readyClock);
    screen_.Draw();
    for (const int y : {0, 200, 359}) {
      if (c.strip > 0) {
        EXPECT_EQ(back().At(c.strip - 1, y), curtain);
        EXPECT_EQ(back().At(480 - c.strip, y), curtain);
      }
      EXPECT_NE(back().At(c.strip, y) == curtain, c.strip < 240);
      if (c.strip < 240) {
        EXPECT_NE(back().At(479 - c.strip, y), curtain);
      }
    }
  }
}

}  // namespace
}  // namespace marule
