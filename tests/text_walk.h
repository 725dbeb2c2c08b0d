// Every text the game draws, in one of its languages, with where and when: the game is
// played through every screen (the menus and the settings, each level of the game and of
// the extra game, the demonstration to its end), and the rare displays are drawn from
// set-up match states (each result, false starts, reaction times, misses, the removal
// legend). The text bake's test and the English texts' test read it.
#pragma once

#include <compare>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lang/language.h"

namespace marule::test {

struct DrawnText {
  std::string text;  // as drawn: a translation holds kLatinFaceMark
  int x, y, size;
  int left, top, width, height;  // its ink, by the renderer's metrics, from (x, y), in px
  auto operator<=>(const DrawnText&) const = default;
};

struct Walk {
  // Every text drawn, measured or rendered ahead, at its size.
  std::set<std::pair<std::string, int>> asked;
  // The texts drawn in one frame on one surface, which can be seen together; each such
  // group once. Only when asked for: finding their ink costs a third of the walk again.
  std::set<std::vector<DrawnText>> together;
};

Walk WalkEveryScreen(Language language, bool together);

// The match screen's displays at rest, drawn from set-up states (a game for one, a match of
// two, the demonstration; each press state of both players in each phase of the round, each
// result once it stands still), grouped as `together` is.
Walk WalkMatchAtRest(Language language);

}  // namespace marule::test
