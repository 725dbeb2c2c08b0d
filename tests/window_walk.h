// The first steps of a player's walk in the real window, for the tests that take it:
// from the title at rest, Z to the level select, Z on "易しい" into an easy game. Each
// step waits for what the window shows, compared with the headless game's own pictures.
#pragma once

#include <gtest/gtest.h>

#include "test_support.h"
#include "x11_support.h"

namespace marule::test {

// The title once its curtain is open, as the headless game shows it.
inline Surface TitleAtRest() {
  return HeadlessPicture({}, 90);
}

// The level select at rest after Z on the title.
inline Surface LevelSelectAtRest() {
  return HeadlessPicture({{100, Key::Z, KeyEventKind::Press}}, 150);
}

// The left edge of the bottom row's grid box, which only the match screen has.
inline bool ShowsBoard(const Surface& s) {
  return s.At(117, 250) == RGB(100, 100, 100);
}

// From the game's start to the board of an easy game. Call it in ASSERT_NO_FATAL_FAILURE:
// a step that does not come says what it waited for and what the window showed.
inline void WalkIntoAnEasyGame(Display* d, WindowView& view) {
  const Surface title = TitleAtRest(), levels = LevelSelectAtRest();
  ASSERT_TRUE(view.WaitForPicture(title)) << "no title at rest: " << view.DifferenceFrom(title);
  // The menus take a key that is down in the frame that reads it, and take a new one
  // only once they have seen every key up: each key is held until its effect shows, then
  // let go (a held key waits out the menus' delay).
  ASSERT_TRUE(HoldKeyUntil(d, "z", [&] { return view.Shows(levels); }))
      << "no level select: " << view.DifferenceFrom(levels);
  ASSERT_TRUE(HoldKeyUntil(d, "z", [&] { return !view.Shows(levels); }))
      << "Z on the level select was not taken";
  ASSERT_TRUE(view.WaitFor(ShowsBoard))
      << "no match: at (117, 250) " << PixelText(view.last(), 117, 250);
}

}  // namespace marule::test
