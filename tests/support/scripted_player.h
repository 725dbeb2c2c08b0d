// A scripted user for long runs and benchmarks: it answers what the game shows with key
// presses, as a player at the keyboard would. On the title it starts a game at the next
// level in turn; in a match it heads for a free cell while "Ready..." shows and presses a
// little after "SET!!". The computer plays the other side as always.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

// Two scripted people, for a match of two: on the title one of them starts a game at the
// easy level and red joins on the first level select, once: red stays for every match
// after; in the match each side plays its own keys.
// Blue keeps to the cells 0 to 3 and red to their mirror image, 8 to 5; a side whose own
// cells are full takes the other's oldest piece once that side has three. The board then
// stays each other's mirror image, so two sides with the same timing reach the target on
// the same frame. A side presses `reaction` frames after "SET!!" (before it, a false start,
// when negative).
class ScriptedPair {
 public:
  ScriptedPair(const GameWindow& window, int blueReaction, int redReaction)
      : window_(window), reaction_{blueReaction, redReaction} {}

  // The keys to press in the frame after `frame`, judged from what the game shows once
  // that frame is over.
  std::vector<Key> KeysAfter(uint32_t frame) {
    const GameWindow& w = window_;
    if (w.loop() == LoopKind::Title) {
      if (frame % 2 != 0) return {};
      if (w.title().Screen == title::kMainMenu)
        return {w.title().Cursor == title::DefaultRow(w.settings()) ? Key::Z : Key::Down};
      if (w.title().Screen == title::kLevelSelect) {
        if (!joined_) {
          joined_ = true;
          return {Key::RedAction};
        }
        return {w.title().Cursor == 0 ? Key::Z : Key::Up};
      }
      return {Key::Up};
    }
    if (w.loop() != LoopKind::Match || !w.state().Versus() ||
        w.state().MatchResult != Outcome::Running)
      return {};
    const MatchState& s = w.state();
    std::vector<Key> keys;
    for (int p = 0; p < kPlayers; ++p) {
      const PlayerKeys& pk = kVersusKeys[p];
      if (s.Countdown > s.SetMark() && s.ReadyClock > 0 && frame % 4 == 0) {
        if (const auto step = StepTowards(s, p, Target(s, p))) {
          const Key moves[4] = {pk.Left, pk.Up, pk.Right, pk.Down};
          keys.push_back(moves[*step]);
        }
      }
      // The key reaches the next frame, which is to be `reaction` frames after "SET!!".
      if (s.Countdown == s.SetMark() - reaction_[p] + 1) keys.push_back(pk.Action);
    }
    return keys;
  }

  void OnFrameEnd(HeadlessPlatform& platform, uint32_t frame) {
    for (const Key key : KeysAfter(frame)) platform.Schedule({frame + 1, key, KeyEventKind::Press});
  }

 private:
  // Player p's own cells, in the order it fills them.
  static int OwnCell(int p, int i) { return p == 0 ? i : 8 - i; }

  // The cell player p heads for: its first empty own cell, else the other side's first
  // piece that can be taken; nothing when neither is there.
  static std::optional<int> Target(const MatchState& s, int p) {
    for (int i = 0; i < 4; ++i)
      if (s.Cell(OwnCell(p, i)).Owner == kEmpty) return OwnCell(p, i);
    const int o = 1 - p;
    if (s.PiecesOnBoard[o] < kRemovalFromPieces) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
      const BoardCell& c = s.Cell(OwnCell(o, i));
      if (c.Owner == o + 1 && c.Fresh == 0) return OwnCell(o, i);
    }
    return std::nullopt;
  }

  // 0 left, 1 up, 2 right, 3 down: one step of player p's cursor nearer `target`.
  static std::optional<int> StepTowards(const MatchState& s, int p, std::optional<int> target) {
    if (!target) return std::nullopt;
    const int at = s.CursorCell[p], n = *target;
    if (n % 3 < at % 3) return 0;
    if (n % 3 > at % 3) return 2;
    if (n / 3 < at / 3) return 1;
    if (n / 3 > at / 3) return 3;
    return std::nullopt;
  }

  const GameWindow& window_;
  int reaction_[kPlayers];
  bool joined_ = false;  // red has pressed the join key, and never presses it again
};

}  // namespace marule
