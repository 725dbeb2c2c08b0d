// The match loop as a whole, on the headless platform's virtual clock: how a match ends
// (result, Esc, close request, demonstration clock), the closing curtain, the music
// restarts. These run the real match engine.
#include "match_screen_fixture.h"

namespace marule {
namespace {

using namespace testing_support;

class RecordingSink final : public SoundSink {
 public:
  void Play(Alias alias) override { plays.push_back(alias); }
  std::vector<Alias> plays;
};

TEST(MusicRestart, OncePerPeriodOfMatchTimeAlsoAcrossTheClockWrap) {
  for (const uint32_t start : {1000000u, 0xFFFFFFFFu - 100000u}) {
    SCOPED_TRACE(start);
    MatchState s;
    s.MatchStartTime = static_cast<int32_t>(start);
    s.MusicLatch = true;  // the match start played the tune
    RecordingSink sink;
    std::vector<uint32_t> at;
    uint32_t phase = 0;
    for (uint32_t t = 0; t < 400000; t += 17 - (phase++ % 3) / 2) {
      const size_t before = sink.plays.size();
      RestartMusicIfDue(s, sink, start + t);
      if (sink.plays.size() != before) at.push_back(t);
    }
    ASSERT_EQ(at.size(), 2u);
    EXPECT_GE(at[0], 192000u);
    EXPECT_LT(at[0], 192000u + 20);
    EXPECT_GE(at[1], 384000u);
    EXPECT_LT(at[1], 384000u + 20);
    for (Alias a : sink.plays) EXPECT_EQ(a, Alias::BGM);
  }
}

// A window after start-up with the match parameters of a game or the demonstration.
struct LoopRun {
  struct Frame {
    LoopKind loop;
    int resultClock;
    int matchClock;
    uint32_t presents;
  };

  explicit LoopRun(HeadlessConfig config = {}) : screen(std::move(config)) {
    screen.platform.onFrameEnd = [this](uint32_t) {
      if (inject) inject(*this);
      const MatchState& s = screen.window->state();
      frames.push_back(
          {screen.window->loop(), s.ResultClock, s.MatchClock, screen.platform.presents()});
    };
  }
  void Game(int level) {
    MatchSetup& s = start.Match;
    s.Mode = MatchMode::Game;
    s.ExtraGame = 0;
    s.IsComputer[0] = 0;
    s.IsComputer[1] = 1;
    s.MatchChoice[1] = static_cast<uint8_t>(level);
  }
  void Demo() {
    MatchSetup& s = start.Match;
    s.Mode = MatchMode::Demonstration;
    s.ExtraGame = 0;
    s.IsComputer[0] = s.IsComputer[1] = 1;
    s.MatchChoice[0] = s.MatchChoice[1] = 1;
  }
  void Run() {
    MatchContext match = screen.match();
    RunMatch(match, start);
    screen.platform.Finish();
  }
  int Count(LoopKind kind) const {
    int n = 0;
    for (const Frame& f : frames) n += f.loop == kind;
    return n;
  }
  // Presents made while the closing ran.
  uint32_t ClosingPresents() const {
    uint32_t before = 0, after = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].loop == LoopKind::MatchClosing && before == 0 && i > 0)
        before = frames[i - 1].presents;
      if (frames[i].loop == LoopKind::MatchClosing) after = frames[i].presents;
    }
    return after - before;
  }

  MatchScreen screen;
  Handover start;  // what the title would hand the match
  std::function<void(LoopRun&)> inject;
  std::vector<Frame> frames;
};

TEST(MatchLoop, ResultShowsFor240FramesThenTheCurtainCloses) {
  for (const int half : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "HalfFrameRate " << +half);
    LoopRun run;
    run.Game(0);
    run.screen.match().Settings.HalfFrameRate = static_cast<FrameRate>(half);
    // The user reaches the target on the 100th frame.
    run.inject = [](LoopRun& r) {
      if (r.frames.size() == 100) r.screen.state().Score[0] = r.screen.state().TargetScore;
    };
    run.Run();
    size_t decided = 0;
    while (decided < run.frames.size() && run.frames[decided].resultClock == 0) ++decided;
    ASSERT_LT(decided, run.frames.size());
    EXPECT_EQ(run.frames[decided].resultClock, 1);
    // The result frame and 239 more, then 50 closing steps and back to the title.
    ASSERT_EQ(run.frames.size(), decided + 240 + 50);
    EXPECT_EQ(run.frames[decided + 239].loop, LoopKind::Match);
    EXPECT_EQ(run.frames[decided + 239].resultClock, 240);
    EXPECT_EQ(run.Count(LoopKind::MatchClosing), 50);
    EXPECT_EQ(run.ClosingPresents(), half ? 25u : 50u);
    EXPECT_EQ(run.screen.window->state().MatchResult, Outcome::Player0Won);
  }
}

