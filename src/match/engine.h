// The rules of a match as a pure, deterministic engine: one frame step at a time.
#pragma once

#include <cstdint>

#include "match/keys.h"
#include "match/match_state.h"
#include "match/sound_sink.h"
#include "match/time_of_day.h"

namespace marule {

// What a frame step needs from outside the match state.
struct MatchIo {
  KeyInput& Keys;          // polled at the moment of each key test
  SoundSink& Sound;        // every event plays its sound here
  TimeOfDaySource& Clock;  // for the reseeds "from the time of day"
};

// Start-up: the demonstration tables and the digit script.
void FillDemoTables(MatchState& s);

// Match start, before all else: the kind of match and its players.
void ApplySetup(MatchState& s, const MatchSetup& setup);
// Match start, first half: clocks, board and per-player state back to their start values.
void ResetMatch(MatchState& s);
// Match start, second half (after the quit check): round number, the first round's
// Countdown, MatchStartTime, the reseed, both players' first targets, HeldKeys,
// ReadyClock and TargetScore.
void BeginMatch(MatchState& s, MatchIo& io, uint32_t clockMs);

// A round's Countdown at its start, before the extra game's speed-up: at random by the
// level in a game (one draw from the generator), from row `scriptRow` of the
// demonstration's script otherwise.
int RoundLength(MatchState& s, int scriptRow);

// One logic frame of the match. Returns true when Esc asks to leave the match.
bool FrameStep(MatchState& s, MatchIo& io);
// Decides the result once a score reaches TargetScore; afterwards counts ResultClock.
void DecideResult(MatchState& s);

// The pieces of the frame step, exposed for tests.
void WindowClose(MatchState& s, MatchIo& io);
void RoundStart(MatchState& s, MatchIo& io);
void InputStep(MatchState& s, MatchIo& io, int player);
void ComputerStep(MatchState& s, MatchIo& io, int player);
void Press(MatchState& s, MatchIo& io, int player);

// Scoring.
void CheckBingo(MatchState& s, SoundSink& sound, int cell);
// mode 1 pays the standing-line bonus; any other mode adds planning weights.
void EvaluateLine(MatchState& s, SoundSink& sound, int cellA, int cellB, int cellC, int player,
                  int mode);

// Target selection for a computer-steered player.
void PlanTarget(MatchState& s, MatchIo& io, int player);

}  // namespace marule
