// The match loop: start, frames, result, closing curtain.
#pragma once

#include <cstdint>

namespace marule {

class GameWindow;
class SoundSink;
struct GameSettings;
struct MatchState;

// Runs one match (or the rules demonstration) with the parameters the title set.
// Returns after the closing curtain, or at once when QuitRequested is 1.
void RunMatch(GameWindow& window);

// Restarts the tune every 192 s of match time. The latch keeps it to one restart per
// period: it is set by a (re)start and released once 2 s of the period have passed.
void RestartMusicIfDue(MatchState& state, SoundSink& sound, uint32_t nowMs);

// The winner's jingle, on the frame whose ResultClock is 12 (a draw has none).
void ResultJingle(const MatchState& state, SoundSink& sound);
// A win at the hard level unlocks the extra game for the rest of the run; checked on the
// frames that are drawn, as the result shows.
void UnlockExtraGame(const MatchState& state, GameSettings& settings);

}  // namespace marule
