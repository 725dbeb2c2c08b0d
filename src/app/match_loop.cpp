#include "app/match_loop.h"

namespace marule {

namespace {

constexpr uint32_t kMusicPeriodMs = 192000;
constexpr uint32_t kMusicLatchMs = 2000;

}  // namespace

void RestartMusicIfDue(MatchState& s, SoundSink& sound, uint32_t nowMs) {
  // On the wrapping 32-bit clock: the unsigned difference survives a wrap.
  const uint32_t r = (nowMs - static_cast<uint32_t>(s.MatchStartTime)) % kMusicPeriodMs;
  if (r < kMusicLatchMs && !s.MusicLatch) {
    sound.Play(Alias::BGM);
    s.MusicLatch = true;
  } else if (r >= kMusicLatchMs && s.MusicLatch) {
    s.MusicLatch = false;
  }
}

void ResultJingle(const MatchState& s, SoundSink& sound) {
  if (s.ResultClock != 12) return;
  if (s.MatchResult == Outcome::Player0Won) sound.Play(Alias::WinO);
  if (s.MatchResult == Outcome::Player1Won) sound.Play(Alias::WinX);
}

void UnlockExtraGame(const MatchState& s, GameSettings& settings) {
  // Beating a friend is no proof against the hard computer.
  if (s.MatchResult == Outcome::Player0Won && s.MatchChoice[1] == kHardLevel && !s.Versus())
    settings.ExtraUnlocked = 1;
}

MatchView ViewOf(const MatchContext& m) {
  return {m.Pics, m.Text, m.State, m.Display, m.Host.MeasuredFrameRate(), m.Texts};
}

void DrawMatchFrame(MatchContext& m) {
  const FrameShakes shakes = TakeShakes(m.State, m.State.Random);
  MatchView view = ViewOf(m);
  DrawMatch(view, shakes);
}

void RunMatch(MatchContext& m, const Handover& from) {
  MatchState& s = m.State;
  ApplySetup(s, from.Match);
  // A choice on the title holds the user's keys back for a second, into the match too.
  s.KeyDelay[0] = from.KeyDelay;
  ResetMatch(s);
  if (m.Host.Ending()) return;

  BeginMatch(s, m.Io, m.Host.NowMs());
  m.Host.RestartCadence();
  // The panel of an earlier demonstration must not show through the opening curtain.
  m.Display.NarrationWidth = 0;
  {
    MatchView view = ViewOf(m);
    DrawMatchBackdrop(view);
  }
  PrewarmMatchTexts(m.Text, m.Texts, s.Mode == MatchMode::Demonstration, s.Versus());
  m.Host.StampFpsMeter();
  // Sent whatever the music setting: with music off the channel plays nothing.
  m.Sound.Play(Alias::BGM);
  s.MusicLatch = true;

  for (;;) {
    m.Host.WaitFrame(m.Host.FramePeriod());
    m.Host.SetLoop(LoopKind::Match);
    if (m.Host.Ending()) return;  // a close: no curtain, no title
    if (m.Settings.MusicSetting == OnOff::On) RestartMusicIfDue(s, m.Sound, m.Host.NowMs());
    if (FrameStep(s, m.Io)) break;  // Esc
    DecideResult(s);
    // On every frame, drawn or not: at "30 FPS" the frame on which ResultClock reaches 12
    // is undrawn in every other match, and the jingle would be lost with it.
    ResultJingle(s, m.Sound);
    if (m.Host.AdvanceCadence()) {
      m.Host.UpdateFpsMeter();
      UnlockExtraGame(s, m.Settings);
      DrawMatchFrame(m);
      m.Host.Present();
    }
    if (s.ResultClock >= kResultFrames ||
        (s.Mode == MatchMode::Demonstration && s.MatchClock >= kDemonstrationFrames))
      break;
  }

  if (m.Host.Ending()) return;
  CloseCurtain(m.Host, m.Pics, LoopKind::MatchClosing);
  // The title runs next, from the top-level loop.
}

}  // namespace marule
