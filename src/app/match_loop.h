// The match loop: start, frames, result, closing curtain. It runs on a context the window
// hands it, as the title does, and never reaches into the window.
#pragma once

#include <cstdint>

#include "draw/text.h"
#include "lang/texts.h"
#include "match/engine.h"
#include "match/match_state.h"
#include "render/draw_match.h"
#include "render/screen.h"
#include "sound/channels.h"
#include "title/settings.h"
#include "title/title.h"

namespace marule {

// The window's side of a match: the frame loop the title uses too, and what a match start
// and its frames need besides.
class MatchHost : public TitleHost {
 public:
  // The millisecond clock: 32 bits, wrapping.
  virtual uint32_t NowMs() = 0;
  // The frame-rate meter counts from the clock's reading now.
  virtual void StampFpsMeter() = 0;
  // The frame rate the meter last measured, as the match shows it.
  virtual uint32_t MeasuredFrameRate() const = 0;
};

// Everything a match reads and changes.
struct MatchContext {
  MatchHost& Host;
  MatchState& State;
  MatchIo& Io;  // what the frame step polls, plays and reseeds from
  SoundChannels& Sound;
  Surfaces& Pics;
  MatchDisplay& Display;
  TextRenderer& Text;
  const marule::Texts& Texts;  // in the player's language
  GameSettings& Settings;      // the music setting; the extra game's unlocking
};

// What the match screen is drawn from, this frame.
MatchView ViewOf(const MatchContext& match);
// One drawn frame on PicBack, not yet presented: the shakes take their numbers from the
// match's generator, then the picture is drawn from the state as it stands.
void DrawMatchFrame(MatchContext& match);

// Runs one match (or the rules demonstration) of the kind the title chose, the user's
// keys going on with the delay the title left them. Returns after the closing curtain, or
// at once when the program is to end.
void RunMatch(MatchContext& match, const Handover& from);

// Restarts the tune every 192 s of match time. The latch keeps it to one restart per
// period: it is set by a (re)start and released once 2 s of the period have passed.
void RestartMusicIfDue(MatchState& state, SoundSink& sound, uint32_t nowMs);

// The winner's jingle, on the frame whose ResultClock is 12 (a draw has none).
void ResultJingle(const MatchState& state, SoundSink& sound);
// A win at the hard level unlocks the extra game for the rest of the run; checked on the
// frames that are drawn, as the result shows.
void UnlockExtraGame(const MatchState& state, GameSettings& settings);

}  // namespace marule
