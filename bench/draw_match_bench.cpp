// How long DrawMatch takes on recorded states: a quiet board, a full board with effects,
// a result frame and a narration frame. Run from the build folder; prints the figures.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "draw/sprite_sheet.h"
#include "draw/ttf/font_glyphs.h"
#include "match/engine.h"
#include "render/draw_match.h"

namespace {

using namespace marule;

// Only what drawing a match frame is handed: the surfaces, the text, the state.
struct Screen {
  Screen() {
    pics.PicBack.Resize(kScreenWidth, kScreenHeight);
    pics.PicWall.Resize(kScreenWidth, kScreenHeight);
    pics.PicCurtain.Resize(kScreenWidth, kScreenHeight);
    DrawShadedEdges(pics.PicCurtain);
    std::string why;
    if (!LoadSpriteSheet(MARULE_BUILD_DIR, "chara.bmp", pics.PicChara, &why))
      throw std::runtime_error(why);
    FillDemoTables(state);
    MatchState& s = state;
    s.Mode = MatchMode::Game;
    s.MatchChoice[1] = 1;
    s.TargetScore = 8000;
    s.CursorCell[0] = 0;
    s.CursorCell[1] = 8;
    s.Countdown = 200;
    s.ReadyClock = 100;
    s.MatchClock = 1000;
    s.RoundNumber = 3;
    MatchView v = view();
    DrawMatchBackdrop(v);
    PrewarmMatchTexts(text, texts, false);
  }
  MatchView view() { return {pics, text, state, display, 30, texts}; }
  Surfaces pics;
  FontText text;
  Texts texts{Language::Japanese};
  MatchState state;
  MatchDisplay display;
};

void Quiet(Screen&) {}

// Every cell busy: line effects with shaking pieces, a removal, a reopening, set rings;
// the window open with "SET!!" shaking, the burst, counting scores and readouts.
void Busy(Screen& sc) {
  MatchState& s = sc.state;
  const uint8_t owners[9] = {1, 1, 1, 2, 3, 0, 2, 2, 1};
  const uint8_t kinds[9] = {1, 1, 1, 0, 2, 3, 0, 1, 1};
  for (int n = 0; n < 9; ++n) {
    BoardCell& c = s.Cell(n);
    c.Owner = owners[n];
    c.EffectKind = kinds[n];
    c.EffectFrame = static_cast<uint8_t>(5 + 2 * n);
    c.EffectLength = 30;
    c.EffectPlayer = static_cast<uint8_t>(n % 2);
    c.BlockFlash = n == 3 ? 10 : 0;
  }
  s.PiecesOnBoard[0] = 4;
  s.PiecesOnBoard[1] = 3;
  s.Countdown = 100;
  s.PressState[0] = PressKind::Done;
  s.ReactionFrames[0] = 25;
  s.Score[0] = 5300;
  s.ShownScore[0] = 4100;
  s.Score[1] = 2200;
  s.ShownScore[1] = 2000;
}

void Result(Screen& sc) {
  Busy(sc);
  MatchState& s = sc.state;
  s.Countdown = 40;
  s.MatchResult = Outcome::Player0Won;
  s.ResultClock = 20;
}

void Narration(Screen& sc) {
  Busy(sc);
  MatchState& s = sc.state;
  s.Mode = MatchMode::Demonstration;
  s.MatchClock = 650;
  sc.display.NarrationWidth = 240;
  PrewarmMatchTexts(sc.text, sc.texts, true);
}

void DrawMatchOn(benchmark::State& bench, void (*setUp)(Screen&)) {
  Screen screen;
  setUp(screen);
  MatchView view = screen.view();
  for (auto _ : bench) {
    // The shakes too, as every drawn frame of a match takes them.
    DrawMatch(view, TakeShakes(screen.state, screen.state.Random));
    benchmark::DoNotOptimize(screen.pics.PicBack.data());
  }
}

BENCHMARK_CAPTURE(DrawMatchOn, quiet_board, Quiet)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawMatchOn, busy_board, Busy)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawMatchOn, result_shake, Result)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawMatchOn, narration, Narration)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
