// Match start and result, whole matches, the invariant soak and a pinned replay.
#include <gtest/gtest.h>

#include <algorithm>

#include "fakes.h"
#include "support/invariants.h"
#include "support/soak.h"

namespace marule::test {
namespace {

// The state is dirtied first, because on a fresh MatchState a reset that did nothing could pass.
// Lay leaves piece counts of 4 and 3 here, so the later zero counts are a real check as well.
TEST(MatchStart, ResetClearsTheBoardAndThePlayersButKeepsTheRest) {
  MatchState s;
  Lay(s, "OX#oxO#XO");
  for (int n = 0; n < kCells; ++n) {
    BoardCell& c = s.Cell(n);
    c.Age = 5;
    c.LockRounds = 1;
    c.EffectFrame = 9;
    c.EffectLength = 30;
    c.EffectKind = kEffectReopen;
    c.EffectPlayer = 1;
    c.Weight = 77;
    c.BlockFlash = 4;
  }
  s.MatchClock = 4000;
  s.ResultClock = 12;
  s.MatchResult = Outcome::Player1Won;
  s.Score[0] = s.ShownScore[1] = 900;
  s.PressState[0] = PressKind::FalseStart;
  s.CursorCell[0] = 4;
  s.CursorCell[1] = 3;
  s.KeyDelay[1] = 7;
  s.ReactionFrames[0] = 30;

  ResetMatch(s);

  for (int n = 0; n < kCells; ++n) {
    const BoardCell& c = s.Cell(n);
    EXPECT_EQ(c.Owner, kEmpty);
    EXPECT_EQ(c.Fresh, 0);
    EXPECT_EQ(c.Age, 0);
    EXPECT_EQ(c.LockRounds, 0);
    EXPECT_EQ(c.EffectFrame, 0);
    EXPECT_EQ(c.EffectLength, 1);
    EXPECT_EQ(c.BlockFlash, 0);
    EXPECT_EQ(c.EffectKind, kEffectReopen);  // only read while an effect runs
    EXPECT_EQ(c.EffectPlayer, 1);
    EXPECT_EQ(c.Weight, 77);
  }
  EXPECT_EQ(s.MatchClock, 0);
  EXPECT_EQ(s.ResultClock, 0);
  EXPECT_EQ(s.MatchResult, Outcome::Running);
  // The cursors were moved to 4 and 3 above; the reset puts them in opposite corners, cells 0 and
  // 8.
  EXPECT_EQ(s.CursorCell[0], 0);
  EXPECT_EQ(s.CursorCell[1], 8);
  for (int p = 0; p < kPlayers; ++p) {
    EXPECT_EQ(s.Score[p], 0);
    EXPECT_EQ(s.ShownScore[p], 0);
    EXPECT_EQ(s.PressState[p], PressKind::None);
    EXPECT_EQ(s.PiecesOnBoard[p], 0);
  }
  EXPECT_EQ(s.KeyDelay[1], 7);         // carried over
  EXPECT_EQ(s.ReactionFrames[0], 30);  // carried over
}

// Mode 1 is the demonstration, which sets its own level, so the level column matters to the games
// alone.
struct StartCase {
  const char* name;
  int mode, extra, level;
  int target;
  int shortest, longest;  // the first round's Countdown
};

// First rounds of ordinary games run 120 longer than later ones: Easy has 240 to 359 later, 360 to
// 479 here. The extra game halves the first-round range, rounding down, so Normal's 315 to 494
// becomes 157 to 247, and it doubles the target.
const StartCase kStartCases[] = {
    {"Easy", 0, 0, 0, 5000, 360, 479},
    {"Normal", 0, 0, 1, 8000, 315, 494},
    {"Hard", 0, 0, 2, 10000, 270, 509},
    {"ExtraEasy", 0, 1, 0, 10000, 180, 239},
    {"ExtraNormal", 0, 1, 1, 16000, 157, 247},
    {"ExtraHard", 0, 1, 2, 20000, 135, 254},
    {"Demonstration", 1, 0, 1, 8000, 1510, 1510},
};

class MatchStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(MatchStartTest, TargetFirstRoundAndStartValues) {
  const StartCase& c = GetParam();
  int lo = 100000, hi = -1;
  for (int trial = 0; trial < 3000; ++trial) {
    World w;
    w.clock.now = static_cast<uint32_t>(trial * 6151);
    MatchState s;
    s.Random.Seed(trial);
    if (c.mode == 1) {
      SetDemonstration(s);
    } else {
      SetGame(s, c.level, c.extra == 1);
    }
    const uint32_t clockMs = 0xFFFFFF00u + static_cast<uint32_t>(trial);
    StartMatch(s, w, clockMs);
    lo = std::min<int>(lo, s.Countdown);
    hi = std::max<int>(hi, s.Countdown);
    if (trial > 0) continue;
    EXPECT_EQ(s.TargetScore, c.target);
    EXPECT_EQ(s.RoundNumber, 0);
    EXPECT_EQ(s.ReadyClock, -48);
    EXPECT_EQ(s.HeldKeys[0], kHeldAction);
    EXPECT_EQ(s.HeldKeys[1], kHeldAction);
    EXPECT_EQ(s.MatchStartTime, static_cast<int32_t>(clockMs));
    EXPECT_EQ(w.clock.readings, c.mode == 1 ? 1 : 3);  // the reseed, and each game planning's
    for (int n = 0; n < kCells; ++n) {
      EXPECT_EQ(s.Cell(n).Owner, kEmpty);
      EXPECT_EQ(s.Cell(n).EffectFrame, 0);
    }
  }
  EXPECT_EQ(lo, c.shortest);
  EXPECT_EQ(hi, c.longest);
}

// gtest needs these names to be unique and free of spaces and punctuation, which the name column
// has to respect.
INSTANTIATE_TEST_SUITE_P(Kinds, MatchStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Collecting frame numbers catches a repeated sound as well as a late one. The shortest first
// round at this level is 315 frames, so no second round starts within the 150.
TEST(MatchStart, ReadySoundsFortyEightFramesAfterTheStart) {
  World w;
  MatchState s;
  SetGame(s, 1);
  StartMatch(s, w);
  std::vector<int> readyFrames;
  for (int f = 1; f <= 150; ++f) {
    w.sound.Clear();
    FrameStep(s, w.io);
    if (w.sound.Count(Alias::Ready) > 0) readyFrames.push_back(f);
  }
  EXPECT_EQ(readyFrames, std::vector<int>{48});
}

TEST(MatchStart, EscIsIgnoredOnTheFirstFrameAndTakenOnTheSecond) {
  World w;
  MatchState s;
  SetGame(s, 0);
  StartMatch(s, w);
  w.keys.Hold(Key::Esc);
  EXPECT_FALSE(FrameStep(s, w.io));
  // Read between the two frames, so the clock + 1 expected below is the second frame's own step:
  // the clock advances before Esc ends the frame.
  const int clock = s.MatchClock;
  EXPECT_TRUE(FrameStep(s, w.io));
  // The frame ends at the test: no input is taken on it.
  EXPECT_EQ(s.MatchClock, clock + 1);
  EXPECT_EQ(w.keys.Queries(Key::Left), 2);  // the first frame's refresh and chain only
}

TEST(MatchStart, TheDemonstrationsPlayerZeroHoldsTheActionBitUntilOnTarget) {
  // Player 0's simulated strokes decide when Esc is taken in the demonstration.
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w);
  w.keys.Hold(Key::Esc);
  EXPECT_FALSE(FrameStep(s, w.io));  // HeldKeys(0) is 16 at the start
  EXPECT_TRUE(FrameStep(s, w.io));   // the cursor started on its target: the bit cleared
}

// Results are the Outcome values as numbers: 0 running, 1 player 0 won, 2 player 1 won, 3 a draw.
struct ResultCase {
  int score0, score1;
  int result;
};

class ResultTest : public ::testing::TestWithParam<ResultCase> {};

// Reaching the target decides, not the higher score, so 9100 against 8300 is still a draw at 8000.
// The first deciding call rounds the shown scores down to a multiple of 50: 8000 - 1230 = 6770
// becomes 6750.
TEST_P(ResultTest, DecidedByTheTargetScore) {
  const ResultCase& c = GetParam();
  MatchState s;
  s.TargetScore = 8000;
  s.Score[0] = c.score0;
  s.Score[1] = c.score1;
  s.ShownScore[0] = std::max(c.score0 - 1230, 0);
  s.ShownScore[1] = std::max(c.score1 - 70, 0);
  DecideResult(s);
  EXPECT_EQ(static_cast<int>(s.MatchResult), c.result);
  EXPECT_EQ(s.ResultClock, c.result != 0 ? 1 : 0);
  if (c.result != 0) {
    EXPECT_EQ(s.ShownScore[0] % 50, 0);
    EXPECT_EQ(s.ShownScore[0], (std::max(c.score0 - 1230, 0) / 50) * 50);
    EXPECT_EQ(s.ShownScore[1], (std::max(c.score1 - 70, 0) / 50) * 50);
    // A further call keeps the result and advances ResultClock.
    DecideResult(s);
    EXPECT_EQ(s.ResultClock, 2);
    EXPECT_EQ(static_cast<int>(s.MatchResult), c.result);
  }
}

INSTANTIATE_TEST_SUITE_P(Scores, ResultTest,
                         ::testing::Values(ResultCase{7900, 7900, 0}, ResultCase{8000, 7900, 1},
                                           ResultCase{7900, 8000, 2}, ResultCase{8000, 8000, 3},
                                           ResultCase{9100, 8300, 3}, ResultCase{0, 12000, 2}),
                         [](const auto& test) {
                           return "Scores" + std::to_string(test.param.score0) + "And" +
                                  std::to_string(test.param.score1);
                         });

TEST(MatchEnd, BothReachingTheTargetOnOneFrameIsADraw) {
  // Both have a standing line and stand 200 short: the window close pays both at once.
  World w;
  MatchState s;
  // MidRound resets board and scores, so the scene must be laid out after it. A Countdown of 61
  // becomes 60 in the next frame, which is the window close.
  MidRound(s, w, 61, 0);
  Lay(s, "OOOXXX...");
  s.Score[0] = s.Score[1] = 4800;
  s.ShownScore[0] = 4730;
  s.ShownScore[1] = 4800;
  FrameStep(s, w.io);
  DecideResult(s);
  EXPECT_EQ(s.TargetScore, 5000);
  EXPECT_EQ(s.Score[0], 5000);
  EXPECT_EQ(s.Score[1], 5000);
  EXPECT_EQ(s.MatchResult, Outcome::Draw);
  EXPECT_EQ(s.ShownScore[0], 4700);  // 4740 after this frame's climb, then rounded down
  EXPECT_EQ(s.ShownScore[1], 4800);
}

TEST(MatchEnd, AfterTheResultTheRoundFreezesAndInputGoesOn) {
  World w;
  MatchState s;
  MidRound(s, w, 101, 0);
  s.Score[1] = 5000;
  // The shown score climbs by 10 to 4020 in this frame, then the decision rounds it down to 4000.
  // From there 20 frames of 50 reach 5000 exactly.
  s.ShownScore[1] = 4010;
  FrameStep(s, w.io);
  DecideResult(s);
  ASSERT_EQ(s.MatchResult, Outcome::Player1Won);
  EXPECT_EQ(s.ShownScore[1], 4000);
  const int countdown = s.Countdown, clock = s.MatchClock, ready = s.ReadyClock;
  for (int f = 0; f < 20; ++f) {
    FrameStep(s, w.io);
    DecideResult(s);
    EXPECT_EQ(s.ShownScore[1], std::min(4000 + 50 * (f + 1), 5000));
  }
  // Countdown is frozen at 100, inside the window, which is why the press further down can still
  // set a piece.
  EXPECT_EQ(s.Countdown, countdown);
  EXPECT_EQ(s.MatchClock, clock);
  EXPECT_EQ(s.ReadyClock, ready);
  EXPECT_EQ(s.ResultClock, 21);
  // A press in the frozen window still acts on the board.
  w.keys.Hold(Key::Z);
  FrameStep(s, w.io);
  EXPECT_EQ(Picture(s), "o........");
  EXPECT_EQ(s.MatchResult, Outcome::Player1Won);
}

// Plays a whole match from its start with player 0's keys left alone; returns the frames.
int PlayToTheEnd(MatchState& s, World& w, int* resultFrame) {
  int frames = 0;
  *resultFrame = -1;
  // Three ways out: 240 result frames, clock 8000 in the demonstration, or a frame cap that lets a
  // match without an end fail its expectations instead of hanging. DecideResult has to follow each
  // step, since it advances ResultClock.
  for (;;) {
    EXPECT_FALSE(FrameStep(s, w.io));
    DecideResult(s);
    ++frames;
    if (*resultFrame < 0 && s.MatchResult != Outcome::Running) *resultFrame = frames;
    if (s.ResultClock == 240) return frames;
    if (s.Mode == MatchMode::Demonstration && s.MatchClock == 8000) return frames;
    if (frames > 300000) return frames;
  }
}

struct GameCase {
  int level;
  bool extra;
  int target;
};

class WholeGameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(WholeGameTest, ComputerReachesTheTarget) {
  const GameCase& c = GetParam();
  World w;
  MatchState s;
  SetGame(s, c.level, c.extra);
  StartMatch(s, w, 77777);
  int resultFrame = 0;
  const int frames = PlayToTheEnd(s, w, &resultFrame);
  EXPECT_EQ(s.TargetScore, c.target);
  EXPECT_EQ(s.MatchResult, Outcome::Player1Won);
  EXPECT_GE(s.Score[1], c.target);
  EXPECT_EQ(s.Score[0], 0);
  // ResultClock is already 1 on the frame of the result, so 240 comes 239 frames later.
  EXPECT_EQ(frames - resultFrame, 239);
  EXPECT_EQ(s.ShownScore[1], s.Score[1]);
  EXPECT_GT(w.sound.Count(Alias::SetX), 0);
  EXPECT_EQ(w.sound.Count(Alias::SetO), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeGameTest,
                         ::testing::Values(GameCase{0, false, 5000}, GameCase{1, false, 8000},
                                           GameCase{2, false, 10000}, GameCase{0, true, 10000},
                                           GameCase{1, true, 16000}, GameCase{2, true, 20000}),
                         [](const auto& test) {
                           return LevelName(test.param.level, test.param.extra);
                         });

TEST(WholeRun, DemonstrationReachesClock8000) {
  World w;
  MatchState s;
  SetDemonstration(s);
  StartMatch(s, w, 4242);
  int resultFrame = 0;
  const int frames = PlayToTheEnd(s, w, &resultFrame);
  EXPECT_EQ(frames, 8000);
  EXPECT_EQ(s.MatchClock, 8000);
  EXPECT_EQ(s.MatchResult, Outcome::Running);
  // Rounds 0 to 9 last 1510 + 580 + 600 + 210 + 700 + 740 + 690 + 930 + 650 + 740 = 7350 frames.
  // Round 10 reuses the last delay and would end at 8090, so clock 8000 falls inside it.
  EXPECT_EQ(s.RoundNumber, 10);
}

// Invariants that hold prove little if few matches were played or some results did not occur, so
// the counts are asserted too.
TEST(Invariants, SoakAcrossEveryModeAndLevel) {
  const SoakReport r = RunSoak(300000, 20261218);
  EXPECT_TRUE(r.invariantsHeld) << r.failure;
  EXPECT_GE(r.matches, 20u);  // every kind of match at least twice
  EXPECT_GT(r.results[0], 0u);
  EXPECT_GT(r.results[1], 0u);
  EXPECT_GT(r.results[2], 0u);
}

TEST(Invariants, TheWatchSeesABrokenState) {
  World w;
  MatchState s;
  SetGame(s, 1);
  StartMatch(s, w);
  struct Breakage {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture anything.
    void (*apply)(MatchState&);
  };
  // Each entry breaks one rule: cursor cell 9 is one past the board, and a shown score of 10 runs
  // ahead of a score of 0. The last entry keeps board and piece count in agreement, so that it
  // aims at the limit of one set a round.
  const Breakage breakages[] = {
      {"PiecesOnBoard", [](MatchState& m) { m.PiecesOnBoard[0] = 1; }},
      {"ShownScore ahead", [](MatchState& m) { m.ShownScore[1] = 10; }},
      {"Fresh on a cell", [](MatchState& m) { m.Cell(3).Fresh = 1; }},
      {"CursorCell", [](MatchState& m) { m.CursorCell[0] = 9; }},
      {"Score", [](MatchState& m) { m.Score[0] = 150; }},
      {"PressState", [](MatchState& m) { m.PressState[1] = PressKind::Done; }},
      {"two sets in a round",
       [](MatchState& m) {
         m.Cell(0).Owner = m.Cell(1).Owner = kPieceO;
         m.PiecesOnBoard[0] = 2;
         m.PressState[0] = PressKind::Done;
       }},
  };
  for (const Breakage& b : breakages) {
    // A copy for each breakage keeps them from adding up. The check that must pass first shows
    // that the later failure comes from the breakage and not from the scene.
    MatchState t = s;
    InvariantWatch watch;
    watch.Start(t);
    FrameStep(t, w.io);
    DecideResult(t);
    ASSERT_TRUE(watch.Check(t)) << watch.Failure();
    FrameStep(t, w.io);
    DecideResult(t);
    b.apply(t);
    EXPECT_FALSE(watch.Check(t)) << b.what;
    EXPECT_FALSE(watch.Failure().empty());
  }
}

// A replay of a fixed scene: a seeded normal game with scripted keys for player 0.
TEST(Determinism, ScriptedGameReplaysToItsKnownEnd) {
  World w;
  // The replay depends on the clock, the generator's seed and the start time given to StartMatch,
  // so all three are fixed.
  w.clock.now = 31337;
  MatchState s;
  s.Random.Seed(99);
  SetGame(s, 1);
  StartMatch(s, w, 123456);
  int frames = 0;
  while (s.ResultClock < 240 && frames < 100000) {
    w.keys.ReleaseAll();
    // Countdown is read before the step lowers it. The action key therefore goes down at 105, 96,
    // 87 or 78 and lands 16, 25, 34 or 43 frames after the mark at 120.
    const int f = frames;
    // The action key at a reaction time that changes from round to round, the cursor keys
    // now and then.
    if (s.Countdown == 105 - 9 * (s.RoundNumber % 4)) w.keys.Hold(Key::Z);
    // The four intervals are primes, so strokes seldom coincide: right and down share frame 0 and
    // then not until 53 * 71 = 3763.
    if (f % 53 == 0) w.keys.Hold(Key::Right);
    if (f % 71 == 0) w.keys.Hold(Key::Down);
    if (f % 89 == 0) w.keys.Hold(Key::Left);
    if (f % 97 == 0) w.keys.Hold(Key::Up);
    ASSERT_FALSE(FrameStep(s, w.io));
    DecideResult(s);
    ++frames;
  }
  // One string holds the whole end state, so a mismatch prints all of it at once.
  const std::string got = "result " + std::to_string(static_cast<int>(s.MatchResult)) + " scores " +
                          std::to_string(s.Score[0]) + " " + std::to_string(s.Score[1]) +
                          " clock " + std::to_string(s.MatchClock) + " round " +
                          std::to_string(s.RoundNumber) + " board " + Picture(s);
  EXPECT_EQ(got, "result 2 scores 1600 8600 clock 4181 round 13 board #XXXxOXO.");
}

TEST(Determinism, DemonstrationReplaysToItsKnownEnd) {
  World w;
  w.clock.now = 8080;
  MatchState s;
  s.Random.Seed(7);
  SetDemonstration(s);
  StartMatch(s, w, 1000);
  int resultFrame = 0;
  PlayToTheEnd(s, w, &resultFrame);
  // Clock and round are left out because the whole-run test above already pins them for the
  // demonstration.
  const std::string got = "scores " + std::to_string(s.Score[0]) + " " +
                          std::to_string(s.Score[1]) + " board " + Picture(s);
  EXPECT_EQ(got, "scores 1800 500 board #O#OXXO.#");
}

}  // namespace
}  // namespace marule::test