// The winner's jingle comes once, on the frame whose ResultClock reaches 12, whether that
// frame is drawn or not: at "30 FPS" every second frame is not.
TEST(MatchLoop, TheResultJinglePlaysOnceAtEitherFrameRateWhicheverFrameDecides) {
  for (const int half : {0, 1})
    for (const size_t decideAfter : {100u, 101u})
      for (const int winner : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "HalfFrameRate " << +half << ", decided after "
                                          << decideAfter << ", winner " << winner);
        LoopRun run;
        run.Game(0);
        run.screen.match().Settings.HalfFrameRate = static_cast<FrameRate>(half);
        run.inject = [&](LoopRun& r) {
          MatchState& s = r.screen.state();
          if (r.frames.size() == decideAfter) s.Score[winner] = s.TargetScore;
        };
        run.Run();
        const char* jingle = winner == 0 ? "play WinO notify from 0" : "play WinX notify from 0";
        EXPECT_EQ(run.screen.media.Count(jingle), 1);
        EXPECT_EQ(run.screen.media.Count(winner == 0 ? "play WinX notify from 0"
                                                     : "play WinO notify from 0"),
                  0);
      }
}

TEST(MatchLoop, EscLeavesThroughTheClosingAndACloseLeavesAtOnce) {
  {
    HeadlessConfig config;
    config.events.push_back({30, Key::Esc, KeyEventKind::Press});
    LoopRun run(config);
    run.Game(1);
    run.Run();
    EXPECT_EQ(run.Count(LoopKind::Match), 30);
    EXPECT_EQ(run.Count(LoopKind::MatchClosing), 50);
    // The curtain closes over the last match frame: fully shut at the end.
    EXPECT_EQ(run.screen.platform.shown().At(240, 180),
              run.screen.window->pics().PicCurtain.At(240, 180));
  }
  {
    HeadlessConfig config;
    config.closeAfterFrames = 40;
    LoopRun run(config);
    run.Game(1);
    run.Run();
    EXPECT_EQ(run.Count(LoopKind::MatchClosing), 0);
    EXPECT_LE(run.frames.size(), 41u);
    EXPECT_FALSE(run.screen.platform.presentedAfterClose());
  }
}

TEST(MatchLoop, AMatchEnteredAfterACloseOnlyResets) {
  LoopRun run;
  run.Game(1);
  GameWindow& w = *run.screen.window;
  run.screen.state().Score[0] = 300;
  w.OnCloseRequest();
  const uint32_t presents = run.screen.platform.presents();
  const uint32_t frame = run.screen.platform.frame();
  const Surface wall = w.pics().PicWall;
  run.Run();
  EXPECT_EQ(w.state().Score[0], 0);
  EXPECT_EQ(run.screen.platform.presents(), presents);
  EXPECT_EQ(run.screen.platform.frame(), frame);
  EXPECT_EQ(w.pics().PicWall.At(240, 180), wall.At(240, 180));
}

TEST(MatchLoop, DemonstrationEndsWhenItsClockReaches8000) {
  LoopRun run;
  run.Demo();
  run.screen.match().Settings.HalfFrameRate = FrameRate::Fps30;
  run.Run();
  int last = 0, lastClock = 0;
  for (const auto& f : run.frames)
    if (f.loop == LoopKind::Match) ++last, lastClock = f.matchClock;
  EXPECT_EQ(lastClock, 8000);
  EXPECT_EQ(last, 8000);
  EXPECT_EQ(run.Count(LoopKind::MatchClosing), 50);
}

TEST(MatchLoop, MusicRestartsAt192And384SecondsOfMatchTime) {
  HeadlessConfig config;
  config.closeAfterFrames = 60 * 390;  // 390 s
  LoopRun run(config);
  // Nobody scores: both players on the keyboard, nobody presses.
  run.Game(0);
  run.start.Match.IsComputer[1] = 0;
  run.screen.media.Clear();
  run.Run();
  EXPECT_EQ(run.Count(LoopKind::MatchClosing), 0);
  EXPECT_EQ(run.screen.media.Count("play BGM notify from 0"), 3);  // start, 192 s, 384 s
}

}  // namespace
}  // namespace marule
