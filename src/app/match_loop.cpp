#include "app/match_loop.h"

#include "app/game_window.h"
#include "render/draw_match.h"

namespace marule {

namespace {

constexpr uint32_t kMusicPeriodMs = 192000;
constexpr uint32_t kMusicLatchMs = 2000;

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
  if (s.MatchResult == Outcome::Player0Won) sound.Play(Alias::WinO);
  if (s.MatchResult == Outcome::Player1Won) sound.Play(Alias::WinX);
}

void UnlockExtraGame(const MatchState& s, GameSettings& settings) {
  if (s.MatchResult == Outcome::Player0Won && s.MatchChoice[1] == kHardLevel)
    settings.ExtraUnlocked = 1;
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
  PrewarmMatchTexts(w.Text, w.Lang, s.Mode == MatchMode::Demonstration);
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
    if (s.ResultClock >= kResultFrames ||
        (s.Mode == MatchMode::Demonstration && s.MatchClock >= kDemonstrationFrames))
      break;
  }

  if (w.QuitRequested) return;
  CloseCurtain(w, w.Pics, LoopKind::MatchClosing);
  // The title runs next, from the top-level loop.
}

}  // namespace marule
