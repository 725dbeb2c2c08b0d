// The match screen: one frame composed on PicBack from the match state and shown.
#pragma once

#include "draw/surface.h"

namespace marule {

class GameWindow;

// Composes the frame (backdrop, board, pieces, effects, cursors, reveal, texts, result,
// narration, curtain) and presents it. Draws random numbers from the match's generator
// for the shakes, requests the result sounds and may set ExtraUnlocked.
void DrawMatch(GameWindow& window);

// Renders the match's fixed texts and number glyphs into the text cache, so no frame
// has to render a string from scratch.
void PrewarmMatchTexts(GameWindow& window);

}  // namespace marule
