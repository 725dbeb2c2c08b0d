// The frame step: clocks, cell effects, the round cycle and both players' input.
#include <algorithm>

#include "match/arith.h"
#include "match/engine.h"
#include "match/keys.h"

namespace marule {
namespace {

uint8_t LowerToZero(uint8_t v) {
  return static_cast<uint8_t>(std::max(v - 1, 0));
}

// "SET!!": the reaction window opens.
void OpenWindow(MatchState& s, SoundSink& sound) {
  sound.Play(Alias::Crs);
  s.ReactionFrames[0] = s.ReactionFrames[1] = 0;
}

// The keys a person steers player p with: in a game for one the cursor keys and Z or
// space; when both sides are people, each side's own half of the keyboard.
const PlayerKeys& KeysOf(const MatchState& s, int p) {
  if (s.Versus() || p == 1) return kVersusKeys[p];
  return kSoloKeys;
}

// The player's action keys: each of them is queried every time.
bool ActionKeyDown(KeyInput& keys, const PlayerKeys& pk) {
  const bool first = keys.KeyDown(pk.Action);
  if (pk.SecondAction == pk.Action) return first;
  const bool second = keys.KeyDown(pk.SecondAction);
  return first || second;
}

// A person's held-key refresh: once all cursor keys are up, the cursor bits clear and the
// action bit stays only while an action key is still down. True when no cursor key is
// down.
bool RefreshHeldKeys(MatchState& s, KeyInput& keys, int p) {
  const PlayerKeys& pk = KeysOf(s, p);
  // All four cursor keys are queried, in this order.
  const bool left = keys.KeyDown(pk.Left);
  const bool up = keys.KeyDown(pk.Up);
  const bool right = keys.KeyDown(pk.Right);
  const bool down = keys.KeyDown(pk.Down);
  if (left || up || right || down) return false;
  if (s.HeldKeys[p] == 0) return true;
  s.LastAction[p] = kActionNone;
  s.HeldKeys[p] = ActionKeyDown(keys, pk) ? kHeldAction : 0;
  return true;
}

// A person's action: the first test that holds; each test queries its key.
uint8_t KeyboardAction(const MatchState& s, KeyInput& keys, int p) {
  const PlayerKeys& pk = KeysOf(s, p);
  const int col = s.CursorCell[p] % 3, row = s.CursorCell[p] / 3;
  const int held = s.HeldKeys[p];
  if (keys.KeyDown(pk.Left) && col > 0 && (held & kHeldLeft) == 0) return kActionLeft;
  if (keys.KeyDown(pk.Up) && row > 0 && (held & kHeldUp) == 0) return kActionUp;
  if (keys.KeyDown(pk.Right) && col < 2 && (held & kHeldRight) == 0) return kActionRight;
  if (keys.KeyDown(pk.Down) && row < 2 && (held & kHeldDown) == 0) return kActionDown;
  if (ActionKeyDown(keys, pk) && (held & kHeldAction) == 0) return kActionPress;
  return kActionNone;
}

void Move(MatchState& s, int p, int delta, uint8_t bit) {
  if (s.MoveSoundDelay == 0) s.MoveSoundDelay = kMoveSoundDelayFrames;
  s.CursorCell[p] = static_cast<uint8_t>(s.CursorCell[p] + delta);
  s.HeldKeys[p] = static_cast<uint8_t>(s.HeldKeys[p] | bit);
}

}  // namespace

bool FrameStep(MatchState& s, MatchIo& io) {
  const bool running = s.MatchResult == Outcome::Running;

  // 1. Clocks.
  if (running) {
    if (s.MatchClock < INT32_MAX) ++s.MatchClock;
    s.Countdown = static_cast<int16_t>(s.Countdown - 1);
    s.ReadyClock = static_cast<int16_t>(std::min(s.ReadyClock + 1, kReadyClockCap));
    if (s.ReadyClock == 0) io.Sound.Play(Alias::Ready);
  }

  // 2. Cell effects, also after the result.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      BoardCell& c = s.Board[col][row];
      if (c.EffectFrame != 0)
        c.EffectFrame = static_cast<uint8_t>((c.EffectFrame + 1) % c.EffectLength);
      c.BlockFlash = LowerToZero(c.BlockFlash);
    }
  }

  // 3. The round event.
  if (running) {
    const int countdown = s.Countdown;
    if (countdown == s.SetMark()) {
      OpenWindow(s, io.Sound);
    } else if (countdown > s.CloseMark() && countdown < s.SetMark()) {
      for (int p = 0; p < kPlayers; ++p) {
        if (s.PressState[p] == PressKind::None) ++s.ReactionFrames[p];
      }
    } else if (countdown == s.CloseMark()) {
      WindowClose(s, io);
    } else if (countdown == 0) {
      RoundStart(s, io);
      // An extra-game round may start right at the mark, with no "Ready..." frame: its
      // window opens on this frame, or it would never see its "SET!!".
      if (s.Countdown == s.SetMark()) OpenWindow(s, io.Sound);
    }
  }

  // 4. The move sound, kMoveSoundDelayFrames after a move.
  if (s.MoveSoundDelay == 1) io.Sound.Play(Alias::Move);
  s.MoveSoundDelay = LowerToZero(s.MoveSoundDelay);

  // 5. Esc, queried every frame, leaves the match unless an action key counts as held.
  const bool esc = io.Keys.KeyDown(Key::Esc);
  if ((s.HeldKeys[0] & kHeldAction) == 0 && esc) return true;

  // 6. Input, also after the result.
  InputStep(s, io, 0);
  InputStep(s, io, 1);
  return false;
}

