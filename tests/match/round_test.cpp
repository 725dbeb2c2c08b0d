// The round cycle and the presses: the window's frames, blocks and removals, ageing and
// unusable cells, the action filter and the keyboard.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.h"

namespace marule::test {
namespace {

// One frame with the computer kept idle: its match clock never passes 120.
bool Frame(MatchState& s, World& w) {
  s.MatchClock = 0;
  return FrameStep(s, w.io);
}

enum class Outcome { Penalty, Set, Nothing };

struct WindowCase {
  const char* name;
  bool extra;
  int countdownBefore;  // Countdown before the frame step; the frame lowers it by 1
  Outcome outcome;
};

const WindowCase kWindowCases[] = {
    {"FrameBeforeSetIsAFalseStart", false, 122, Outcome::Penalty},
    {"SetFrameSets", false, 121, Outcome::Set},
    {"LastWindowFrameSets", false, 62, Outcome::Set},
    {"CloseFrameDoesNothing", false, 61, Outcome::Nothing},
    {"RestOfTheRoundDoesNothing", false, 30, Outcome::Nothing},
    {"ExtraFrameBeforeSetIsAFalseStart", true, 62, Outcome::Penalty},
    {"ExtraSetFrameSets", true, 61, Outcome::Set},
    {"ExtraLastWindowFrameSets", true, 32, Outcome::Set},
    {"ExtraCloseFrameDoesNothing", true, 31, Outcome::Nothing},
};

class WindowFrameTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowFrameTest, PressOnThisFrame) {
  const WindowCase& c = GetParam();
  World w;
  MatchState s;
  MidRound(s, w, c.countdownBefore);
  s.ExtraGame = c.extra ? 1 : 0;
  s.ReactionFrames[0] = 33;
  w.keys.Hold(Key::Z);

  Frame(s, w);

  switch (c.outcome) {
    case Outcome::Penalty:
      EXPECT_EQ(s.PressState[0], PressKind::FalseStart);
      EXPECT_EQ(w.sound.played, std::vector<Alias>{Alias::Penalty});
      EXPECT_EQ(Picture(s), ".........");
      break;
    case Outcome::Set:
      EXPECT_EQ(s.PressState[0], PressKind::Done);
      EXPECT_EQ(w.sound.Count(Alias::SetO), 1);
      EXPECT_EQ(Picture(s), "o........");
      EXPECT_EQ(s.Score[0], 100);
      EXPECT_EQ(s.PiecesOnBoard[0], 1);
      break;
    case Outcome::Nothing:
      EXPECT_EQ(s.PressState[0], PressKind::None);
      EXPECT_EQ(w.sound.Count(Alias::SetO) + w.sound.Count(Alias::Penalty), 0);
      EXPECT_EQ(Picture(s), ".........");
      break;
  }
  EXPECT_EQ(s.HeldKeys[0] & kHeldAction, kHeldAction);
}

INSTANTIATE_TEST_SUITE_P(Frames, WindowFrameTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RoundCycle, SetFramePlaysCrsAndAPressThereShowsZero) {
  World w;
  MatchState s;
  MidRound(s, w, 121);
  s.ReactionFrames[0] = s.ReactionFrames[1] = 40;
  w.keys.Hold(Key::Z);
  Frame(s, w);
  EXPECT_EQ(s.Countdown, 120);
  EXPECT_EQ(w.sound.played, (std::vector<Alias>{Alias::Crs, Alias::SetO}));
  EXPECT_EQ(s.ReactionFrames[0], 0);
  EXPECT_EQ(s.ReactionFrames[1], 0);
}

TEST(RoundCycle, ReactionTimeCountsUntilThePress) {
  World w;
  MatchState s;
  MidRound(s, w, 121);
  for (int i = 0; i < 26; ++i) {
    if (i == 25) w.keys.Hold(Key::Z);
    Frame(s, w);
  }
  EXPECT_EQ(s.PressState[0], PressKind::Done);
  EXPECT_EQ(s.ReactionFrames[0], 25);
  for (int i = 0; i < 20; ++i) Frame(s, w);
  EXPECT_EQ(s.ReactionFrames[0], 25);  // frozen after the press
  EXPECT_EQ(s.ReactionFrames[1], 45);  // the other player has not pressed
  while (s.Countdown > s.CloseMark() + 1) Frame(s, w);
  EXPECT_EQ(s.ReactionFrames[1], 59);
  Frame(s, w);
  EXPECT_EQ(s.ReactionFrames[1], 59);
}

TEST(RoundCycle, AFalseStartEndsThePlayersRound) {
  World w;
  MatchState s;
  MidRound(s, w, 125);
  w.keys.Hold(Key::Z);
  Frame(s, w);
  EXPECT_EQ(s.PressState[0], PressKind::FalseStart);
  // Pressing again, in the window too, does nothing more.
  for (int i = 0; i < 30; ++i) {
    w.keys.Release(Key::Z);
    Frame(s, w);
    w.keys.Hold(Key::Z);
    Frame(s, w);
  }
  EXPECT_LT(s.Countdown, 120);
  EXPECT_EQ(s.PressState[0], PressKind::FalseStart);
  EXPECT_EQ(w.sound.Count(Alias::Penalty), 1);
  EXPECT_EQ(Picture(s), ".........");
  EXPECT_EQ(s.ReactionFrames[0], 0);
}

TEST(Press, BlockedThenSetElsewhereInTheSameWindow) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  Lay(s, "x........");
  w.keys.Hold(Key::Z);
  Frame(s, w);
  EXPECT_EQ(w.sound.played, std::vector<Alias>{Alias::Block});
  EXPECT_EQ(s.Cell(0).BlockFlash, 18);
  EXPECT_EQ(s.PressState[0], PressKind::None);
  w.keys.Release(Key::Z);
  Frame(s, w);
  w.keys.Hold(Key::Right);
  Frame(s, w);
  w.keys.Release(Key::Right);
  EXPECT_EQ(s.CursorCell[0], 1);
  Frame(s, w);
  w.keys.Hold(Key::Z);
  Frame(s, w);
  EXPECT_EQ(Picture(s), "xo.......");
  EXPECT_EQ(s.PressState[0], PressKind::Done);
  EXPECT_EQ(s.Score[0], 100);
  EXPECT_EQ(s.Cell(0).BlockFlash, 14);
}

