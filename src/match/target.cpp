// Target selection: the cell a computer-steered cursor heads for.
#include <span>

#include "match/arith.h"
#include "match/engine.h"

namespace marule {
namespace {

// Base weights by position: corners 6, centre 4, edges 1; 0 on any cell that is not empty.
void WriteBaseWeights(MatchState& s) {
  static constexpr int16_t kBase[kCells] = {6, 1, 6, 1, 4, 1, 6, 1, 6};
  for (int n = 0; n < kCells; ++n) {
    BoardCell& c = s.Cell(n);
    c.Weight = c.Owner != kEmpty ? 0 : kBase[n];
  }
}

// The fixed tie-break seed of a match, round and player: -(MatchStartTime + RoundNumber)
// - player, wrapping around in 32 bits.
int32_t TieBreakSeed(const MatchState& s, int player) {
  const uint32_t sum = static_cast<uint32_t>(s.MatchStartTime) + s.RoundNumber;
  return static_cast<int32_t>(0u - sum - static_cast<uint32_t>(player));
}

// One row of the demonstration's script: from..to (inclusive) gives target, except
// pressAt, which gives the press (9).
struct ScriptRow {
  int from, to, target, pressAt;
};

constexpr ScriptRow kScript0[] = {
    {790, 850, 1, -1},   {851, 910, 4, -1},   {911, 970, 3, -1},     {971, 1030, 0, -1},
    {2800, 3400, 2, -1}, {3401, 4070, 4, -1}, {4071, 4250, 2, 4240}, {4800, 5660, 7, -1},
};
constexpr ScriptRow kScript1[] = {
    {2800, 3400, 6, -1},
    {3401, 4080, 4, -1},
    {5000, 5863, 6, 5852},
    {6210, 6520, 3, 6508},
};

void PlanDemonstration(MatchState& s, int player) {
  const int t = s.MatchClock;
  // The red side plays at level 2 from its press at 5852 until 6210.
  if (player == 1 && t == 5852) s.MatchChoice[1] = 2;
  if (player == 1 && t == 6210) s.MatchChoice[1] = 1;

  const std::span<const ScriptRow> rows =
      player == 0 ? std::span<const ScriptRow>(kScript0) : std::span<const ScriptRow>(kScript1);
  for (const ScriptRow& r : rows) {
    if (t < r.from || t > r.to) continue;
    s.TargetCell[player] = static_cast<uint8_t>(t == r.pressAt ? kTargetPress : r.target);
    return;
  }
  // The digit script: the digit of this round, the last one from then on.
  s.TargetCell[player] = static_cast<uint8_t>(s.CpuDigits[player][s.ScriptRow()] - '0');
}

}  // namespace

void PlanTarget(MatchState& s, MatchIo& io, int player) {
  WriteBaseWeights(s);
  if (s.Mode == MatchMode::Demonstration) {
    PlanDemonstration(s, player);
    return;
  }

  for (const auto& line : kLines) AddPlanningWeights(s, line[0], line[1], line[2], player);

  s.Random.Seed(TieBreakSeed(s, player));
  const bool laterTiesWin = IntOf(s.Random.Next() * 4.0f) == 1;

  int16_t best = 0;
  for (int n = 0; n < kCells; ++n) {
    const BoardCell& c = s.Cell(n);
    if (c.Fresh != 0 || c.Owner == player + 1 || c.Owner == kUnusable) continue;
    if (c.Weight > best || (c.Weight == best && laterTiesWin)) {
      s.TargetCell[player] = static_cast<uint8_t>(n);
      best = c.Weight;
    }
  }

  // Later draws must not depend on the planning seed.
  s.Random.SeedFromTimeOfDay(io.Clock.TimeOfDayMs());
}

}  // namespace marule
