// Match start, the result decision and the start-up tables of the demonstration.
#include <cstring>

#include "match/arith.h"
#include "match/engine.h"

namespace marule {
namespace {

// The demonstration's script: per round, the frames from the round start to "SET!!" and
// each player's press, counted from "SET!!" (negative: a false start; 60 and up: a miss).
constexpr int16_t kDemoDelay[kScriptRounds] = {1390, 460, 480, 90, 580, 620, 570, 810, 530, 620};
constexpr int16_t kDemoPress[kScriptRounds][kPlayers] = {
    {24, 47}, {70, 70}, {33, 22}, {-12, -20}, {27, 48},
    {57, 15}, {42, 28}, {12, 59}, {17, 55},   {19, 38},
};

}  // namespace

void FillDemoTables(MatchState& s) {
  // The digit literals are longer than the strings: only the first 10 characters fit.
  static constexpr char kDigits0[] = "011245763200";
  static constexpr char kDigits1[] = "877642454588";
  std::memcpy(s.CpuDigits[0], kDigits0, sizeof s.CpuDigits[0]);
  std::memcpy(s.CpuDigits[1], kDigits1, sizeof s.CpuDigits[1]);
  for (int r = 0; r < kScriptRounds; ++r) {
    s.DemoPressTable[0][r] = kDemoPress[r][0];
    s.DemoPressTable[1][r] = kDemoPress[r][1];
    s.DemoDelayTable[r] = kDemoDelay[r];
  }
}

void ApplySetup(MatchState& s, const MatchSetup& setup) {
  s.Mode = setup.Mode;
  s.ExtraGame = setup.ExtraGame;
  for (int p = 0; p < kPlayers; ++p) {
    s.MatchChoice[p] = setup.MatchChoice[p];
    s.IsComputer[p] = setup.IsComputer[p];
  }
}

void ResetMatch(MatchState& s) {
  s.MatchClock = 0;
  s.ResultClock = 0;
  s.MatchResult = Outcome::Running;
  for (int n = 0; n < kCells; ++n) {
    BoardCell& c = s.Cell(n);
    c.EffectLength = 1;
    c.EffectFrame = 0;
    c.Age = 0;
    c.LockRounds = 0;
    c.BlockFlash = 0;
    c.Owner = kEmpty;
    c.Fresh = 0;
  }
  for (int p = 0; p < kPlayers; ++p) {
    s.CursorCell[p] = static_cast<uint8_t>(8 * p);
    s.PiecesOnBoard[p] = 0;
    s.Score[p] = 0;
    s.ShownScore[p] = 0;
    s.PressState[p] = PressKind::None;
  }
}

int RoundLength(MatchState& s, int scriptRow) {
  if (s.Mode == MatchMode::Game) {
    const int L = s.MatchChoice[1];
    return IntOf(s.Random.Next() * static_cast<float>(60 * L + 120)) + 240 - 45 * L;
  }
  return s.DemoDelayTable[scriptRow] + s.SetMark();
}

void BeginMatch(MatchState& s, MatchIo& io, uint32_t clockMs) {
  s.RoundNumber = 0;
  // In a game the first round is longer than the later ones.
  int countdown = RoundLength(s, 0) + (s.Mode == MatchMode::Game ? kFirstRoundExtraFrames : 0);
  if (s.ExtraGame == 1) countdown /= 2;
  s.Countdown = static_cast<int16_t>(countdown);

  s.MatchStartTime = static_cast<int32_t>(clockMs);
  s.Random.SeedFromTimeOfDay(io.Clock.TimeOfDayMs());
  for (int p = 0; p < kPlayers; ++p) {
    // A game for one has always planned the user's first target too (unused, but it is in
    // the trace); two people get no planning at all, both alike.
    if (s.IsComputer[p] == 1 || !s.Versus()) PlanTarget(s, io, p);
    s.HeldKeys[p] = kHeldAction;  // an action key still held from the title counts as held
  }
  s.ReadyClock = -48;
  s.TargetScore = TargetScoreFor(s.MatchChoice[1], s.ExtraGame);
}

void DecideResult(MatchState& s) {
  if (s.ResultClock != 0) {
    if (s.ResultClock < INT16_MAX) ++s.ResultClock;
    return;
  }
  const bool first = s.Score[0] >= s.TargetScore;
  const bool second = s.Score[1] >= s.TargetScore;
  if (!first && !second) return;
  s.MatchResult = first && second ? Outcome::Draw
                  : first         ? Outcome::Player0Won
                                  : Outcome::Player1Won;
  s.ResultClock = 1;
  // The climb of kShownScoreResultStep a frame then ends exactly on the scores.
  for (int p = 0; p < kPlayers; ++p) s.ShownScore[p] -= s.ShownScore[p] % kShownScoreResultStep;
}

}  // namespace marule
