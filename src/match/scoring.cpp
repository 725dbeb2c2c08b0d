// Line scoring: the lines a new piece completes, the lines left standing, and the
// planning weights the target selection reads from the same line counts.
#include "match/engine.h"

namespace marule {
namespace {

// A cell of a completed line: the line effect restarts from its first frame.
void MarkLineCell(BoardCell& c) {
  c.StartEffect(kEffectLine, kLineEffectFrames, c.Owner - 1);
}

bool SameOwner(const MatchState& s, int a, int b, int c) {
  return s.Cell(a).Owner == s.Cell(b).Owner && s.Cell(b).Owner == s.Cell(c).Owner;
}

// Pays kLinePoints for the line a..c when its three owners are equal; marks it in the order given.
void ScoreIfComplete(MatchState& s, int p, int a, int b, int c) {
  if (!SameOwner(s, a, b, c)) return;
  MarkLineCell(s.Cell(a));
  MarkLineCell(s.Cell(b));
  MarkLineCell(s.Cell(c));
  s.Score[p] += kLinePoints;
}

// How many of a line's three cells hold each Owner value (index = Owner value): what both
// the standing-line bonus and the planning weights go by.
void CountOwners(const MatchState& s, const int cells[3], int count[4]) {
  for (int v = 0; v < 4; ++v) {
    count[v] = 0;
    for (int i = 0; i < 3; ++i) count[v] += s.Cell(cells[i]).Owner == v;
  }
}

// Planning weights for one line, from its owner counts.
void AddLineWeights(MatchState& s, const int cells[3], const int count[4], int player) {
  const int own = player + 1;
  const int opp = 2 - player;
  const int d = 2 - s.MatchChoice[player];
  const bool removable = s.PiecesOnBoard[1 - player] >= kRemovalFromPieces;
  const int oppCursor = s.CursorCell[1 - player];

  // What a removable piece and an empty cell of the line gain; the alternative for an
  // empty cell under the opponent's cursor.
  int piece = 0, empty = 0, emptyUnderCursor = 0;
  if (count[opp] == 3) {
    piece = 50 - 5 * d;
  } else if (count[opp] == 2 && count[kEmpty] == 1) {
    piece = 30 - 5 * d;
    empty = 50;
    emptyUnderCursor = 65;
  } else if (count[opp] == 2 && count[own] == 1) {
    piece = 25 - 5 * d;
  } else if (count[opp] == 2 && count[kUnusable] == 1) {
    piece = 25 - 5 * d;
  } else if (count[opp] == 1 && count[own] == 2) {
    piece = 15 - 2 * d;
  } else if (count[own] == 2 && count[kEmpty] == 1) {
    empty = 100;
    emptyUnderCursor = 95;
  } else if (count[own] == 1 && count[kEmpty] == 2) {
    empty = emptyUnderCursor = 10;
  } else if (count[opp] == 1 && count[kEmpty] == 2) {
    piece = 2 - d;
    empty = emptyUnderCursor = 5;
  } else if (count[own] == 1 && count[kEmpty] == 1 && count[kUnusable] == 1) {
    empty = emptyUnderCursor = 10;
  } else if (count[opp] == 1 && count[kEmpty] == 1 && count[kUnusable] == 1) {
    piece = 5 - d;
    empty = emptyUnderCursor = 5;
  } else {
    return;
  }

  for (int i = 0; i < 3; ++i) {
    BoardCell& c = s.Cell(cells[i]);
    int add = 0;
    if (c.Owner == opp && removable) {
      add = piece;
    } else if (c.Owner == kEmpty) {
      add = cells[i] == oppCursor ? emptyUnderCursor : empty;
    }
    c.Weight = static_cast<int16_t>(c.Weight + add);
  }
}

}  // namespace

void CheckBingo(MatchState& s, SoundSink& sound, int cell) {
  const int v = s.Cell(cell).Owner;
  if (v != kPieceO && v != kPieceX) return;
  const int p = v - 1;
  const int column = cell % 3;
  const int row = cell / 3;

  if (row == column) ScoreIfComplete(s, p, 0, 4, 8);
  if (column == 2 - row) ScoreIfComplete(s, p, 6, 4, 2);
  ScoreIfComplete(s, p, column, column + 3, column + 6);
  ScoreIfComplete(s, p, 3 * row, 3 * row + 1, 3 * row + 2);

  // At least one line's points still to show: the new piece completed a line.
  if (s.Score[p] - s.ShownScore[p] >= kLinePoints)
    sound.Play(v == kPieceO ? Alias::BingoO : Alias::BingoX);
}

void PayStandingLine(MatchState& s, SoundSink& sound, int cellA, int cellB, int cellC, int player) {
  const int cells[3] = {cellA, cellB, cellC};
  int count[4];
  CountOwners(s, cells, count);
  // A standing line: three of the player's pieces, none set in this round.
  if (count[player + 1] != 3) return;
  for (int n : cells) {
    if (s.Cell(n).Fresh == 1) return;
  }
  sound.Play(Alias::Sus);
  s.Score[player] += kStandingLinePoints;
  for (int n : cells) {
    BoardCell& cell = s.Cell(n);
    if (cell.EffectFrame != 0) continue;  // a running effect is kept
    cell.StartEffect(kEffectSet, kStandingLineEffectFrames);
  }
}

void AddPlanningWeights(MatchState& s, int cellA, int cellB, int cellC, int player) {
  const int cells[3] = {cellA, cellB, cellC};
  int count[4];
  CountOwners(s, cells, count);
  AddLineWeights(s, cells, count, player);
}

}  // namespace marule