struct RemovalCase {
  const char* name;
  const char* board;  // the pressing player's cursor is on cell 0
  int player;
  const char* after;
  int pressState;
  std::vector<Alias> sounds;
};

const RemovalCase kRemovalCases[] = {
    {"RemovesFromThreePieces", "X..X..X..", 0, "#..X..X..", 2, {Alias::Attack}},
    {"RemovesFromFourPieces", "X..XX.X..", 0, "#..XX.X..", 2, {Alias::Attack}},
    {"RefusedWithTwoPieces", "X..X.....", 0, "X..X.....", 0, {}},
    {"FreshPieceBlocksWithThree", "x..X..X..", 0, "x..X..X..", 0, {Alias::Block}},
    {"FreshPieceBlocksWithOne", "x........", 0, "x........", 0, {Alias::Block}},
    {"OwnPieceDoesNothing", "O........", 0, "O........", 0, {}},
    {"UnusableCellDoesNothing", "#........", 0, "#........", 0, {}},
    {"ComputerRemovesAnO", "O..O..O..", 1, "#..O..O..", 2, {Alias::Attack}},
};

class RemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovalTest, PressOnTheCell) {
  const RemovalCase& c = GetParam();
  World w;
  MatchState s;
  MidRound(s, w, 100);
  Lay(s, c.board);
  s.CursorCell[c.player] = 0;
  const int before = s.PiecesOnBoard[1 - c.player];

  Press(s, w.io, c.player);

