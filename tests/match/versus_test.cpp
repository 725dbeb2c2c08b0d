// Two people at one machine: red is steered by keys through the very code that steers
// blue, so every rule of a press holds for red as it does for blue, and nothing of the
// computer runs for it.
#include <gtest/gtest.h>

#include "fakes.h"

namespace marule::test {
namespace {

// A match of two in the middle of a round, `countdown` before the next frame step. The
// match clock is far past the opening, where a computer would steer and press.
void VersusMidRound(MatchState& s, World& w, int countdown, int level = 2) {
  MidRound(s, w, countdown, level);
  s.IsComputer[1] = 0;
  s.MatchClock = 1000;
}

bool Frame(MatchState& s, World& w) {
  s.MatchClock = 1000;
  return FrameStep(s, w.io);
}

const Alias kSetSound[2] = {Alias::SetO, Alias::SetX};

// The board picture as player 1 would see it if it were player 0: O and X swapped.
std::string Mirrored(std::string board) {
  for (char& c : board) {
    if (c == 'O' || c == 'X') c = c == 'O' ? 'X' : 'O';
    if (c == 'o' || c == 'x') c = c == 'o' ? 'x' : 'o';
  }
  return board;
}

struct PressCase {
  const char* name;
  int countdownBefore;  // Countdown before the first frame step
  int framesBefore;     // frames run with no key before the frame of the press
  std::string board;    // as player 0 sees it; the cursor is on cell 0
  PressKind pressState;
  int reactionFrames;  // after the press, where it acted
  std::string after;
  std::vector<Alias> sounds;  // of the press frame, without the round's own
};

const PressCase kPressCases[] = {
    {"FalseStartOneFrameBeforeSet",
     122,
     0,
     ".........",
     PressKind::FalseStart,
     -1,
     ".........",
     {Alias::Penalty}},
    {"SetOnTheSetFrameShowsZero",
     121,
     0,
     ".........",
     PressKind::Done,
     0,
     "o........",
     {Alias::Crs}},
    {"ReactionTimeCountsToThePress", 121, 25, ".........", PressKind::Done, 25, "o........", {}},
    {"CloseFrameDoesNothing", 61, 0, ".........", PressKind::None, -1, ".........", {}},
    {"RemovesFromThreePieces",
     100,
     0,
     "X..X..X..",
     PressKind::Done,
     21,
     "#..X..X..",
     {Alias::Attack}},
    {"RefusedWithTwoPieces", 100, 0, "X..X.....", PressKind::None, -1, "X..X.....", {}},
    {"FreshPieceBlocks", 100, 0, "x..X..X..", PressKind::None, -1, "x..X..X..", {Alias::Block}},
};

class VersusPressTest : public ::testing::TestWithParam<std::tuple<PressCase, int>> {};

// Each case is played once by blue and once by red, each with its own keys; the other
// player holds nothing. The outcome is the same, mirrored.
TEST_P(VersusPressTest, SameRuleForEitherSide) {
  const auto& [c, p] = GetParam();
  World w;
  MatchState s;
  VersusMidRound(s, w, c.countdownBefore);
  Lay(s, p == 0 ? c.board : Mirrored(c.board));
  s.CursorCell[p] = 0;
  s.CursorCell[1 - p] = 4;
  s.ReactionFrames[p] = 20;
  for (int i = 0; i < c.framesBefore; ++i) Frame(s, w);
  w.sound.Clear();

  w.keys.Hold(kVersusKeys[p].Action);
  Frame(s, w);

  std::vector<Alias> sounds = c.sounds;
  if (c.pressState == PressKind::Done && c.after[0] != '#') sounds.push_back(kSetSound[p]);
  EXPECT_EQ(w.sound.played, sounds);
  EXPECT_EQ(s.PressState[p], c.pressState);
  EXPECT_EQ(s.PressState[1 - p], PressKind::None);
  EXPECT_EQ(Picture(s), p == 0 ? c.after : Mirrored(c.after));
  if (c.reactionFrames >= 0) {
    EXPECT_EQ(s.ReactionFrames[p], c.reactionFrames);
  }
  EXPECT_EQ(s.HeldKeys[p] & kHeldAction, kHeldAction);
  EXPECT_EQ(s.CursorCell[1 - p], 4) << "the other side moved by itself";
}

INSTANTIATE_TEST_SUITE_P(Cases, VersusPressTest,
                         ::testing::Combine(::testing::ValuesIn(kPressCases),
                                            ::testing::Values(0, 1)),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == 0 ? "Blue" : "Red");
                         });

TEST(Versus, EachSideHearsOnlyItsOwnKeys) {
  World w;
  MatchState s;
  VersusMidRound(s, w, 100);
  // The game for one's keys steer nobody; each side moves with its own, at once.
  w.keys.Hold(Key::Z);
  w.keys.Hold(Key::Space);
  Frame(s, w);
  EXPECT_EQ(Picture(s), ".........");
  w.keys.ReleaseAll();
  w.keys.ClearLog();
  w.keys.Hold(Key::BlueRight);
  w.keys.Hold(Key::RedUp);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 1);
  EXPECT_EQ(s.CursorCell[1], 5);
  // All of blue's keys are queried before any of red's.
  const std::vector<Key>& log = w.keys.Log();
  size_t lastBlue = 0, firstRed = log.size();
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] >= Key::BlueLeft && log[i] <= Key::BlueAction) lastBlue = i;
    if (log[i] >= Key::RedLeft && firstRed == log.size()) firstRed = i;
  }
  EXPECT_LT(lastBlue, firstRed);
}

TEST(Versus, TheComputerDoesNothingForAPerson) {
  World w;
  MatchState s;
  SetGame(s, 2);
  s.IsComputer[1] = 0;
  StartMatch(s, w);
  EXPECT_EQ(s.ActionPeriod(1), 2) << "a person's moves are not held to a level's pace";
  // Many rounds with no key held: a computer would move, press and score.
  for (int i = 0; i < 4000; ++i) FrameStep(s, w.io);
  EXPECT_EQ(s.CursorCell[1], 8);
  EXPECT_EQ(s.Score[1], 0);
  EXPECT_EQ(w.sound.Count(Alias::SetX) + w.sound.Count(Alias::Attack), 0);
}

TEST(Versus, EitherSideReachingTheTargetDecides) {
  const struct {
    int32_t blue, red;
    Outcome result;
  } cases[] = {{5000, 4900, Outcome::Player0Won},
               {4900, 5000, Outcome::Player1Won},
               {5000, 5100, Outcome::Draw}};
  for (const auto& c : cases) {
    World w;
    MatchState s;
    VersusMidRound(s, w, 100, 0);
    EXPECT_EQ(s.TargetScore, 5000);
    s.Score[0] = c.blue;
    s.Score[1] = c.red;
    DecideResult(s);
    EXPECT_EQ(s.MatchResult, c.result) << c.blue << " to " << c.red;
  }
}

}  // namespace
}  // namespace marule::test
