// A scripted user for long runs: it answers what the game shows with key presses, as a
// player at the keyboard would. On the title it starts a game at the next level in turn;
// in a match it heads for a free cell while "Ready..." shows and presses a little after
// "SET!!". The computer plays the other side as always.
#pragma once

#include <cstdint>

#include "app/game_window.h"
#include "platform/headless/headless_platform.h"
#include "title/menus.h"

namespace marule::test {

class ScriptedPlayer {
 public:
  // reactionFrames: how long after "SET!!" the press comes.
  ScriptedPlayer(HeadlessPlatform& platform, const GameWindow& window, int reactionFrames = 14)
      : platform_(platform), window_(window), reaction_(reactionFrames) {}

  // Call when frame `frame` is over; it schedules the keys of the frames that follow.
  void OnFrameEnd(uint32_t frame) {
    const GameWindow& w = window_;
    if (w.loop == LoopKind::Title) {
      // Every other frame, so each press is seen released before the next.
      if (frame % 2 != 0) return;
      if (w.titleScreen == title::kMainMenu) {
        Press(frame, w.titleCursor == title::DefaultRow(w) ? Key::Z : Key::Down);
      } else if (w.titleScreen == title::kLevelSelect) {
        Press(frame, w.titleCursor == level_ ? Key::Z : Key::Down);
        if (w.titleCursor == level_) level_ = (level_ + 1) % 3;
      } else {
        Press(frame, Key::Up);  // back towards "完了", then out
      }
      return;
    }
    if (w.loop != LoopKind::Match || w.state.Mode != 0 || w.state.MatchResult != 0) return;
    const MatchState& s = w.state;
    if (s.Countdown > s.SetMark() && s.ReadyClock > 0 && frame % 4 == 0) {
      if (const Key* step = StepToFreeCell(s)) Press(frame, *step);
    } else if (s.Countdown == s.SetMark() - reaction_) {
      Press(frame, Key::Z);
    }
  }

 private:
  void Press(uint32_t frame, Key key) { platform_.Schedule({frame + 1, key, KeyEventKind::Press}); }

  // The key that brings the user's cursor one step nearer the first free cell.
  static const Key* StepToFreeCell(const MatchState& s) {
    static constexpr Key kLeft = Key::Left, kRight = Key::Right, kUp = Key::Up, kDown = Key::Down;
    const int at = s.CursorCell[0];
    if (s.Cell(at).Owner == kEmpty) return nullptr;
    for (int n = 0; n < kCells; ++n) {
      if (s.Cell(n).Owner != kEmpty) continue;
      if (n % 3 > at % 3) return &kRight;
      if (n % 3 < at % 3) return &kLeft;
      return n / 3 > at / 3 ? &kDown : &kUp;
    }
    return nullptr;
  }

  HeadlessPlatform& platform_;
  const GameWindow& window_;
  int reaction_;
  int level_ = 0;
};

}  // namespace marule::test
