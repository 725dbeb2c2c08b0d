/*
 * Compares each state of a match with the one before it and names the first rule found broken.
 * Start stores the opening state and must come before Check, which goes through the board, the
 * players, the clocks and the result in that order. The piece counts from the board pass are what
 * the players' pass tests against. A state becomes the next one's reference only once it has
 * passed in full; after a failure Check keeps returning false until Start is called again.
 */
#include "support/invariants.h"

namespace marule {

// The state given here is stored but not checked itself; the first Check compares frame 1 with it.
void InvariantWatch::Start(const MatchState& s) {
  prev_ = s;
  acts_[0] = acts_[1] = 0;
  frame_ = 0;
  failure_.clear();
}

bool InvariantWatch::Fail(const std::string& what) {
  if (failure_.empty()) failure_ = "frame " + std::to_string(frame_) + ": " + what;
  return false;
}

bool InvariantWatch::Check(const MatchState& s) {
  ++frame_;
  if (!failure_.empty()) return false;
  const bool wasRunning = prev_.MatchResult == Outcome::Running;
  const bool running = s.MatchResult == Outcome::Running;

  // The board, cell by cell.
  int pieces[kPlayers] = {0, 0};
  for (int n = 0; n < kCells; ++n) {
    const BoardCell& c = s.Cell(n);
    const auto at = [n] { return " at cell " + std::to_string(n); };
    if (c.Owner > kUnusable) return Fail("Owner out of range" + at());
    const bool piece = c.Owner == kPieceO || c.Owner == kPieceX;
    // Owner minus 1 is the player's index, matching own = p + 1 below: a piece with Owner 2 counts
    // for player 1.
    if (piece) ++pieces[c.Owner - 1];
    if (c.Fresh > 1) return Fail("Fresh not 0 or 1" + at());
    if (c.Fresh == 1 && !piece) return Fail("Fresh on a cell without a piece" + at());
    if (c.Fresh == 1 && c.Age != 0) return Fail("a fresh piece with an age" + at());
    if (piece && c.Age > 9) return Fail("a piece older than 9 rounds" + at());
    if (c.Owner == kUnusable && c.LockRounds > 1) return Fail("LockRounds above 1" + at());
    if (c.EffectLength != 1 && c.EffectLength != 20 && c.EffectLength != 30)
      return Fail("EffectLength not 1, 20 or 30" + at());
    if (c.EffectFrame >= c.EffectLength && c.EffectFrame != 0)
      return Fail("EffectFrame beyond EffectLength" + at());
    if (c.EffectKind > kEffectReopen || c.EffectPlayer > 1)
      return Fail("effect fields out of range" + at());
    if (c.BlockFlash > 18) return Fail("BlockFlash above 18" + at());
  }

  // A new round starts exactly when Countdown jumps up.
  const bool newRound = wasRunning && s.Countdown > prev_.Countdown;
  // Cleared before this frame's changes are counted, so a piece set on the very frame that starts
  // a round belongs to the new round.
  if (newRound) acts_[0] = acts_[1] = 0;
  for (int p = 0; p < kPlayers; ++p) {
    const int own = p + 1, opp = 2 - p;
    for (int n = 0; n < kCells; ++n) {
      const BoardCell& was = prev_.Cell(n);
      const BoardCell& now = s.Cell(n);
      if (was.Owner != own && now.Owner == own) ++acts_[p];                               // set
      // A removal shows as the opponent's piece turning unusable with LockRounds at 1; a piece
      // whose cell merely becomes empty counts for nobody.
      if (was.Owner == opp && now.Owner == kUnusable && now.LockRounds == 1) ++acts_[p];  // removed
    }
  }

  for (int p = 0; p < kPlayers; ++p) {
    const auto of = [p] { return " of player " + std::to_string(p); };
    if (s.PiecesOnBoard[p] != pieces[p]) return Fail("PiecesOnBoard differs from the board" + of());
    if (s.CursorCell[p] > 8) return Fail("CursorCell off the board" + of());
    if (s.TargetCell[p] > kTargetPress) return Fail("TargetCell out of range" + of());
    if (static_cast<int>(s.PressState[p]) > 2) return Fail("PressState out of range" + of());
    if (acts_[p] > 1) return Fail("more than one set or removal in a round" + of());
    // Tested in both directions. A round start puts the count back to 0, so a Done left over from
    // the round before fails here.
    if ((s.PressState[p] == PressKind::Done) != (acts_[p] == 1))
      return Fail("PressState 2 without exactly one set or removal" + of());
    if (s.ReactionFrames[p] > 59) return Fail("ReactionFrames above 59" + of());
    if (s.Score[p] < 0 || s.Score[p] % 100 != 0) return Fail("Score not a multiple of 100" + of());
    if (s.ShownScore[p] < 0 || s.ShownScore[p] % 10 != 0)
      return Fail("ShownScore not a multiple of 10" + of());
    if (running && s.ShownScore[p] > s.Score[p]) return Fail("ShownScore ahead of Score" + of());
    if (s.Score[p] < prev_.Score[p]) return Fail("Score fell" + of());
    if (s.HeldKeys[p] > 31) return Fail("HeldKeys out of range" + of());
    const uint8_t a = s.LastAction[p];
    if (a != kActionNone && a != kActionPress && (a < kActionLeft || a > kActionDown))
      return Fail("LastAction not an action code" + of());
    if (s.KeyDelay[p] > 60) return Fail("KeyDelay above 60" + of());
  }

  // Clocks and the round.
  if (wasRunning) {
    // The branch depends on wasRunning, not running: the frame that decides the result must still
    // move the clocks, and they stand still from the next frame on.
    if (s.MatchClock != prev_.MatchClock + 1) return Fail("MatchClock did not advance by 1");
    if (s.Countdown < 1) return Fail("Countdown below 1 after a frame");
    if (!newRound && s.Countdown != prev_.Countdown - 1) return Fail("Countdown did not fall by 1");
    // A RoundNumber of 255 passes whatever came before, so a counter that stays at 255 through
    // further round starts is no failure.
    if (s.RoundNumber != prev_.RoundNumber + (newRound ? 1 : 0) && s.RoundNumber != 255)
      return Fail("RoundNumber did not follow the round starts");
  } else {
    if (s.MatchClock != prev_.MatchClock || s.Countdown != prev_.Countdown ||
        s.RoundNumber != prev_.RoundNumber)
      return Fail("the clocks moved after the result");
  }
  if (s.ReadyClock < -48 || s.ReadyClock > 295) return Fail("ReadyClock out of range");

  // The result: decided once, by the target score.
  if (static_cast<int>(s.MatchResult) > 3) return Fail("MatchResult out of range");
  if ((s.ResultClock != 0) != (s.MatchResult != Outcome::Running))
    return Fail("ResultClock and MatchResult disagree");
  if (!wasRunning && s.MatchResult != prev_.MatchResult) return Fail("MatchResult changed");
  if (wasRunning && !running) {
    const bool first = s.Score[0] >= s.TargetScore, second = s.Score[1] >= s.TargetScore;
    // Reaching the target together is a draw even with unequal scores: with a target of 3000,
    // scores of 3000 and 3100 give Draw.
    const Outcome expected = first && second ? Outcome::Draw
                             : first         ? Outcome::Player0Won
                                             : Outcome::Player1Won;
    if (s.MatchResult != expected || s.ResultClock != 1) return Fail("the wrong result");
  }
  // The result must come on the same frame as the score that reaches the target, not one frame
  // later.
  if (running && (s.Score[0] >= s.TargetScore || s.Score[1] >= s.TargetScore))
    return Fail("a score reached the target without a result");

  prev_ = s;
  return true;
}

}  // namespace marule
