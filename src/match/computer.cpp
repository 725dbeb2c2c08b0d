// The computer player: re-planning, the press decision and the simulated key strokes.
#include <algorithm>

#include "match/arith.h"
#include "match/engine.h"

namespace marule {
namespace {

// The decision to press, written as TargetCell = 9.
void DecidePress(MatchState& s, int p) {
  const int o = 1 - p;
  const int L = s.MatchChoice[p];
  const int extra = s.ExtraGame ? 1 : 0;  // the press formulas' extra-game term
  const int c = s.Countdown;
  const int demoPress = s.DemoPressTable[p][s.ScriptRow()];
  bool press = false;

  if (c > s.SetMark()) {
    // "Ready...": a rare false start in a game, the scripted one in the demonstration.
    if (s.Mode == MatchMode::Game) {
      const int d = std::max(s.PiecesOnBoard[p] - s.PiecesOnBoard[o], 0);
      const float m = std::max(static_cast<float>(3000 * (L + 1) - 1500 * d), 50.0f);
      press = IntOf(s.Random.Next() * m) == 1;
    } else {
      press = c == s.SetMark() - demoPress;
    }
  } else if (c > s.CloseMark()) {
    // The reaction window.
    if (s.Mode != MatchMode::Game) {
      press = c == s.SetMark() - demoPress;
    } else {
      // A player behind on points presses sooner: the drawn press's scale shrinks by
      // `eager` frames, and the press may come from a Countdown 3 x `earlier` frames
      // higher.
      const int32_t behind = s.Score[o] - s.Score[p];
      const int eager = RoundHalfEven(static_cast<float>(std::clamp<int32_t>(behind, 0, 5000)) /
                                      static_cast<float>(2300 * L + 300));
      const int earlier =
          static_cast<int>(std::min<int32_t>(std::max<int32_t>(behind, 0) / (2750 * L + 1500), 2));

      // The late press is drawn first; its draw happens whatever the Countdown.
      const bool late = IntOf(s.Random.Next() * 10.0f) == 0;
      if (late && c < 18 * L + 72 - 60 * extra) {
        press = true;
      } else {
        const float q = std::max(static_cast<float>(s.Score[p] - s.Score[o]) / 500.0f, -500.0f);
        const float w = std::max(
            static_cast<float>(c - 30 * extra) - (static_cast<float>(12 * L + eager + 68) - q),
            0.0f);
        const bool drawn = IntOf(s.Random.Next() * w) == 0;
        press = drawn && c < 3 * (L + earlier) + 105 - 64 * extra;
      }
    }
  }
  // The rest of the round: no decision.

  if (press) s.TargetCell[p] = kTargetPress;
}

// Simulated key strokes towards TargetCell: a move, then one period later its release.
// Returns the action code of the stroke, kActionNone for none.
uint8_t Steer(MatchState& s, int p) {
  if (s.KeyDelay[p] % s.ActionPeriod(p) != 0) return kActionNone;
  uint8_t& held = s.HeldKeys[p];

  if (s.TargetCell[p] == kTargetPress)
    return (held & kHeldAction) == 0 ? kActionPress : kActionNone;

  const int col = s.CursorCell[p] % 3, row = s.CursorCell[p] / 3;
  const int tcol = s.TargetCell[p] % 3, trow = s.TargetCell[p] / 3;
  // Move along the first direction still to go, or release its key if it is held.
  auto stroke = [&](uint8_t action, uint8_t bit) -> uint8_t {
    if ((held & bit) == 0) return action;
    s.LastAction[p] = kActionNone;
    held = static_cast<uint8_t>(held & ~bit);
    return kActionNone;
  };
  if (col > tcol) return stroke(kActionLeft, kHeldLeft);
  if (row > trow) return stroke(kActionUp, kHeldUp);
  if (col < tcol) return stroke(kActionRight, kHeldRight);
  if (row < trow) return stroke(kActionDown, kHeldDown);
  return kActionNone;
}

}  // namespace

uint8_t ComputerStep(MatchState& s, MatchIo& io, int player) {
  const int p = player;

  // 1. Re-plan while under way, or when a decided press does not stand on a fresh piece,
  // or by chance. The draw is made every frame; its scale is the distance from the normal
  // game's "SET!!" mark, in the extra game too.
  const int k =
      RoundHalfEven(s.Random.Next() * static_cast<float>(kSetMarkNormal - s.Countdown)) / 10;
  if (s.TargetCell[p] != kTargetPress || s.Cell(s.CursorCell[p]).Fresh == 0 || k == 0) {
    PlanTarget(s, io, p);
  }

  // 2. The press decision once the cursor is on its target, a press is decided, or the
  // cursor stands on a fresh piece.
  const bool underWay = s.TargetCell[p] != s.CursorCell[p] && s.TargetCell[p] != kTargetPress &&
                        s.Cell(s.CursorCell[p]).Fresh != 1;
  if (!underWay) DecidePress(s, p);

  // 3. Steering.
  return Steer(s, p);
}

}  // namespace marule
