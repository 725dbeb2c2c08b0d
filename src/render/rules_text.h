// The narration of the rules demonstration: a striped grey panel at the bottom of the
// screen that slides open and shut, and the two text lines it carries, all keyed on the
// match clock.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace marule {

struct MatchView;
class TextRenderer;
class Texts;

// One row of the narration schedule, for the clock values first..last (both included).
struct NarrationRow {
  enum Kind : uint8_t { Hide, Open, Close, Text };
  int first;
  int last;
  Kind kind;
  int mark;                // Open: the clock at which the width is 0; Close: where it ends
  std::string_view slot1;  // Text rows only, in Japanese: drawn through Texts::tr()
  std::string_view slot2;  // may be empty
};

// The whole schedule, in the order it is searched.
std::span<const NarrationRow> NarrationSchedule();

// Draws this frame's narration into the frame being recorded for PicBack: the panel at
// its current width, the Esc hint, then the row for the clock (which may change the width
// for the next frame).
void DrawRulesText(MatchView& view);
// One narration line (its Japanese text, drawn in the player's language) in slot 1 or 2:
// light text two pixels thick with a grey fringe.
void DrawRulesLine(MatchView& view, std::string_view japanese, int slot);

// Renders the narration's texts, in the player's language, into the text cache ahead of
// the first frame.
void PrewarmRulesTexts(TextRenderer& text, const Texts& texts);

}  // namespace marule