  EXPECT_EQ(Picture(s), c.after);
  EXPECT_EQ(static_cast<int>(s.PressState[c.player]), c.pressState);
  EXPECT_EQ(w.sound.played, c.sounds);
  EXPECT_EQ(s.Score[c.player], 0);
  const bool removed = c.pressState == 2;
  EXPECT_EQ(s.PiecesOnBoard[1 - c.player], before - (removed ? 1 : 0));
  if (removed) {
    const BoardCell& cell = s.Cell(0);
    EXPECT_EQ(cell.LockRounds, 1);
    EXPECT_EQ(cell.EffectKind, kEffectVanish);
    EXPECT_EQ(cell.EffectFrame, 1);
    EXPECT_EQ(cell.EffectLength, 30);
    EXPECT_EQ(cell.EffectPlayer, c.player);
  }
  if (c.sounds == std::vector<Alias>{Alias::Block}) {
    EXPECT_EQ(s.Cell(0).BlockFlash, 18);
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, RemovalTest, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Ageing, PieceVanishesAtTheTenthRoundStartAndItsCellFreesAtThatClose) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  w.keys.Hold(Key::Z);
  Frame(s, w);
  ASSERT_EQ(Picture(s), "o........");
  w.keys.Release(Key::Z);
  for (int round = 1; round <= 9; ++round) {
    RoundStart(s, w.io);
    EXPECT_EQ(s.Cell(0).Age, round);
    EXPECT_EQ(Picture(s), "O........");
  }
  EXPECT_EQ(w.sound.Count(Alias::Vanish), 0);

  RoundStart(s, w.io);
  const BoardCell& c = s.Cell(0);
  EXPECT_EQ(Picture(s), "#........");
  EXPECT_EQ(c.LockRounds, 0);
  EXPECT_EQ(c.Age, 0);
  EXPECT_EQ(c.EffectKind, kEffectVanish);
  EXPECT_EQ(c.EffectFrame, 1);
  EXPECT_EQ(c.EffectLength, 30);
  EXPECT_EQ(c.EffectPlayer, 0);
  EXPECT_EQ(s.PiecesOnBoard[0], 0);
  EXPECT_EQ(w.sound.Count(Alias::Vanish), 1);

  // Unusable through this round's window, free at its close.
  while (s.Countdown > s.CloseMark() + 1) {
    Frame(s, w);
    ASSERT_EQ(s.Cell(0).Owner, kUnusable);
  }
  Frame(s, w);
  EXPECT_EQ(s.Countdown, s.CloseMark());
  EXPECT_EQ(c.Owner, kEmpty);
  EXPECT_EQ(c.EffectKind, kEffectReopen);
  EXPECT_EQ(c.EffectFrame, 1);
  EXPECT_EQ(c.EffectLength, 20);
  EXPECT_EQ(c.EffectPlayer, 0);
}

TEST(Ageing, SeveralPiecesVanishWithOneSound) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  Lay(s, "OX.O....X");
  for (int n : {0, 1, 3}) s.Cell(n).Age = 9;
  s.Cell(8).Age = 8;
  RoundStart(s, w.io);
  EXPECT_EQ(Picture(s), "##.#....X");
  EXPECT_EQ(w.sound.Count(Alias::Vanish), 1);
  EXPECT_EQ(s.PiecesOnBoard[0], 0);
  EXPECT_EQ(s.PiecesOnBoard[1], 1);
  EXPECT_EQ(s.Cell(1).EffectPlayer, 1);
  // And the next round start plays it again for its own piece.
  w.sound.Clear();
  RoundStart(s, w.io);
  EXPECT_EQ(w.sound.Count(Alias::Vanish), 1);
}

TEST(Removal, RemovedCellStaysUnusableThroughTheNextRound) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  Lay(s, "X..X..X..");
  Press(s, w.io, 0);
  ASSERT_EQ(Picture(s), "#..X..X..");

  WindowClose(s, w.io);
  EXPECT_EQ(s.Cell(0).Owner, kUnusable);
  EXPECT_EQ(s.Cell(0).LockRounds, 0);
  RoundStart(s, w.io);
  EXPECT_EQ(s.Cell(0).Owner, kUnusable);
  // In the next round's window the cell cannot be set.
  s.Countdown = 100;
  Press(s, w.io, 0);
  EXPECT_EQ(s.Cell(0).Owner, kUnusable);
  EXPECT_EQ(s.PressState[0], PressKind::None);
  WindowClose(s, w.io);
  EXPECT_EQ(s.Cell(0).Owner, kEmpty);
  EXPECT_EQ(s.Cell(0).EffectKind, kEffectReopen);
  EXPECT_EQ(s.Cell(0).EffectPlayer, 0);  // the removal's player; the reopening keeps it
}