void WindowClose(MatchState& s, MatchIo& io) {
  for (int p = 0; p < kPlayers; ++p) {
    for (const auto& line : kLines) PayStandingLine(s, io.Sound, line[0], line[1], line[2], p);
  }
  for (int n = 0; n < kCells; ++n) {
    BoardCell& c = s.Cell(n);
    c.Fresh = 0;
    if (c.Owner == kUnusable && c.LockRounds == 0) {
      c.Owner = kEmpty;
      c.StartEffect(kEffectReopen, kReopenEffectFrames);
    } else if (c.Owner == kUnusable) {
      --c.LockRounds;
    }
  }
}

void RoundStart(MatchState& s, MatchIo& io) {
  // Ageing. Pieces that vanish together share one Vanish sound.
  bool vanishPlayed = false;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      BoardCell& c = s.Board[col][row];
      c.Fresh = 0;
      if (c.Owner != kPieceO && c.Owner != kPieceX) continue;
      ++c.Age;
      if (c.Age != kVanishAge) continue;
      if (!vanishPlayed) {
        io.Sound.Play(Alias::Vanish);
        vanishPlayed = true;
      }
      --s.PiecesOnBoard[c.Owner - 1];
      c.StartEffect(kEffectVanish, kVanishEffectFrames, c.Owner - 1);
      c.Age = 0;
      c.Owner = kUnusable;  // free again at this round's window close
      c.LockRounds = 0;
    }
  }

  io.Sound.Play(Alias::Ready);
  if (s.RoundNumber < 255) ++s.RoundNumber;

  // The new round's length.
  int countdown = RoundLength(s, s.ScriptRow());
  s.ReadyClock = 0;
  if (s.ExtraGame) countdown = IntOf(s.Random.Next() * 60.0f) + 60;
  s.Countdown = static_cast<int16_t>(countdown);

  // New targets: at random, then planned for computer players.
  s.TargetCell[0] = static_cast<uint8_t>(IntOf(s.Random.Next() * 8.0f));
  s.TargetCell[1] = static_cast<uint8_t>(IntOf(s.Random.Next() * 8.0f));
  for (int p = 0; p < kPlayers; ++p) {
    if (s.IsComputer[p]) PlanTarget(s, io, p);
  }

  s.PressState[0] = s.PressState[1] = PressKind::None;
}

