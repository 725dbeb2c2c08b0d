// The computer player: cursor speed, its idle start, its reaction, and the
// demonstration's scripted presses.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.h"

namespace marule::test {
namespace {

// A game in its "Ready..." phase with the computer free to act and its target, on the
// empty board, cell 0 (later ties lose).
void ComputerUnderWay(MatchState& s, World& w, int level, int cursor) {
  MidRound(s, w, 2000, level);
  s.MatchStartTime = StartWithTies(false, 1);
  s.MatchClock = 1000;
  s.CursorCell[1] = static_cast<uint8_t>(cursor);
}

// The frames (from 1) on which the computer's cursor moved, until it has moved `moves` times.
std::vector<int> MoveFrames(MatchState& s, World& w, int moves) {
  std::vector<int> frames;
  for (int f = 1; f <= 200 && static_cast<int>(frames.size()) < moves; ++f) {
    const int before = s.CursorCell[1];
    FrameStep(s, w.io);
    if (s.CursorCell[1] != before) frames.push_back(f);
  }
  return frames;
}

class CursorSpeedTest : public ::testing::TestWithParam<int> {};

TEST_P(CursorSpeedTest, OneCellAPeriodPlusOneOnALineNoReleaseOnTurns) {
  const int level = GetParam();
  const int period = 18 - 6 * level;
  {
    World w;
    MatchState s;
    ComputerUnderWay(s, w, level, 2);
    EXPECT_EQ(MoveFrames(s, w, 2), (std::vector<int>{1, 1 + period + 1}));
    EXPECT_EQ(s.CursorCell[1], 0);
    EXPECT_EQ(s.TargetCell[1], 0);
  }
  {
    World w;
    MatchState s;
    ComputerUnderWay(s, w, level, 5);
    const int second = 1 + period + 1;
    EXPECT_EQ(MoveFrames(s, w, 3), (std::vector<int>{1, second, second + period}));
    EXPECT_EQ(s.CursorCell[1], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, CursorSpeedTest, ::testing::Values(0, 1, 2),
                         [](const auto& test) { return LevelName(test.param); });

TEST(ComputerPlayer, IdleThroughTheFirst120Frames) {
  int movedAt121 = 0;
  for (int trial = 0; trial < 60; ++trial) {
    World w;
    w.clock.now = static_cast<uint32_t>(trial * 7919);
    MatchState s;
    SetGame(s, trial % 3, trial % 2 == 1);
    StartMatch(s, w, static_cast<uint32_t>(trial * 104729));
    for (int f = 1; f <= 120; ++f) {
      FrameStep(s, w.io);
      DecideResult(s);
      ASSERT_EQ(s.CursorCell[1], 8) << "trial " << trial << " frame " << f;
      ASSERT_EQ(s.PressState[1], PressKind::None) << "trial " << trial << " frame " << f;
      ASSERT_NE(s.TargetCell[1], kTargetPress);
    }
    EXPECT_EQ(w.sound.Count(Alias::SetX) + w.sound.Count(Alias::Penalty), 0);
    FrameStep(s, w.io);
    if (s.CursorCell[1] != 8) ++movedAt121;
  }
  // On frame 121 the computer acts: it moves wherever its target is not its own cell.
  EXPECT_GT(movedAt121, 0);
}

struct ReactionCase {
  int level;
  int earliest, latest;  // frames after "SET!!"
};

class ReactionTest : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(ReactionTest, EarliestAndLatestPressWithEqualScores) {
  const ReactionCase& c = GetParam();
  int earliest = 1000, latest = -1, missed = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    World w;
    w.clock.now = static_cast<uint32_t>(trial * 7919 + 3);
    MatchState s;
    MidRound(s, w, 121, c.level);  // the next frame is "SET!!"
    s.MatchClock = 1000;
    PlanTarget(s, w.io, 1);
    s.CursorCell[1] = s.TargetCell[1];  // waiting on its target
    int pressed = -1;
    for (int f = 0; s.Countdown > s.CloseMark(); ++f) {
      FrameStep(s, w.io);
      if (s.PressState[1] != PressKind::None) {
        pressed = f;
        break;
      }
    }
    if (pressed < 0) {
      ++missed;
      continue;
    }
    ASSERT_EQ(s.PressState[1], PressKind::Done);
    earliest = std::min(earliest, pressed);
    latest = std::max(latest, pressed);
  }
  EXPECT_EQ(missed, 0);
  EXPECT_EQ(earliest, c.earliest);
  EXPECT_EQ(latest, c.latest);
}

INSTANTIATE_TEST_SUITE_P(Levels, ReactionTest,
                         ::testing::Values(ReactionCase{0, 16, 51}, ReactionCase{2, 10, 27}),
                         [](const auto& test) { return LevelName(test.param.level); });

TEST(ComputerPlayer, BeingBehindMakesThePressEarlier) {
  // Level 0, 5000 points behind: the earliest press moves from 16 to 10 frames after
  // "SET!!" (the coarse step adds 2 x 3 frames).
  int earliest = 1000;
  for (int trial = 0; trial < 600; ++trial) {
    World w;
    w.clock.now = static_cast<uint32_t>(trial * 7919 + 5);
    MatchState s;
    MidRound(s, w, 121, 0);
    s.MatchClock = 1000;
    s.Score[0] = s.ShownScore[0] = 5000;
    PlanTarget(s, w.io, 1);
    s.CursorCell[1] = s.TargetCell[1];
    for (int f = 0; s.Countdown > s.CloseMark(); ++f) {
      FrameStep(s, w.io);
      if (s.PressState[1] != PressKind::None) {
        earliest = std::min(earliest, f);
        break;
      }
    }
  }
  EXPECT_EQ(earliest, 10);
}

TEST(ComputerPlayer, NoPressDecisionInTheRestOfTheRound) {
  World w;
  MatchState s;
  MidRound(s, w, 59, 2);
  s.MatchClock = 1000;
  PlanTarget(s, w.io, 1);
  s.CursorCell[1] = s.TargetCell[1];
  while (s.Countdown > 1) {
    FrameStep(s, w.io);
    ASSERT_NE(s.TargetCell[1], kTargetPress);
  }
  EXPECT_EQ(s.PressState[1], PressKind::None);
  EXPECT_EQ(Picture(s), ".........");
}

// The demonstration, played from its start: the frames of each player's press in a round,
// counted from "SET!!", or none.
struct DemoPress {
  int round, player, pressState, fromSet;
};

std::vector<DemoPress> DemonstrationPresses(World& w, int untilRound) {
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  std::vector<DemoPress> presses;
  PressKind before[2] = {PressKind::None, PressKind::None};
  while (s.RoundNumber <= untilRound) {
    FrameStep(s, w.io);
    for (int p = 0; p < kPlayers; ++p) {
      if (s.PressState[p] != before[p] && s.PressState[p] != PressKind::None)
        presses.push_back({s.RoundNumber, p, static_cast<int>(s.PressState[p]), 120 - s.Countdown});
      before[p] = s.PressState[p];
    }
  }
  return presses;
}

TEST(DemonstrationPlay, RoundOneBothMissAndRoundThreeBothFalseStart) {
  World w;
  const std::vector<DemoPress> presses = DemonstrationPresses(w, 3);
  std::vector<DemoPress> round1, round3;
  for (const DemoPress& d : presses) {
    if (d.round == 1) round1.push_back(d);
    if (d.round == 3) round3.push_back(d);
  }
  EXPECT_TRUE(round1.empty());
  ASSERT_EQ(round3.size(), 2u);
  // Player 1 first, 20 frames before "SET!!"; then player 0, 12 frames before.
  EXPECT_EQ(round3[0].player, 1);
  EXPECT_EQ(round3[0].pressState, 1);
  EXPECT_EQ(round3[0].fromSet, -20);
  EXPECT_EQ(round3[1].player, 0);
  EXPECT_EQ(round3[1].pressState, 1);
  EXPECT_EQ(round3[1].fromSet, -12);
}

TEST(DemonstrationPlay, ScriptedPressesOfRoundsZeroAndTwoSetOnTheirFrames) {
  World w;
  const std::vector<DemoPress> presses = DemonstrationPresses(w, 2);
  std::vector<std::array<int, 3>> got;
  for (const DemoPress& d : presses) got.push_back({d.round, d.player, d.fromSet});
  EXPECT_EQ(got, (std::vector<std::array<int, 3>>{{0, 0, 24}, {0, 1, 47}, {2, 1, 22}, {2, 0, 33}}));
}

}  // namespace
}  // namespace marule::test
