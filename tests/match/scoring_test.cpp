// Line scoring: the lines a new piece completes, and the lines left standing.
#include <gtest/gtest.h>

#include "fakes.h"
#include "match/arith.h"

namespace marule::test {
namespace {

// Each row describes one call of CheckBingo: board, cell and lag go in, while points, marked and
// sounds are what the test compares afterwards. Cells run from 0 to 8, row by row from the top
// left, and '#' in a board is an unusable cell.
struct BingoCase {
  const char* name;
  const char* board;  // the piece just set is already on it (lower case: fresh)
  int cell;
  int lag;             // how far ShownScore trails Score before the call
  int points;          // what the call adds
  const char* marked;  // '1' for each cell that shows the line effect afterwards
  int sounds;          // bingo sounds of the call
};

// A completed line pays 1000, and just the lines through the given cell count: the centre lies on
// a row, a column and both diagonals, so the first case pays 4 x 1000 = 4000. The sound hangs on
// the gap between Score and ShownScore: a lag of 1000 sounds without any line, 990 stays silent,
// and four lines at once still sound once. The last two cases lag by 5000 and stay silent, because
// a cell without a piece ends the call before that check.
const BingoCase kBingoCases[] = {
    {"CentreCompletesFourLines", "OOOOoOOOO", 4, 0, 4000, "111111111", 1},
    {"CornerCompletesRowAndDiagonal", "oOO.O...O", 0, 0, 2000, "111010001", 1},
    {"CornerCompletesNothing", "o........", 0, 0, 0, "000000000", 0},
    {"EdgeCompletesRowAndColumn", "OoO.O..O.", 1, 0, 2000, "111010010", 1},
    {"EdgeCompletesItsColumnOnly", "O..oX.O..", 3, 0, 1000, "100100100", 1},
    {"OtherDiagonalFromItsCorner", "..O.O.o..", 6, 0, 1000, "001010100", 1},
    {"LinesNotThroughTheCellAreIgnored", "OOO...o..", 6, 0, 0, "000000000", 0},
    {"MixedLineIsNoLine", "OXo......", 2, 0, 0, "000000000", 0},
    {"UnusableCellBreaksTheLine", "O#o......", 2, 0, 0, "000000000", 0},
    {"NoLineButShownScoreLags1000", "....o....", 4, 1000, 0, "000000000", 1},
    {"NoLineAndShownScoreLags990", "....o....", 4, 990, 0, "000000000", 0},
    {"EmptyCellChangesNothing", "OO.......", 2, 5000, 0, "000000000", 0},
    {"UnusableCellChangesNothing", "OO#......", 2, 5000, 0, "000000000", 0},
};

class CheckBingoTest : public ::testing::TestWithParam<BingoCase> {};

TEST_P(CheckBingoTest, ScoresMarksAndSounds) {
  const BingoCase& c = GetParam();
  MatchState s;
  RecordingSound sound;
  Lay(s, c.board);
  // Starting above zero tells adding from overwriting, and 5100 keeps ShownScore positive even at
  // the largest lag in the table: 5100 - 5000 = 100.
  s.Score[0] = 5100;
  s.ShownScore[0] = 5100 - c.lag;

  CheckBingo(s, sound, c.cell);

  EXPECT_EQ(s.Score[0], 5100 + c.points);
  // The call raises Score and leaves ShownScore behind, so the gap it sounds for is still there
  // when it returns.
  EXPECT_EQ(s.ShownScore[0], 5100 - c.lag);
  EXPECT_EQ(sound.Count(Alias::BingoO), c.sounds);
  // Comparing the total as well rules out any sound other than BingoO.
  EXPECT_EQ(static_cast<int>(sound.played.size()), c.sounds);
  for (int n = 0; n < kCells; ++n) {
    const BoardCell& cell = s.Cell(n);
    if (c.marked[n] == '1') {
      EXPECT_EQ(cell.EffectKind, kEffectLine) << "cell " << n;
      EXPECT_EQ(cell.EffectFrame, 1) << "cell " << n;
      EXPECT_EQ(cell.EffectLength, 30) << "cell " << n;
      EXPECT_EQ(cell.EffectPlayer, 0) << "cell " << n;
    } else {
      // Frame 0 with length 1 is the resting state, so a cell off the completed lines must not
      // have been started.
      EXPECT_EQ(cell.EffectFrame, 0) << "cell " << n;
      EXPECT_EQ(cell.EffectLength, 1) << "cell " << n;
    }
  }
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Boards, CheckBingoTest, ::testing::ValuesIn(kBingoCases),
                         [](const auto& test) { return std::string(test.param.name); });

// CheckBingo takes no player: the piece on the given cell decides whose score, sound and effect
// are used. Here the fresh X on cell 8 closes the diagonal 0, 4, 8.
TEST(CheckBingo, PlayerOneScoresAndSoundsAsX) {
  MatchState s;
  RecordingSound sound;
  Lay(s, "X...X...x");
  s.Score[1] = s.ShownScore[1] = 300;
  CheckBingo(s, sound, 8);
  EXPECT_EQ(s.Score[1], 1300);
  EXPECT_EQ(s.Score[0], 0);
  EXPECT_EQ(sound.played, std::vector<Alias>{Alias::BingoX});
  EXPECT_EQ(s.Cell(0).EffectPlayer, 1);
  EXPECT_EQ(s.Cell(4).EffectKind, kEffectLine);
}

// A completed line takes over a cell whatever effect runs there: kind, frame and player are all
// replaced. EvaluateLine does the opposite and leaves a running effect alone.
TEST(CheckBingo, RestartsARunningEffectOnTheLine) {
  MatchState s;
  RecordingSound sound;
  Lay(s, "OOo......");
  s.Cell(0).EffectKind = kEffectVanish;
  s.Cell(0).EffectFrame = 17;
  s.Cell(0).EffectLength = 30;
  s.Cell(0).EffectPlayer = 1;
  CheckBingo(s, sound, 2);
  EXPECT_EQ(s.Cell(0).EffectKind, kEffectLine);
  EXPECT_EQ(s.Cell(0).EffectFrame, 1);
  EXPECT_EQ(s.Cell(0).EffectPlayer, 0);
}

// Standing lines, as the window close checks them: all eight lines for one player.
void CheckStandingLines(MatchState& s, SoundSink& sound, int player) {
  for (const auto& l : kLines) PayStandingLine(s, sound, l[0], l[1], l[2], player);
}

struct StandingCase {
  const char* name;
  const char* board;
  int player;
  int points;
  const char* marked;  // cells whose standing-line mark started
};

// Each standing line pays 200 by itself, so a full board of X gives 8 x 200 = 1600 and a shared
// corner counts for both its lines. One fresh piece is enough to keep a line from paying.
const StandingCase kStandingCases[] = {
    {"OneStandingRow", "OOO......", 0, 200, "111000000"},
    {"FreshPieceEarnsNothing", "OoO......", 0, 0, "000000000"},
    {"OpponentsLineEarnsNothing", "XXX......", 0, 0, "000000000"},
    {"TwoLinesShareACorner", "OOOO..O..", 0, 400, "111100100"},
    {"CentreOnFourLines", "XXXXXXXXX", 1, 1600, "111111111"},
    {"DiagonalOfPlayerOne", "X.O.X.O.X", 1, 200, "100010001"},
    {"UnusableCellBreaksTheLine", "OO#......", 0, 0, "000000000"},
};

class StandingLineTest : public ::testing::TestWithParam<StandingCase> {};

TEST_P(StandingLineTest, PaysAndMarks) {
  const StandingCase& c = GetParam();
  MatchState s;
  RecordingSound sound;
  Lay(s, c.board);
  for (int n = 0; n < kCells; ++n)
    s.Cell(n).EffectPlayer = static_cast<uint8_t>(1 - c.player);  // to see it kept

  CheckStandingLines(s, sound, c.player);

  EXPECT_EQ(s.Score[c.player], c.points);
  EXPECT_EQ(s.Score[1 - c.player], 0);
  // Every paid line plays its own sound, unlike CheckBingo with its single sound per call: 1600
  // points mean eight.
  EXPECT_EQ(sound.Count(Alias::Sus), c.points / 200);
  EXPECT_EQ(static_cast<int>(sound.played.size()), c.points / 200);
  for (int n = 0; n < kCells; ++n) {
    const BoardCell& cell = s.Cell(n);
    const bool marked = c.marked[n] == '1';
    EXPECT_EQ(cell.EffectFrame, marked ? 1 : 0) << "cell " << n;
    EXPECT_EQ(cell.EffectLength, marked ? 30 : 1) << "cell " << n;
    // The kind reads kEffectSet on marked and unmarked cells alike; the mark shows in frame and
    // length alone.
    EXPECT_EQ(cell.EffectKind, kEffectSet) << "cell " << n;
    EXPECT_EQ(cell.EffectPlayer, 1 - c.player) << "cell " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, StandingLineTest, ::testing::ValuesIn(kStandingCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(EvaluateLine, ARunningEffectIsKeptAndTheBonusPaid) {
  MatchState s;
  RecordingSound sound;
  Lay(s, "OOO......");
  s.Cell(1).EffectKind = kEffectLine;
  s.Cell(1).EffectFrame = 12;
  s.Cell(1).EffectLength = 30;
  PayStandingLine(s, sound, 0, 1, 2, 0);
  EXPECT_EQ(s.Score[0], 200);
  EXPECT_EQ(s.Cell(1).EffectKind, kEffectLine);
  EXPECT_EQ(s.Cell(1).EffectFrame, 12);
  EXPECT_EQ(s.Cell(0).EffectFrame, 1);
  EXPECT_EQ(s.Cell(2).EffectFrame, 1);
}

TEST(EvaluateLine, TheSharedCellIsMarkedOnceAndKeepsItsFirstMark) {
  // The first line marks cell 0; by the time the column is paid its effect runs, so the
  // second line leaves it alone even after the frame has moved on.
  MatchState s;
  RecordingSound sound;
  Lay(s, "OOOO..O..");
  PayStandingLine(s, sound, 0, 1, 2, 0);
  s.Cell(0).EffectFrame = 5;
  PayStandingLine(s, sound, 0, 3, 6, 0);
  EXPECT_EQ(s.Score[0], 400);
  EXPECT_EQ(s.Cell(0).EffectFrame, 5);
  EXPECT_EQ(s.Cell(3).EffectFrame, 1);
}

TEST(EvaluateLine, LineEarnsInTheRoundAfterItWasCompleted) {
  World w;
  MatchState s;
  MidRound(s, w, 80);
  Lay(s, "OOo......");
  // The window close checks lines before it turns fresh pieces into standing ones. In the reverse
  // order the line would already pay in the round that completed it.
  WindowClose(s, w.io);
  EXPECT_EQ(s.Score[0], 0);
  EXPECT_EQ(w.sound.Count(Alias::Sus), 0);
  EXPECT_EQ(Picture(s), "OOO......");
  WindowClose(s, w.io);
  EXPECT_EQ(s.Score[0], 200);
  EXPECT_EQ(w.sound.Count(Alias::Sus), 1);
}

}  // namespace
}  // namespace marule::test
