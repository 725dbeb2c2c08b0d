// A match frame draws only the tiles whose drawing differs from the frame before. Any
// operation that misstates what it draws, or any write that goes unnoticed, would leave
// old pixels behind, so whole matches are played twice, once as the game plays them and
// once with the last picture painted over after every frame (so every frame is drawn
// whole), and every presented picture must be the same.
#include "match_screen_fixture.h"

namespace marule {
namespace {

using namespace testing_support;

uint64_t PictureHash(const Surface& s) {
  uint64_t h = 1469598103934665603u;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) h = (h ^ s.Row(y)[x]) * 1099511628211u;
  return h;
}

// One match from its start to the title, the presented picture's hash after every frame.
std::vector<uint64_t> Play(bool demonstration, bool halfRate, bool wholeGround) {
  MatchScreen screen;
  const GameWindow& w = *screen.window;
  MatchContext match = screen.match();
  MatchState& s = match.State;
  Handover start;
  start.Match.Mode = demonstration ? MatchMode::Demonstration : MatchMode::Game;
  start.Match.IsComputer[0] = demonstration ? 1 : 0;
  start.Match.IsComputer[1] = 1;
  start.Match.MatchChoice[0] = start.Match.MatchChoice[1] = 1;
  match.Settings.HalfFrameRate = halfRate ? FrameRate::Fps30 : FrameRate::Fps60;
  std::vector<uint64_t> hashes;
  uint32_t presents = 0;
  screen.platform.onFrameBegin = [&](uint32_t frame) {
    // A game the user wins, for the result, its shake and the texts that come with it.
    if (!demonstration && frame == 1500) s.Score[0] = s.TargetScore;
  };
  screen.platform.onFrameEnd = [&](uint32_t) {
    if (screen.platform.presents() == presents) return;
    presents = screen.platform.presents();
    // The closing curtain draws over the match's last picture: the match's own end here.
    if (w.loop() != LoopKind::Match) return;
    hashes.push_back(PictureHash(screen.platform.shown()));
    // Paint over the picture just shown: the next frame is then drawn whole, and
    // anything it failed to draw shows up.
    if (wholeGround) match.Pics.PicBack.Clear(RGB(255, 0, 255));
  };
  RunMatch(match, start);
  screen.platform.Finish();
  return hashes;
}

// Each kind of match at each drawing rate, a test of its own so that they run side by side.
struct Kind {
  const char* name;
  bool demonstration, halfRate;
};
constexpr Kind kKinds[] = {
    {"Demonstration60", true, false},
    {"Demonstration30", true, true},
    {"Game60", false, false},
    {"Game30", false, true},
};

class MatchFrame : public ::testing::TestWithParam<Kind> {};

TEST_P(MatchFrame, EveryPictureAsIfDrawnWhole) {
  const Kind& kind = GetParam();
  const std::vector<uint64_t> played = Play(kind.demonstration, kind.halfRate, false);
  const std::vector<uint64_t> rebuilt = Play(kind.demonstration, kind.halfRate, true);
  ASSERT_EQ(played.size(), rebuilt.size());
  ASSERT_GT(played.size(), 500u);
  for (size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i], rebuilt[i]) << "presented picture " << i;
}

std::string KindName(const ::testing::TestParamInfo<Kind>& kind) {
  return kind.param.name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MatchFrame, ::testing::ValuesIn(kKinds), KindName);

}  // namespace
}  // namespace marule
