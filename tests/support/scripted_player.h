// A scripted user for long runs and benchmarks: it answers what the game shows with key
// presses, as a player at the keyboard would. On the title it starts a game at the next
// level in turn; in a match it heads for a free cell while "Ready..." shows and presses a
// little after "SET!!". The computer plays the other side as always.
#pragma once

#include <cstdint>
#include <optional>

#include "app/game_window.h"
#include "platform/headless/headless_platform.h"
#include "title/menus.h"

namespace marule {

class ScriptedPlayer {
 public:
  // reactionFrames: how long after "SET!!" the press comes; firstLevel: the level of the
  // first game (0 easy, 1 normal, 2 hard), the next ones in turn.
  explicit ScriptedPlayer(const GameWindow& window, int reactionFrames = 14, int firstLevel = 0)
      : window_(window), reaction_(reactionFrames), level_(firstLevel) {}

  // The key to press (down for one frame) in the frame after `frame`, judged from what
  // the game shows once that frame is over.
  std::optional<Key> KeyAfter(uint32_t frame) {
    const GameWindow& w = window_;
    if (w.loop() == LoopKind::Title) {
      // Every other frame, so each press is seen released before the next.
      if (frame % 2 != 0) return std::nullopt;
      if (w.title().Screen == title::kMainMenu)
        return w.title().Cursor == title::DefaultRow(w.settings()) ? Key::Z : Key::Down;
      if (w.title().Screen == title::kLevelSelect) {
        if (w.title().Cursor != level_) return Key::Down;
        level_ = (level_ + 1) % 3;
        return Key::Z;
      }
      return Key::Up;  // back towards "完了", then out
    }
    if (w.loop() != LoopKind::Match || w.state().Mode != MatchMode::Game ||
        w.state().MatchResult != Outcome::Running)
      return std::nullopt;
    const MatchState& s = w.state();
    if (s.Countdown > s.SetMark() && s.ReadyClock > 0 && frame % 4 == 0) return StepToFreeCell(s);
    if (s.Countdown == s.SetMark() - reaction_) return Key::Z;
    return std::nullopt;
  }

  // On the headless platform: call when frame `frame` is over.
  void OnFrameEnd(HeadlessPlatform& platform, uint32_t frame) {
    if (const auto key = KeyAfter(frame)) platform.Schedule({frame + 1, *key, KeyEventKind::Press});
  }

 private:
  // The key that brings the user's cursor one step nearer the first free cell.
  static std::optional<Key> StepToFreeCell(const MatchState& s) {
    const int at = s.CursorCell[0];
    if (s.Cell(at).Owner == kEmpty) return std::nullopt;
    for (int n = 0; n < kCells; ++n) {
      if (s.Cell(n).Owner != kEmpty) continue;
      if (n % 3 > at % 3) return Key::Right;
      if (n % 3 < at % 3) return Key::Left;
      return n / 3 > at / 3 ? Key::Down : Key::Up;
    }
    return std::nullopt;
  }

  const GameWindow& window_;
  int reaction_;
  int level_ = 0;
};

}  // namespace marule
