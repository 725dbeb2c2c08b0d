// Target selection: the planning weights, the scan with its tie-break, and the
// demonstration's script.
#include <gtest/gtest.h>

#include "fakes.h"

namespace marule::test {
namespace {

// A game state for planning: the board laid out, the opponent's piece count as given.
struct Planning {
  World w;
  MatchState s;
  // The board, level, start time and cursors are written after ResetMatch, so they are the values
  // a test begins with. Tests that need another piece count, cursor or old target change it after
  // construction.
  Planning(const char* board, int level, bool laterWin, int player = 1) {
    SetGame(s, level);
    FillDemoTables(s);
    ResetMatch(s);
    s.MatchChoice[player] = static_cast<uint8_t>(level);
    // The tie-break depends on the player as well as the start time, so the start time is chosen
    // for the player who will plan.
    s.MatchStartTime = StartWithTies(laterWin, player);
    Lay(s, board);
    // Cursors start in opposite corners. A case about a threatened gap under the opponent's cursor
    // has to move that cursor itself.
    s.CursorCell[0] = 0;
    s.CursorCell[1] = 8;
  }
};

// One line is weighed alone. The opponent's piece count is given apart from the line, so a case
// can show two opponent pieces and still claim three on the board.
struct WeightCase {
  const char* name;
  const char* line;  // cells 0, 1, 2 as seen by player 1 (own X, opponent O)
  int oppPieces;     // the opponent's PiecesOnBoard
  int level;
  int oppCursor;  // the opponent's cursor cell
  int add[3];     // what the line adds to cells 0, 1, 2
};

// Taking an opponent's piece earns weight only when the opponent has at least three: "OO." on
// normal gives 25, 25, 50 with three pieces but 0, 0, 50 with two. The level changes the weight of
// the opponent's pieces, as in 40, 45, 50 for a full line, and not that of the gaps. The
// opponent's cursor on a threatened gap adds 15 (50 to 65), while on the player's own winning gap
// it costs 5 (100 to 95).
const WeightCase kWeightCases[] = {
    {"Row1ThreeOppHard", "OOO", 3, 2, 8, {50, 50, 50}},
    {"Row1ThreeOppNormal", "OOO", 3, 1, 8, {45, 45, 45}},
    {"Row1ThreeOppEasy", "OOO", 3, 0, 8, {40, 40, 40}},
    {"Row1CountsAFreshPiece", "oOO", 3, 1, 8, {45, 45, 45}},
    {"Row2TwoOppAndGap", "OO.", 3, 1, 8, {25, 25, 50}},
    {"Row2OppCursorOnTheGap", "OO.", 3, 2, 2, {30, 30, 65}},
    {"Row2TwoOppPiecesOnlyNotRemovable", "OO.", 2, 1, 8, {0, 0, 50}},
    {"Row2TwoOppPiecesOnlyCursorOnGap", "O.O", 2, 0, 1, {0, 65, 0}},
    {"Row3TwoOppOneOwnHard", "OOX", 3, 2, 8, {25, 25, 0}},
    {"Row3TwoOppOneOwnEasy", "XOO", 3, 0, 8, {0, 15, 15}},
    {"Row4TwoOppOneUnusable", "O#O", 3, 1, 8, {20, 0, 20}},
    {"Row5OneOppTwoOwnNormal", "OXX", 3, 1, 8, {13, 0, 0}},
    {"Row5OneOppTwoOwnEasy", "XOX", 3, 0, 8, {0, 11, 0}},
    {"Row5OneOppTwoOwnHard", "XXO", 3, 2, 8, {0, 0, 15}},
    {"Row6TwoOwnAndGap", "XX.", 3, 1, 8, {0, 0, 100}},
    {"Row6OppCursorOnTheGap", ".XX", 0, 1, 0, {95, 0, 0}},
    {"Row7OneOwnTwoEmpty", "X..", 0, 1, 1, {0, 10, 10}},
    {"Row8OneOppTwoEmptyEasy", "O..", 3, 0, 8, {0, 5, 5}},
    {"Row8OneOppTwoEmptyNormal", ".O.", 3, 1, 8, {5, 1, 5}},
    {"Row8OneOppTwoEmptyHard", "..O", 3, 2, 8, {5, 5, 2}},
    {"Row8NotRemovable", "..O", 1, 2, 8, {5, 5, 0}},
    {"Row9OwnEmptyUnusable", "X.#", 0, 1, 8, {0, 10, 0}},
    {"Row10OppEmptyUnusableNormal", "O.#", 3, 1, 8, {4, 5, 0}},
    {"Row10OppEmptyUnusableEasy", "#.O", 3, 0, 8, {0, 5, 3}},
    {"ThreeOwnAddsNothing", "XXX", 3, 1, 8, {0, 0, 0}},
    {"EmptyLineAddsNothing", "...", 3, 1, 8, {0, 0, 0}},
    {"OneOfEachAndEmptyAddsNothing", "OX.", 3, 1, 8, {0, 0, 0}},
    {"OneOfEachAndUnusableAddsNothing", "O#X", 3, 1, 8, {0, 0, 0}},
};

class PlanningWeightTest : public ::testing::TestWithParam<WeightCase> {};

TEST_P(PlanningWeightTest, AddsByMatchingRow) {
  const WeightCase& c = GetParam();
  Planning pl((std::string(c.line) + "......").c_str(), c.level, false);
  MatchState& s = pl.s;
  s.PiecesOnBoard[0] = static_cast<uint8_t>(c.oppPieces);
  s.CursorCell[0] = static_cast<uint8_t>(c.oppCursor);
  for (int n = 0; n < kCells; ++n) s.Cell(n).Weight = 7;

  AddPlanningWeights(s, 0, 1, 2, 1);

  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Cell(i).Weight, 7 + c.add[i]) << "cell " << i;
  for (int n = 3; n < kCells; ++n) EXPECT_EQ(s.Cell(n).Weight, 7);
  EXPECT_EQ(s.Score[0] + s.Score[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, PlanningWeightTest, ::testing::ValuesIn(kWeightCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PlanningWeights, PlayerZeroSeesTheSameRowsWithTheOwnersSwapped) {
  Planning pl("XX.OO....", 1, false, 0);
  pl.s.CursorCell[1] = 2;
  for (int n = 0; n < kCells; ++n) pl.s.Cell(n).Weight = 0;
  AddPlanningWeights(pl.s, 0, 1, 2, 0);  // the opponent threatens, its cursor on the gap
  AddPlanningWeights(pl.s, 3, 4, 5, 0);  // two own and a gap
  EXPECT_EQ(pl.s.Cell(2).Weight, 65);
  EXPECT_EQ(pl.s.Cell(5).Weight, 100);
  EXPECT_EQ(pl.s.Cell(0).Weight, 0);  // X has two pieces: not removable
}

TEST(PlanTarget, EmptyBoardGivesTheBaseWeightsAndACorner) {
  for (bool laterWin : {false, true}) {
    Planning pl(".........", 1, laterWin);
    // Cell 5 is an edge and cannot win here, so a target left unwritten would show.
    pl.s.TargetCell[1] = 5;
    PlanTarget(pl.s, pl.w.io, 1);
    // An empty corner starts at 6, the centre at 4 and an edge at 1; with no pieces, the lines add
    // nothing to these.
    const int base[kCells] = {6, 1, 6, 1, 4, 1, 6, 1, 6};
    for (int n = 0; n < kCells; ++n) EXPECT_EQ(pl.s.Cell(n).Weight, base[n]);
    // All four corners tie at 6. The scan runs upwards, so it ends on cell 0 when the first of the
    // equals is kept and on cell 8 when later ones replace it.
    EXPECT_EQ(pl.s.TargetCell[1], laterWin ? 8 : 0);
  }
}

TEST(PlanTarget, CompletingAnOwnLineWinsOverBlocking) {
  Planning pl("XX.OO....", 2, false);
  pl.s.CursorCell[0] = 5;
  PlanTarget(pl.s, pl.w.io, 1);
  EXPECT_EQ(pl.s.Cell(2).Weight, 6 + 100 + 5);  // base, own row, the diagonal through an O
  EXPECT_EQ(pl.s.Cell(5).Weight, 1 + 65);       // base, the threatened gap under the cursor
  EXPECT_EQ(pl.s.TargetCell[1], 2);
}

TEST(PlanTarget, ThreatenedGapUnderTheOpponentsCursor) {
  Planning pl("OO.......", 1, false);
  pl.s.CursorCell[0] = 2;
  PlanTarget(pl.s, pl.w.io, 1);
  // This is a lower bound, leaving room for what the column and diagonal through cell 2 may add.
  EXPECT_GE(pl.s.Cell(2).Weight, 6 + 65);
  EXPECT_EQ(pl.s.TargetCell[1], 2);
}

TEST(PlanTarget, AFreshPieceIsNeverTheTarget) {
  // Cells 0 and 2 weigh the most, 71 each; cell 0 holds a fresh piece and is skipped.
  Planning pl("oOO.....O", 1, false);
  PlanTarget(pl.s, pl.w.io, 1);
  // An occupied cell has no base weight, so the 71 comes from lines alone: 45 for the full row, 25
  // for the diagonal 0, 4, 8 with its gap, and 1 for the column.
  EXPECT_EQ(pl.s.Cell(0).Weight, 71);
  EXPECT_EQ(pl.s.Cell(2).Weight, 71);
  // Base 4, plus 50 as the gap between cells 0 and 8, plus 5 each from the middle column and the
  // other diagonal.
  EXPECT_EQ(pl.s.Cell(4).Weight, 64);
  // Ties go to the earlier cell in this setup, so cell 0 would be chosen if fresh pieces were not
  // skipped.
  EXPECT_EQ(pl.s.TargetCell[1], 2);
}

TEST(PlanTarget, NoEligibleCellKeepsTheOldTarget) {
  // Own pieces, unusable cells and a fresh opponent piece: nothing is eligible, even when
  // later ties win at weight 0.
  for (bool laterWin : {false, true}) {
    Planning pl("XX#XoX#XX", 1, laterWin);
    // Cell 7 holds an own piece, which the scan cannot choose, so finding 7 afterwards means the
    // target was not written.
    pl.s.TargetCell[1] = 7;
    PlanTarget(pl.s, pl.w.io, 1);
    EXPECT_EQ(pl.s.TargetCell[1], 7);
  }
}

TEST(PlanTarget, AnUnremovablePieceAtWeightZeroNeedsLaterTies) {
  // The only eligible cell is an opponent's piece that cannot be removed (one piece): it
  // weighs 0 and becomes the target only when later ties win.
  for (bool laterWin : {false, true}) {
    Planning pl("OXX#XX#XX", 1, laterWin);
    pl.s.TargetCell[1] = 7;
    PlanTarget(pl.s, pl.w.io, 1);
    EXPECT_EQ(pl.s.Cell(0).Weight, 0);
    // The scan behaves as if its best weight began at 0: a cell weighing 0 merely ties with it,
    // and replaces the old target only when later ties win.
    EXPECT_EQ(pl.s.TargetCell[1], laterWin ? 0 : 7);
  }
}

TEST(PlanTarget, TieBreakIsFixedPerMatchRoundAndPlayer) {
  // Over many match starts, the decision follows the seed alone: whatever the time of day
  // and however often it is asked.
  int laterWins = 0;
  // 400 start times for two players make 800 seeds; the bounds at the end allow 141 to 259 later
  // wins around the expected 200.
  for (int32_t start = 0; start < 400; ++start) {
    for (int player = 0; player < kPlayers; ++player) {
      Planning pl(".........", 1, false, player);
      // This replaces the start time picked by the constructor, so its laterWin argument has no
      // bearing here.
      pl.s.MatchStartTime = start * 977;
      pl.s.RoundNumber = static_cast<uint8_t>(start % 13);
      const bool expected = LaterTiesWin(pl.s.MatchStartTime, pl.s.RoundNumber, player);
      laterWins += expected;
      for (int again = 0; again < 2; ++again) {
        // The second call comes at another time of day and after the first has reseeded the
        // generator; neither may change the decision.
        pl.w.clock.now = static_cast<uint32_t>(again * 12345 + start);
        PlanTarget(pl.s, pl.w.io, player);
        EXPECT_EQ(pl.s.TargetCell[player], expected ? 8 : 0);
      }
    }
  }
  // About one seed in four.
  EXPECT_GT(laterWins, 800 / 4 - 60);
  EXPECT_LT(laterWins, 800 / 4 + 60);
}

TEST(PlanTarget, SeedWrapsAroundForALargeClock) {
  Planning pl(".........", 1, false);
  // The start time sits at the very top of its range and the round lies far beyond those in the
  // loop above; the planner must still agree with LaterTiesWin.
  pl.s.MatchStartTime = INT32_MAX;
  pl.s.RoundNumber = 200;
  PlanTarget(pl.s, pl.w.io, 1);
  EXPECT_EQ(pl.s.TargetCell[1], LaterTiesWin(INT32_MAX, 200, 1) ? 8 : 0);
}

TEST(PlanTarget, ReseedsFromTheTimeOfDayAfterwards) {
  Planning pl(".........", 1, false);
  pl.w.clock.now = 424242;
  PlanTarget(pl.s, pl.w.io, 1);
  Rng expected;
  expected.SeedFromTimeOfDay(424242);
  // Equal next numbers mean the generator was left freshly seeded, with no draw after the reseed.
  EXPECT_EQ(pl.s.Random.Next(), expected.Next());
  EXPECT_EQ(pl.w.clock.readings, 1);
}

// The demonstration's script.
struct ScriptCase {
  int player;
  int clock;
  int round;
  int target;
};

// The clocks sit on both sides of each change: player 0 goes to 1 up to 850 and to 4 from 851.
// Outside the fixed stretches the round decides: clock 1031 in round 5 gives 5, the entry for
// player 0 and round 5 in DigitScriptByRound. Some entries hold for one tick, such as 9 at clock
// 4240, and 9 is no board cell, as those end at 8.
const ScriptCase kScriptCases[] = {
    // Player 0 (blue).
    {0, 789, 3, 2},
    {0, 790, 2, 1},
    {0, 850, 0, 1},
    {0, 851, 0, 4},
    {0, 910, 0, 4},
    {0, 911, 0, 3},
    {0, 970, 0, 3},
    {0, 971, 0, 0},
    {0, 1030, 5, 0},
    {0, 1031, 5, 5},
    {0, 2799, 4, 4},
    {0, 2800, 0, 2},
    {0, 3400, 0, 2},
    {0, 3401, 0, 4},
    {0, 4070, 0, 4},
    {0, 4071, 0, 2},
    {0, 4239, 0, 2},
    {0, 4240, 0, 9},
    {0, 4241, 0, 2},
    {0, 4250, 0, 2},
    {0, 4251, 4, 4},
    {0, 4799, 7, 6},
    {0, 4800, 0, 7},
    {0, 5660, 0, 7},
    {0, 5661, 8, 3},
    // Player 1 (red).
    {1, 2799, 0, 8},
    {1, 2800, 0, 6},
    {1, 3400, 0, 6},
    {1, 3401, 0, 4},
    {1, 4080, 0, 4},
    {1, 4081, 1, 7},
    {1, 4999, 1, 7},
    {1, 5000, 0, 6},
    {1, 5851, 0, 6},
    {1, 5852, 0, 9},
    {1, 5853, 0, 6},
    {1, 5863, 0, 6},
    {1, 5864, 4, 4},
    {1, 6209, 5, 2},
    {1, 6210, 0, 3},
    {1, 6507, 0, 3},
    {1, 6508, 0, 9},
    {1, 6509, 0, 3},
    {1, 6520, 0, 3},
    {1, 6521, 9, 5},
};

class DemonstrationScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DemonstrationScriptTest, GivesTheScriptedTarget) {
  const ScriptCase& c = GetParam();
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  s.MatchClock = c.clock;
  s.RoundNumber = static_cast<uint8_t>(c.round);
  s.TargetCell[c.player] = 0;
  // A copy is kept because drawing from the match's own generator would itself change the state
  // being compared.
  const Rng before = s.Random;
  const int readings = w.clock.readings;

  PlanTarget(s, w.io, c.player);

  EXPECT_EQ(s.TargetCell[c.player], c.target);
  // No random draw and no reseed.
  Rng after = s.Random, untouched = before;
  EXPECT_EQ(after.Next(), untouched.Next());
  EXPECT_EQ(w.clock.readings, readings);
}

INSTANTIATE_TEST_SUITE_P(Clocks, DemonstrationScriptTest, ::testing::ValuesIn(kScriptCases),
                         [](const auto& test) {
                           // The round is not part of the name, so two cases with the same player
                           // and clock would clash even if their rounds differ.
                           return "Player" + std::to_string(test.param.player) + "Clock" +
                                  std::to_string(test.param.clock);
                         });

TEST(DemonstrationScript, DigitScriptByRound) {
  // Indexed by player, then round. From round 9 on, the last digit repeats for each player.
  const int expected[2][13] = {{0, 1, 1, 2, 4, 5, 7, 6, 3, 2, 2, 2, 2},
                               {8, 7, 7, 6, 4, 2, 4, 5, 4, 5, 5, 5, 5}};
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  // Clock 100 comes before the first fixed stretch of either player, so the round alone picks the
  // target.
  s.MatchClock = 100;
  for (int player = 0; player < kPlayers; ++player) {
    for (int round = 0; round < 13; ++round) {
      s.RoundNumber = static_cast<uint8_t>(round);
      PlanTarget(s, w.io, player);
      EXPECT_EQ(s.TargetCell[player], expected[player][round]) << "round " << round;
    }
  }
  // The largest value a round can hold must still give the last digit and not read past the
  // script.
  s.RoundNumber = 255;
  PlanTarget(s, w.io, 1);
  EXPECT_EQ(s.TargetCell[1], 5);
}

TEST(DemonstrationScript, RedSidePlaysHardFrom5852To6210) {
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  // The level changes as a side effect of planning for player 1, so each step sets the clock and
  // then plans; moving the clock alone changes nothing. The checks sit on the last tick before
  // each switch and on the switch itself.
  s.MatchClock = 5851;
  PlanTarget(s, w.io, 1);
  EXPECT_EQ(s.MatchChoice[1], 1);
  s.MatchClock = 5852;
  PlanTarget(s, w.io, 0);
  EXPECT_EQ(s.MatchChoice[1], 1);  // only the red side's script changes the level
  PlanTarget(s, w.io, 1);
  EXPECT_EQ(s.MatchChoice[1], 2);
  s.MatchClock = 6209;
  PlanTarget(s, w.io, 1);
  EXPECT_EQ(s.MatchChoice[1], 2);
  s.MatchClock = 6210;
  PlanTarget(s, w.io, 1);
  EXPECT_EQ(s.MatchChoice[1], 1);
}

TEST(DemonstrationScript, WritesTheBaseWeights) {
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  Lay(s, "OX.......");
  // 99 is no base weight, so a cell that was not rewritten would stand out.
  for (int n = 0; n < kCells; ++n) s.Cell(n).Weight = 99;
  PlanTarget(s, w.io, 0);
  // Occupied cells get 0 and the lines are not weighed: otherwise cell 3 would reach 11, its base
  // 1 plus 10 for the column where player 0 has one piece and two empty cells.
  const int expected[kCells] = {0, 0, 6, 1, 4, 1, 6, 1, 6};
  for (int n = 0; n < kCells; ++n) EXPECT_EQ(s.Cell(n).Weight, expected[n]);
}

}  // namespace
}  // namespace marule::test
