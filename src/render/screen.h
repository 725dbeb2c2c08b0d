// The screens' shared ground: the picture's size, the four surfaces every screen draws
// on, and the pieces of picture and text more than one screen uses (the shaded field, the
// curtain, the level names). The render layer may include the drawing layer and the match
// engine only.
//
// The match screen records each frame into a display list and lets the compositor draw
// it only where it changed (draw_match.h); the other screens draw on their surfaces
// directly.
#pragma once

#include <string_view>

#include "draw/display_list.h"
#include "draw/surface.h"
#include "draw/text.h"

namespace marule {

constexpr int kScreenWidth = 480;   // in px
constexpr int kScreenHeight = 360;  // in px

struct Surfaces {
  Surface PicBack;     // the screen: every frame is composed here, then presented
  Surface PicWall;     // the backdrop of the current screen
  Surface PicCurtain;  // the curtain image, drawn once at start-up
  Surface PicChara;    // the sprite sheet (400 x 160), read once at start-up
};

// A light grey field whose edges darken outwards, the left with blue-tinted and the right
// with red-tinted odd columns: the curtain image and the match backdrop's ground.
void DrawShadedEdges(Surface& surface);

// The curtain's two strips, `width` px each (0 to 255), from PicCurtain over PicBack;
// or from the curtain image into a frame being recorded for PicBack.
void DrawCurtain(Surfaces& pics, int width);
void DrawCurtain(DisplayList& frame, const Surface& curtain, int width);

// How far (in px, + right) a text placed at x in `size` must move for its ink to lie between
// the picture's left and right edges: not at all where it fits; otherwise just far enough
// in. The places were chosen for a narrower face than ours ("Penalty!" beside the board's
// right edge would lose its "!"), and a translation may be longer. A text drawn twice,
// `spread` px further right the second time (bold), moves as one. Up and down the places
// stand: a low descender ("Ready...") may touch the bottom edge, and a text moved up would
// run into the legends above it.
int MoveInside(TextRenderer& text, std::string_view s, int size, int x, int spread = 0);

// The name of a level (MatchChoice, 0..2), as the level select lists it and the match
// backdrop names the level being played; a value outside reads as the nearest level.
std::string_view LevelName(int level);

}  // namespace marule
