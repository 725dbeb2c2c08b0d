// The numbers of the rules, each named once, with its unit. The engine, the match screen,
// the menus and the match loop all use these names; a number that only one formula of the
// rules uses (the computer's press chances, a round's random length) stays in its formula,
// and the demonstration's script stays in its tables.
//
// Units: frames are logic frames, 60 a second at either drawing rate; points are score
// points; rounds count round starts; pieces count one player's pieces on the board.
#pragma once

#include <cstdint>

namespace marule {

// --- Time ------------------------------------------------------------------------------

// Logic frames a second, in frames. Reaction times are shown in seconds of them.
inline constexpr int kFramesPerSecond = 60;

// Where "SET!!" shows and the reaction window opens, as a Countdown value, in frames, in a
// normal game. The extra game halves it (MatchState::SetMark). Some things keep the normal
// game's value at either speed: the computer's re-planning draw, the "SET!!" burst, and
// the key legend, which stands through the first round's "Ready...".
inline constexpr int kSetMarkNormal = 120;

// Where the reaction window closes, as a Countdown value, in frames, in a normal game; the
// window is thus kSetMarkNormal - kCloseMarkNormal frames long. The extra game halves it
// (MatchState::CloseMark). The shake of "SET!!" and the sinking of "Miss" keep this value
// at either speed.
inline constexpr int kCloseMarkNormal = 60;

// The opening of a match, in frames of MatchClock: the board is uncovered while MatchClock
// is at most this, and the computer does nothing until MatchClock is past it.
inline constexpr int kMatchOpeningFrames = 120;

// How much longer than the later rounds a game's first round is, in frames: the opening
// comes on top of its "Ready...".
inline constexpr int kFirstRoundExtraFrames = kMatchOpeningFrames;

// How long the result shows, in frames of ResultClock: the match ends when ResultClock
// reaches this.
inline constexpr int kResultFrames = 240;

// The length of the rules demonstration, in frames: it ends when MatchClock reaches this.
inline constexpr int kDemonstrationFrames = 8000;

// Where ReadyClock stops climbing, in frames since the round started. The "Ready..."
// slide-in and its brightening are over long before; the cap keeps a long round's clock
// within its 16 bits.
inline constexpr int kReadyClockCap = 295;

// ReadyClock at a match start, in frames: negative for the first 48 frames, while the
// curtain opens over the match screen, so the first round's Ready sound comes as it ends.
inline constexpr int kReadyClockAtMatchStart = -48;

// How long after a cursor move its Move sound plays, in frames (MoveSoundDelay's start
// value); moves within that time share the one sound.
inline constexpr uint8_t kMoveSoundDelayFrames = 3;

// The frame of the result at which the winner's jingle plays, in frames of ResultClock.
inline constexpr int kJingleFrame = 12;

// --- Cell effects, in frames (their EffectLength) --------------------------------------

inline constexpr uint8_t kSetEffectFrames = 20;           // a piece was set
inline constexpr uint8_t kStandingLineEffectFrames = 30;  // a line left standing scored
inline constexpr uint8_t kLineEffectFrames = 30;          // a line was completed
inline constexpr uint8_t kVanishEffectFrames = 30;        // a piece was removed or vanished
inline constexpr uint8_t kReopenEffectFrames = 20;        // an unusable cell became free

// How long a fresh piece shakes when a removal hits it (BlockFlash), in frames.
inline constexpr uint8_t kBlockFlashFrames = 18;

// --- Pieces ----------------------------------------------------------------------------

// The Age, in rounds, at which a piece vanishes: at the round start that brings its Age
// to this. It blinks through its last round, at Age kVanishAge - 1.
inline constexpr int kVanishAge = 10;

// How many pieces, in pieces, an opponent must have on the board before one of its older
// pieces can be removed.
inline constexpr int kRemovalFromPieces = 3;

// --- Points ----------------------------------------------------------------------------

// What a set piece earns, in points.
inline constexpr int kPiecePoints = 100;
// What each line of three that the new piece completes earns, in points.
inline constexpr int kLinePoints = 1000;
// What each line left standing earns at every window close after the round it was
// completed in, in points.
inline constexpr int kStandingLinePoints = 200;

// How fast the shown score climbs towards the score, in points a frame; faster once the
// result is decided.
inline constexpr int kShownScoreStep = 10;
inline constexpr int kShownScoreResultStep = 50;

// --- Input -----------------------------------------------------------------------------

// ActionPeriod: at most one accepted action every this many frames. A person's is
// kPersonActionPeriod; a computer player's is longer by kComputerEasyExtraFrames at the
// easy level, less kComputerLevelStepFrames for each level above it: 18, 12 or 6 frames.
inline constexpr int kPersonActionPeriod = 2;
inline constexpr int kComputerEasyExtraFrames = 16;
inline constexpr int kComputerLevelStepFrames = 6;

// The TargetCell value, one past the last cell, that means "press the action key now, at
// the cursor".
inline constexpr uint8_t kTargetPress = 9;

// --- Levels ----------------------------------------------------------------------------

// The levels (MatchChoice): 0 easy, 1 normal, 2 hard. Beating the hard one unlocks the
// extra game.
inline constexpr int kLevels = 3;
inline constexpr int kHardLevel = 2;

// The score, in points, a game at `level` (0..2) is played to; the extra game doubles it.
// The level select announces it, and the match plays to it.
constexpr int32_t TargetScoreFor(int level, bool extraGame) {
  return (2000 * level + 5000 + (level > 0 ? 1000 : 0)) * (extraGame ? 2 : 1);
}

// --- The rules demonstration -----------------------------------------------------------

// The rounds its script has a row for; every later round plays the last row again.
inline constexpr int kScriptRounds = 10;

}  // namespace marule
