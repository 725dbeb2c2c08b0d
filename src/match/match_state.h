// The match state: the board, the per-player arrays, the clocks, the round phase and
// the fixed tables of the rules demonstration. Every procedure of the engine works on
// one MatchState given to it by reference, so two matches can run side by side.
//
// Widths follow the game's own rules: byte = uint8_t, int16 = int16_t, int32 = int32_t.
// Times are logic frames (60 a second) unless a name says "Ms".
//
// src/match/ is the pure engine: the match state, the round cycle, scoring, the target
// selection and the computer player. It includes nothing of the game outside itself, and
// does no I/O: keys, sounds and the time of day come through the interfaces engine.h gathers
// (KeyInput, SoundSink, TimeOfDaySource), which the platform and the sound layer answer.
// The rules' numbers (the marks of a round, the points, the ages, the lengths of the
// effects and of a match's phases, the targets) are named once, with their units, in
// rule_numbers.h; the match screen, the menus and the match loop use those names too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "match/random.h"
#include "match/rule_numbers.h"

namespace marule {

constexpr int kPlayers = 2;
constexpr int kCells = 9;

// Owner values of a cell. The piece value of player p is p + 1.
enum : uint8_t { kEmpty = 0, kPieceO = 1, kPieceX = 2, kUnusable = 3 };

// Action codes: the virtual-key codes of the keys that cause them.
enum : uint8_t {
  kActionNone = 0,
  kActionLeft = 37,
  kActionUp = 38,
  kActionRight = 39,
  kActionDown = 40,
  kActionPress = 90,  // the action key, Z or space: set or remove a piece
};

// Bits of HeldKeys: keys treated as still held.
enum : uint8_t {
  kHeldLeft = 1,
  kHeldUp = 2,
  kHeldRight = 4,
  kHeldDown = 8,
  kHeldAction = 16,
};

// Cell effect kinds (EffectKind); their lengths are in rule_numbers.h.
enum : uint8_t {
  kEffectSet = 0,     // a piece was set, or a standing line scored
  kEffectLine = 1,    // a line was completed
  kEffectVanish = 2,  // a piece disappeared, removed or vanished
  kEffectReopen = 3,  // an unusable cell became free
};

// What a match is: a game against the computer, or the rules demonstration.
enum class MatchMode : uint8_t { Game = 0, Demonstration = 1 };

// MatchResult: still running, or how it ended.
enum class Outcome : uint8_t { Running = 0, Player0Won = 1, Player1Won = 2, Draw = 3 };

// PressState: what a player's press did in the current round.
enum class PressKind : uint8_t {
  None = 0,        // no press counted yet: the player may press
  FalseStart = 1,  // pressed before "SET!!" ("Penalty!")
  Done = 2,        // set or removed a piece
};

// TargetCell value meaning "press the action key now, at the cursor".
constexpr uint8_t kTargetPress = 9;

struct BoardCell {
  uint8_t Owner = 0;         // kEmpty, kPieceO, kPieceX or kUnusable
  int16_t Weight = 0;        // target-selection weight; only the target selection uses it
  uint8_t LockRounds = 0;    // while unusable: window closes left before the cell frees (0 or 1)
  uint8_t Fresh = 0;         // 1 while the piece was set in the current round
  uint8_t Age = 0;           // round starts lived through, 0..kVanishAge
  uint8_t EffectKind = 0;    // kEffect*
  uint8_t EffectFrame = 0;   // frame of the running effect, 0 = none; in frames
  uint8_t EffectLength = 1;  // modulus of EffectFrame: the effect's length in frames
  uint8_t EffectPlayer = 0;  // the player whose colour the effect shows
  uint8_t BlockFlash = 0;    // shake frames left after a blocked removal, 0..kBlockFlashFrames

