// The match screen: the backdrop once a match, then one frame at a time composed on
// PicBack from the match state. Drawing changes no rule of the game: the shakes' random
// numbers are taken from the match's generator first, all in one place (TakeShakes), and
// the frame is then drawn from the state, which it only reads, keeping nothing but what
// the screen itself remembers (the narration panel's width, whether the key legend is
// drawn).
//
// A frame's drawing of PicBack is recorded into a display list (draw/display_list.h),
// with the same calls as drawing on a surface, and the compositor draws it only on the
// tiles where it differs from the last frame. The frame's code draws on the list only:
// what it drew on PicBack itself would be drawn over by the list.
//
// src/render/ includes the drawing layer, the match engine and the texts (lang/) only.
#pragma once

#include <cstdint>

#include "draw/compositor.h"
#include "draw/display_list.h"
#include "draw/text.h"
#include "lang/texts.h"
#include "match/match_state.h"
#include "match/random.h"
#include "render/screen.h"

namespace marule {

// What the screen itself remembers from frame to frame.
struct MatchDisplay {
  int16_t NarrationWidth = 0;   // half-width of the demonstration's narration panel, in px
  bool KeyLegendDrawn = false;  // the key legend is in PicWall already
  // The frame in hand, recorded before anything is drawn (its pen persists from frame to
  // frame, as a surface's would), and what draws it on PicBack only where it differs from
  // the last frame.
  DisplayList Frame;
  Compositor Tiles;
};

// Everything a match frame is drawn from and onto.
struct MatchView {
  Surfaces& Pics;
  TextRenderer& Text;
  const MatchState& State;
  MatchDisplay& Display;
  uint32_t Fps;                // the frame rate the meter last measured, shown top left
  const marule::Texts& Texts;  // the legends, the level and the narration in the player's language
};

// How far a shaking thing stands from its place this frame, in px.
struct Shake {
  int dx = 0;
  int dy = 0;
};

// The random moves of one drawn frame. The numbers come from the match's generator, which
// the match logic draws from too, so the picture takes them in a fixed order and count:
// four for every piece drawn, in reading order (shaking or not), two for "SET!!" while it
// shows, two for each player's score, two for the result's shake while it runs.
struct FrameShakes {
  Shake Piece[kCells];     // by cell number; none for a cell whose piece is not drawn
  int SetX = 0, SetY = 0;  // where "SET!!" stands this frame, in px
  Shake Score[kPlayers];   // from each score's place
  Shake Result;            // the whole picture, while the result shakes it
};

// Takes this frame's numbers from `random` (the match's generator), in the order above,
// and works out the moves from the state, which it only reads. Once per drawn frame,
// before DrawMatch.
FrameShakes TakeShakes(const MatchState& state, Rng& random);

// The match backdrop into PicWall: grey ground with shaded edges, "START", and in a game
// the level and the target score.
void DrawMatchBackdrop(MatchView& view);

// Composes the frame (backdrop, board, pieces, effects, cursors, reveal, texts, result,
// narration, curtain) on PicBack with this frame's shakes, drawing only what changed
// since the last; the caller presents it.
void DrawMatch(MatchView& view, const FrameShakes& shakes);

// Renders the match's fixed texts (in the player's language) and figure glyphs into the
// text cache, so no frame has to render a string from scratch; the narration's too in the
// demonstration.
void PrewarmMatchTexts(TextRenderer& text, const Texts& texts, bool demonstration,
                       bool versus = false);

}  // namespace marule
