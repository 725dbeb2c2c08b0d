#include "app/match_loop.h"

#include "app/game_window.h"
#include "render/draw_match.h"

namespace marule {

namespace {

constexpr uint32_t kMusicPeriodMs = 192000;
constexpr uint32_t kMusicLatchMs = 2000;
constexpr int kResultFrames = 240;
constexpr int kDemoFrames = 8000;

// Closes the curtain over the last match frame. Nothing else is drawn and no logic runs.
void CloseCurtain(GameWindow& w) {
  for (int width = 0; width <= 245; width += 5) {
    w.WaitFrame(w.FramePeriod());
    // Set after the wait, so the trace of the frame before still names its own loop.
    w.Loop = LoopKind::MatchClosing;
    if (w.QuitRequested) return;
    if (w.AdvanceCadence()) {
      DrawCurtain(w.Pics, width);
      w.Present();
    }
  }
}

}  // namespace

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

void ResultJingle(const MatchState& s, SoundSink& sound) {
  if (s.ResultClock != 12) return;
  if (s.MatchResult == 1) sound.Play(Alias::WinO);
  if (s.MatchResult == 2) sound.Play(Alias::WinX);
}

void UnlockExtraGame(const MatchState& s, GameSettings& settings) {
  if (s.MatchResult == 1 && s.MatchChoice[1] == 2) settings.ExtraUnlocked = 1;
}

void RunMatch(GameWindow& w) {
  MatchState& s = w.State;
  ResetMatch(s);
  if (w.QuitRequested) return;

  BeginMatch(s, w.Io, w.Host.NowMs());
  w.RestartCadence();
  // The panel of an earlier demonstration must not show through the opening curtain.
  w.Display.NarrationWidth = 0;
  {
    MatchView view = w.MatchScreen();
    DrawMatchBackdrop(view);
  }
  w.LoadCharaSheet();  // the title used PicChara as scratch; a bad file ends the program
  PrewarmMatchTexts(w.Text, s.Mode == 1);
  w.Cadence.Fps.StampMs = w.Host.NowMs();
  // Sent whatever the music setting: with music off the channel plays nothing.
  w.Sound.Play(Alias::BGM);
  s.MusicLatch = 1;

  for (;;) {
    w.WaitFrame(w.FramePeriod());
    w.Loop = LoopKind::Match;
    if (w.QuitRequested) return;  // a close: no curtain, no title
    if (w.Settings.MusicSetting == OnOff::On) RestartMusicIfDue(s, w.Sound, w.Host.NowMs());
    if (FrameStep(s, w.Io)) break;  // Esc
    DecideResult(s);
    // On every frame, drawn or not: at "30 FPS" the frame on which ResultClock reaches 12
    // is undrawn in every other match, and the jingle would be lost with it.
    ResultJingle(s, w.Sound);
    if (w.AdvanceCadence()) {
      w.UpdateFpsMeter();
      UnlockExtraGame(s, w.Settings);
      MatchView view = w.MatchScreen();
      DrawMatch(view);
      w.Present();
    }
    if (s.ResultClock >= kResultFrames || (s.Mode == 1 && s.MatchClock >= kDemoFrames)) break;
  }

  if (w.QuitRequested) return;
  CloseCurtain(w);
  // The title runs next, from the top-level loop.
}

}  // namespace marule