  // Starts an effect from its first frame; `lengthFrames` is one of the k*EffectFrames.
  // Without a player the effect keeps the colour of the one before.
  void StartEffect(uint8_t kind, uint8_t lengthFrames) {
    EffectKind = kind;
    EffectFrame = 1;
    EffectLength = lengthFrames;
  }
  void StartEffect(uint8_t kind, uint8_t lengthFrames, int player) {
    StartEffect(kind, lengthFrames);
    EffectPlayer = static_cast<uint8_t>(player);
  }
};

// What kind of match is played and by whom: what the title chooses and hands the match
// start, which takes it into the state (ApplySetup).
struct MatchSetup {
  MatchMode Mode = MatchMode::Game;
  uint8_t ExtraGame = 0;               // 1 the extra game (double speed)
  uint8_t MatchChoice[kPlayers] = {};  // level: 0 easy, 1 normal, 2 hard
  uint8_t IsComputer[kPlayers] = {};   // 1 the computer steers this player
};

struct MatchState {
  // Board[column][row]; cell n is Board[n % 3][n / 3].
  BoardCell Board[3][3];
  BoardCell& Cell(int n) { return Board[n % 3][n / 3]; }
  const BoardCell& Cell(int n) const { return Board[n % 3][n / 3]; }

  // Per player: index 0 is the user (blue, O), 1 the computer (red, X), or a second
  // person where IsComputer(1) is 0.
  uint8_t CursorCell[kPlayers] = {};      // cell under the cursor, 0..8
  uint8_t TargetCell[kPlayers] = {};      // cell a computer cursor heads for, 0..8, or kTargetPress
  PressKind PressState[kPlayers] = {};    // what the player's press did this round
  uint8_t ReactionFrames[kPlayers] = {};  // frames since "SET!!" while PressState is 0, 0..59
  int32_t Score[kPlayers] = {};           // points
  int32_t ShownScore[kPlayers] = {};      // displayed points, trailing Score
  uint8_t PiecesOnBoard[kPlayers] = {};   // the player's pieces on the board, 0..9
  uint8_t KeyDelay[kPlayers] = {};        // action repeat countdown, in frames
  uint8_t LastAction[kPlayers] = {};      // the action code last begun
  uint8_t HeldKeys[kPlayers] = {};        // kHeld* bits
  uint8_t IsComputer[kPlayers] = {};      // 1 the computer steers this player
  uint8_t MatchChoice[kPlayers] = {};     // level: 0 easy, 1 normal, 2 hard

  // Match scalars.
  int16_t Countdown = 0;    // frames left in the current round
  int16_t ReadyClock = 0;   // frames since the round started, capped at 295; -48 at match start
  int32_t MatchClock = 0;   // frames since the match started, while there is no result.
                            // Wider than 16 bits so a very long match cannot overflow it.
  uint8_t RoundNumber = 0;  // rounds started in this match; saturates at 255
  Outcome MatchResult = Outcome::Running;
  int16_t ResultClock = 0;     // 0 until the result, then 1, 2, ... up to kResultFrames
  int32_t TargetScore = 0;     // points needed to win
  uint8_t Action = 0;          // action chosen for the player being processed this frame
  uint8_t MoveSoundDelay = 0;  // frames until the Move sound; it plays when this is 1
  int32_t MatchStartTime =
      0;  // millisecond clock, in ms, at match start (music restart, tie-break seed)
  bool MusicLatch = false;  // the tune was (re)started in this 192 s period
  int16_t Scratch[2] = {};  // temporaries; no meaning between procedures

  // Match parameters, from the setup the match started with.
  MatchMode Mode = MatchMode::Game;
  uint8_t ExtraGame = 0;  // 1 the extra game (double speed)

  // Fixed tables of the rules demonstration, filled once at start-up.
  int16_t DemoDelayTable[kScriptRounds] = {};            // frames from round start to "SET!!"
  int16_t DemoPressTable[kPlayers][kScriptRounds] = {};  // press frame from "SET!!", per player
  char CpuDigits[kPlayers][kScriptRounds] = {};          // a cell per round, as '0'..'8'

  // The one random generator of the program; the match drawing draws from it too.
  Rng Random;

  // The round's marks as Countdown values: "SET!!" and the window's close; the extra game
  // halves them.
  int SetMark() const { return kSetMarkNormal - kSetMarkNormal / 2 * ExtraGame; }
  int CloseMark() const { return kCloseMarkNormal - kCloseMarkNormal / 2 * ExtraGame; }
  // Both sides steered by people: two at one machine.
  bool Versus() const { return IsComputer[0] == 0 && IsComputer[1] == 0; }
  int ActionPeriod(int p) const { return (16 - 6 * MatchChoice[p]) * IsComputer[p] + 2; }
  // The demonstration's script row of this round: the last row from then on.
  int ScriptRow() const { return std::min<int>(RoundNumber, kScriptRounds - 1); }
};

}  // namespace marule
