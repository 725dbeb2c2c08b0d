#include "app/match_loop.h"

#include <string>

#include "app/game_window.h"
#include "render/draw_match.h"

namespace marule {

namespace {

constexpr uint32_t kMusicPeriodMs = 192000;
constexpr uint32_t kMusicLatchMs = 2000;
constexpr int kResultFrames = 240;
constexpr int kDemoFrames = 8000;

const char* LevelName(int level) {
  switch (level) {
    case 0:
      return "易しい";
    case 1:
      return "普通";
    default:
      return "難しい";
  }
}

// Closes the curtain over the last match frame. Nothing else is drawn and no logic runs.
void CloseCurtain(GameWindow& w) {
  for (int width = 0; width <= 245; width += 5) {
    w.WaitFrame(w.FramePeriod());
    // Set after the wait, so the trace of the frame before still names its own loop.
    w.loop = LoopKind::MatchClosing;
    if (w.QuitRequested) return;
    if (w.AdvanceCadence()) {
      w.DrawCurtain(width);
      w.Present();
    }
  }
}

}  // namespace

void DrawMatchBackdrop(GameWindow& w) {
  Surface& wall = w.PicWall;
  DrawShadedEdges(wall);
  w.keyLegendDrawn = false;
  // "START" shows where the board reveal uncovers the backdrop. Its ink is kept to the
  // board panel's columns: the soft edge of its last letter would reach x 371, beside
  // the panel, and show there through the whole match.
  const Surface plain = wall;
  w.DrawText(wall, "START", 110, 120, RGB(60, 80, 60), 64);
  BlockCopy(wall, 0, 0, 110, kScreenHeight, plain, 0, 0);
  BlockCopy(wall, 371, 0, kScreenWidth - 371, kScreenHeight, plain, 371, 0);
  if (w.state.Mode != 0) return;

  const std::string level = std::string(": ") + LevelName(w.state.MatchChoice[1]);
  // The target in the scores' figures, the words after it in the text face.
  const std::string target = std::to_string(w.state.TargetScore);
  const int afterTarget = 375 + w.text().FiguresAdvance(target, 10);
  const struct {
    const std::string text;
    int x, y;
  } lines[] = {{"ゲームの難易度", 375, 220},
               {level, 430, 235},
               {target, 375, 270},
               {"点 先取", afterTarget, 270}};
  for (const auto& line : lines) {
    w.DrawText(wall, line.text, line.x, line.y, RGB(90, 60, 60), 10);
    w.DrawText(wall, line.text, line.x + 1, line.y, RGB(80, 50, 50), 10);
  }
}

void RestartMusicIfDue(MatchState& s, SoundSink& sound, uint32_t nowMs) {
  // On the wrapping 32-bit clock: the unsigned difference survives a wrap.
  const uint32_t r = (nowMs - static_cast<uint32_t>(s.MatchStartTime)) % kMusicPeriodMs;
  if (r < kMusicLatchMs && s.MusicLatch == 0) {
    sound.Play(Alias::BGM);
    s.MusicLatch = 1;
  } else if (r >= kMusicLatchMs && s.MusicLatch == 1) {
    s.MusicLatch = 0;
  }
}

void RunMatch(GameWindow& w) {
  MatchState& s = w.state;
  ResetMatch(s);
  if (w.QuitRequested) return;

  BeginMatch(s, w.io, w.platform.NowMs());
  w.DrawPhase = 0;
  // The panel of an earlier demonstration must not show through the opening curtain.
  w.NarrationWidth = 0;
  DrawMatchBackdrop(w);
  w.LoadCharaSheet();  // the title used PicChara as scratch; a bad file ends the program
  PrewarmMatchTexts(w);
  w.FpsMeter[0] = w.platform.NowMs();
  // Sent whatever the music setting: with music off the channel plays nothing.
  w.sound.Play(Alias::BGM);
  s.MusicLatch = 1;

  for (;;) {
    w.WaitFrame(w.FramePeriod());
    w.loop = LoopKind::Match;
    if (w.QuitRequested) return;  // a close: no curtain, no title
    if (w.MusicSetting == 0) RestartMusicIfDue(s, w.sound, w.platform.NowMs());
    if (FrameStep(s, w.io)) break;  // Esc
    DecideResult(s);
    if (w.AdvanceCadence()) {
      w.UpdateFpsMeter();
      DrawMatch(w);
    }
    if (s.ResultClock >= kResultFrames || (s.Mode == 1 && s.MatchClock >= kDemoFrames)) break;
  }

  if (w.QuitRequested) return;
  CloseCurtain(w);
  // The title runs next, from the top-level loop.
}

}  // namespace marule