TEST(Keys, HoldingTheActionKeyIntoTheNextRoundIsNoNewPress) {
  World w;
  MatchState s;
  MidRound(s, w, 121);
  w.keys.Hold(Key::Z);
  Frame(s, w);
  ASSERT_EQ(s.PressState[0], PressKind::Done);
  Frame(s, w);
  w.keys.Hold(Key::Right);  // the cursor moves on to an empty cell, Z still down
  Frame(s, w);
  w.keys.Release(Key::Right);
  ASSERT_EQ(s.CursorCell[0], 1);

  // Through the rest of the round, the next "Ready..." and into the next window.
  while (!(s.RoundNumber == 1 && s.Countdown <= 90)) {
    Frame(s, w);
    ASSERT_EQ(s.HeldKeys[0] & kHeldAction, kHeldAction);
    if (s.RoundNumber == 1) {
      ASSERT_EQ(s.PressState[0], PressKind::None);
    }
  }
  EXPECT_EQ(s.PiecesOnBoard[0], 1);
  EXPECT_EQ(w.sound.Count(Alias::Penalty), 0);

  w.keys.Release(Key::Z);
  Frame(s, w);
  w.keys.Hold(Key::Z);
  Frame(s, w);
  EXPECT_EQ(s.PressState[0], PressKind::Done);
  EXPECT_EQ(Picture(s), "Oo.......");
}

TEST(Keys, TheRefreshAndTheChainQueryTheirKeysInTurn) {
  World w;
  MatchState s;
  MidRound(s, w, 200);
  using K = Key;
  const std::vector<Key> refreshOnly = {K::Left, K::Up, K::Right, K::Down};
  const std::vector<Key> refreshWithAction = {K::Left, K::Up, K::Right, K::Down, K::Z, K::Space};
  const std::vector<Key> chain = {K::Left, K::Up, K::Right, K::Down, K::Z, K::Space};
  auto concat = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  // Nothing held, nothing down: the refresh does not apply, so Z and space are queried
  // only by the chain.
  InputStep(s, w.io, 0);
  EXPECT_EQ(w.keys.Log(), concat(refreshOnly, chain));

  // A held bit and no cursor key: the refresh applies and reads both action keys.
  w.keys.ClearLog();
  s.HeldKeys[0] = kHeldRight;
  InputStep(s, w.io, 0);
  EXPECT_EQ(w.keys.Log(), concat(refreshWithAction, chain));
  EXPECT_EQ(s.HeldKeys[0], 0);

  // At the left edge, left down: the test fails and the chain goes on to the end.
  w.keys.ClearLog();
  s.CursorCell[0] = 3;
  w.keys.Hold(K::Left);
  InputStep(s, w.io, 0);
  EXPECT_EQ(w.keys.Log(), concat(refreshOnly, chain));
  EXPECT_EQ(s.CursorCell[0], 3);

  // Up as well: the chain stops at up and the cursor moves up.
  w.keys.ClearLog();
  w.keys.Hold(K::Up);
  InputStep(s, w.io, 0);
  EXPECT_EQ(w.keys.Log(), concat(refreshOnly, {K::Left, K::Up}));
  EXPECT_EQ(s.CursorCell[0], 0);

  // The computer's input step reads no key.
  w.keys.ClearLog();
  InputStep(s, w.io, 1);
  EXPECT_TRUE(w.keys.Log().empty());
}

TEST(Keys, SpaceAloneIsTheActionKeyAndBothAreQueried) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  w.keys.Hold(Key::Space);
  Frame(s, w);
  EXPECT_EQ(Picture(s), "o........");
  EXPECT_EQ(w.keys.Queries(Key::Z), 1);
  EXPECT_EQ(w.keys.Queries(Key::Space), 1);
}

TEST(Keys, EscIsQueriedEveryFrameAndTakenOnlyWithoutAHeldActionKey) {
  World w;
  MatchState s;
  MidRound(s, w, 200);
  s.HeldKeys[0] = kHeldAction;
  w.keys.Hold(Key::Esc);
  w.keys.Hold(Key::Z);
  EXPECT_FALSE(Frame(s, w));
  EXPECT_FALSE(Frame(s, w));
  EXPECT_EQ(w.keys.Queries(Key::Esc), 2);
  w.keys.Release(Key::Z);
  EXPECT_FALSE(Frame(s, w));  // this frame's refresh clears the action bit
  EXPECT_TRUE(Frame(s, w));
  EXPECT_EQ(w.keys.Queries(Key::Esc), 4);
}