void InputStep(MatchState& s, MatchIo& io, int player) {
  const int p = player;
  // The action code chosen for this player in this frame.
  uint8_t action = kActionNone;
  s.KeyDelay[p] = LowerToZero(s.KeyDelay[p]);

  // The shown score climbs towards the score.
  if (s.ShownScore[p] < s.Score[p])
    s.ShownScore[p] += s.MatchResult != Outcome::Running ? kShownScoreResultStep : kShownScoreStep;

  // Held-key refresh and the choice of the action.
  if (!s.IsComputer[p]) {
    const bool cursorKeysUp = RefreshHeldKeys(s, io.Keys, p);
    action = KeyboardAction(s, io.Keys, p);
    // A stroke that was recorded but not carried out (it came while KeyDelay was odd)
    // leaves HeldKeys at 0, where the refresh does nothing: without this, that key would
    // stay filtered as "the same action again" until another key is used. With HeldKeys
    // at 0 a down action key always gives an action, so no action means no key is down;
    // querying the action keys again here would swallow a tap's latch.
    if (cursorKeysUp && s.HeldKeys[p] == 0 && action == kActionNone) s.LastAction[p] = kActionNone;
  } else {
    if (s.CursorCell[p] == s.TargetCell[p]) {
      s.LastAction[p] = kActionNone;
      s.HeldKeys[p] = 0;
    }
    if (s.MatchClock > kMatchOpeningFrames) action = ComputerStep(s, io, p);
  }

  // One accepted action per key stroke, at most one per ActionPeriod.
  const int period = s.ActionPeriod(p);
  if (action == s.LastAction[p]) {
    action = kActionNone;
  } else if (action != kActionNone) {
    s.LastAction[p] = action;
    if (s.KeyDelay[p] == 0) s.KeyDelay[p] = static_cast<uint8_t>(period);
  }

  if (s.KeyDelay[p] % period != 0) return;
  switch (action) {
    case kActionLeft:
      Move(s, p, -1, kHeldLeft);
      break;
    case kActionUp:
      Move(s, p, -3, kHeldUp);
      break;
    case kActionRight:
      Move(s, p, +1, kHeldRight);
      break;
    case kActionDown:
      Move(s, p, +3, kHeldDown);
      break;
    case kActionPress:
      s.HeldKeys[p] = static_cast<uint8_t>(s.HeldKeys[p] | kHeldAction);
      Press(s, io, p);
      break;
    default:
      break;
  }
}

void Press(MatchState& s, MatchIo& io, int player) {
  const int p = player;
  const int o = 1 - p;
  const int cell = s.CursorCell[p];
  BoardCell& c = s.Cell(cell);

  if (s.Countdown > s.SetMark() && s.PressState[p] == PressKind::None) {
    // A false start: nothing more for this player in this round.
    io.Sound.Play(Alias::Penalty);
    s.PressState[p] = PressKind::FalseStart;
    return;
  }
  if (s.Countdown <= s.CloseMark() || s.PressState[p] != PressKind::None) return;

  if (c.Owner == kEmpty) {
    io.Sound.Play(p == 0 ? Alias::SetO : Alias::SetX);
    c.Age = 0;
    c.Owner = static_cast<uint8_t>(p + 1);
    c.Fresh = 1;
    s.PressState[p] = PressKind::Done;
    c.StartEffect(kEffectSet, kSetEffectFrames, p);
    s.Score[p] += kPiecePoints;
    CheckBingo(s, io.Sound, cell);
    ++s.PiecesOnBoard[p];
  } else if (c.Owner == o + 1 && c.Fresh == 1) {
    // Blocked: the player may still set or remove elsewhere in this window.
    io.Sound.Play(Alias::Block);
    c.BlockFlash = kBlockFlashFrames;
  } else if (c.Owner == o + 1 && s.PiecesOnBoard[o] >= kRemovalFromPieces) {
    io.Sound.Play(Alias::Attack);
    c.Owner = kUnusable;  // unusable through the next round
    c.LockRounds = 1;
    s.PressState[p] = PressKind::Done;
    c.StartEffect(kEffectVanish, kVanishEffectFrames, p);
    --s.PiecesOnBoard[o];
  }
  // Anything else (own piece, unusable cell, a protected piece): nothing at all.
}

}  // namespace marule