TEST(Keys, EdgeMovesAndTheHeldKeyRefresh) {
  World w;
  MatchState s;
  MidRound(s, w, 300);
  // At the top left corner left and up do nothing.
  w.keys.Hold(Key::Left);
  w.keys.Hold(Key::Up);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 0);
  w.keys.ReleaseAll();
  Frame(s, w);

  // Holding right moves once; the held bit stops repeats until all cursor keys are up.
  w.keys.Hold(Key::Right);
  for (int i = 0; i < 6; ++i) Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 1);
  EXPECT_EQ(s.HeldKeys[0], kHeldRight);
  w.keys.Release(Key::Right);
  Frame(s, w);
  EXPECT_EQ(s.HeldKeys[0], 0);
  EXPECT_EQ(s.LastAction[0], 0);
  w.keys.Hold(Key::Right);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 2);
  // At the right edge, right again does nothing.
  w.keys.Release(Key::Right);
  Frame(s, w);
  w.keys.Hold(Key::Right);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 2);
  w.keys.ReleaseAll();
  Frame(s, w);

  // Down twice to the bottom, then down does nothing; holding down and pressing left moves left.
  for (int i = 0; i < 3; ++i) {
    w.keys.Hold(Key::Down);
    Frame(s, w);
    w.keys.Release(Key::Down);
    Frame(s, w);
  }
  EXPECT_EQ(s.CursorCell[0], 8);
  w.keys.Hold(Key::Down);
  Frame(s, w);
  w.keys.Hold(Key::Left);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 7);
}

TEST(Keys, ANewActionOnTheFrameAfterAnAcceptedOneIsSwallowed) {
  World w;
  MatchState s;
  MidRound(s, w, 300);
  s.CursorCell[0] = 4;
  w.keys.Hold(Key::Right);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 5);
  w.keys.Hold(Key::Down);
  Frame(s, w);
  EXPECT_EQ(s.LastAction[0], kActionDown);
  Frame(s, w);
  Frame(s, w);
  EXPECT_EQ(s.CursorCell[0], 5);  // recorded, never carried out while it stays held
}

// With nothing held and KeyDelay still odd (counting down from the title's confirm), a
// stroke is recorded but not carried out. Once every key is up it is forgotten, so the
// same key works again on its next stroke.
TEST(Keys, AStrokeRecordedButNotCarriedOutIsForgottenOnceEveryKeyIsUp) {
  const struct {
    Key key;
    const char* board;  // after the second stroke
    int cursor;
  } cases[] = {{Key::Down, ".........", 3}, {Key::Z, "o........", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    World w;
    MatchState s;
    MidRound(s, w, 110);  // inside the window: a carried-out Z sets a piece
    s.KeyDelay[0] = 2;    // 1 in this frame's input step
    w.keys.Hold(c.key);
    Frame(s, w);
    ASSERT_NE(s.LastAction[0], 0);
    ASSERT_EQ(s.HeldKeys[0], 0) << "not carried out";
    w.keys.Release(c.key);
    Frame(s, w);
    EXPECT_EQ(s.LastAction[0], 0);
    w.keys.Hold(c.key);
    Frame(s, w);
    EXPECT_EQ(Picture(s), c.board);
    EXPECT_EQ(s.CursorCell[0], c.cursor);
  }
}

TEST(Keys, MoveSoundThreeFramesAfterAMoveOnceForCloseMoves) {
  World w;
  MatchState s;
  MidRound(s, w, 300);
  std::vector<int> moveFrames;
  for (int f = 1; f <= 10; ++f) {
    w.keys.ReleaseAll();
    if (f == 1) w.keys.Hold(Key::Right);
    if (f == 3) w.keys.Hold(Key::Down);
    w.sound.Clear();
    Frame(s, w);
    if (w.sound.Count(Alias::Move) > 0) moveFrames.push_back(f);
  }
  EXPECT_EQ(s.CursorCell[0], 4);
  EXPECT_EQ(moveFrames, std::vector<int>{4});
}

TEST(Press, SameFrameOnOneCellPlayerZeroSetsAndPlayerOneIsBlocked) {
  World w;
  MatchState s;
  MidRound(s, w, 100);
  s.IsComputer[1] = 0;  // two people, so both press on this frame, each with their own key
  s.CursorCell[0] = s.CursorCell[1] = 4;
  w.keys.Hold(Key::BlueAction);
  w.keys.Hold(Key::RedAction);
  Frame(s, w);
  EXPECT_EQ(Picture(s), "....o....");
  EXPECT_EQ(w.sound.played, (std::vector<Alias>{Alias::SetO, Alias::Block}));
  EXPECT_EQ(s.PressState[0], PressKind::Done);
  EXPECT_EQ(s.PressState[1], PressKind::None);
  EXPECT_EQ(s.Cell(4).BlockFlash, 18);
}

struct LengthCase {
  int level;
  bool extra;
  int shortest, longest;
};

class RoundLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(RoundLengthTest, CountdownSpansItsWholeRange) {
  const LengthCase& c = GetParam();
  World w;
  MatchState s;
  MidRound(s, w, 100, c.level);
  s.ExtraGame = c.extra ? 1 : 0;
  int lo = 10000, hi = -1;
  for (int i = 0; i < 4000; ++i) {
    RoundStart(s, w.io);
    lo = std::min<int>(lo, s.Countdown);
    hi = std::max<int>(hi, s.Countdown);
    EXPECT_EQ(s.ReadyClock, 0);
    EXPECT_LT(s.TargetCell[0], 8);
  }
  EXPECT_EQ(lo, c.shortest);
  EXPECT_EQ(hi, c.longest);
  EXPECT_EQ(s.RoundNumber, 255);  // saturates instead of wrapping
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RoundLengthTest,
    ::testing::Values(LengthCase{0, false, 240, 359}, LengthCase{1, false, 195, 374},
                      LengthCase{2, false, 150, 389}, LengthCase{0, true, 60, 119},
                      LengthCase{2, true, 60, 119}),
    [](const auto& test) { return LevelName(test.param.level, test.param.extra); });

TEST(RoundStart, DemonstrationRoundsFollowTheDelayTable) {
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  EXPECT_EQ(s.Countdown, 1510);
  const int delays[] = {460, 480, 90, 580, 620, 570, 810, 530, 620, 620, 620};
  for (int d : delays) {
    RoundStart(s, w.io);
    EXPECT_EQ(s.Countdown, d + 120) << "round " << int(s.RoundNumber);
  }
  s.RoundNumber = 254;
  RoundStart(s, w.io);
  RoundStart(s, w.io);
  EXPECT_EQ(s.RoundNumber, 255);
  EXPECT_EQ(s.Countdown, 620 + 120);
}

TEST(RoundStart, ResetsPressesAndPlansForTheComputerOnly) {
  World w;
  MatchState s;
  MidRound(s, w, 1);
  s.PressState[0] = PressKind::FalseStart;
  s.PressState[1] = PressKind::Done;
  Lay(s, "XX.......");
  s.Cell(0).Fresh = 1;
  RoundStart(s, w.io);
  EXPECT_EQ(s.PressState[0], PressKind::None);
  EXPECT_EQ(s.PressState[1], PressKind::None);
  EXPECT_EQ(s.Cell(0).Fresh, 0);
  EXPECT_EQ(s.TargetCell[1], 2);  // planned: completing its row
  EXPECT_EQ(w.sound.played, std::vector<Alias>{Alias::Ready});
}

// The extra game may start a round right at the mark, with no "Ready..." frame. Its
// window then opens on the round start's own frame: "SET!!" sounds and the reaction time
// starts from 0, as in every other round.
TEST(RoundStart, ExtraRoundStartingAtTheMarkOpensItsWindowAtOnce) {
  World w;
  MatchState s;
  bool found = false;
  for (int seed = 0; seed < 5000 && !found; ++seed) {
    MidRound(s, w, 1, 1);
    s.ExtraGame = 1;
    s.ReactionFrames[0] = s.ReactionFrames[1] = 21;
    s.Random.Seed(seed);
    w.keys.ReleaseAll();
    w.keys.Hold(Key::Z);
    Frame(s, w);
    found = s.Countdown == s.SetMark();
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(w.sound.played, (std::vector<Alias>{Alias::Ready, Alias::Crs, Alias::SetO}));
  EXPECT_EQ(s.ReactionFrames[0], 0);
  EXPECT_EQ(s.ReactionFrames[1], 0);
  EXPECT_EQ(s.PressState[0], PressKind::Done);
  Frame(s, w);
  EXPECT_EQ(s.ReactionFrames[1], 1);
}

}  // namespace
}  // namespace marule::test
