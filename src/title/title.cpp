#include "title/title.h"

#include "title/menus.h"

namespace marule {

const char* LoopName(LoopKind loop) {
  switch (loop) {
    case LoopKind::Title:
      return "title";
    case LoopKind::TitleClosing:
      return "title-closing";
    case LoopKind::Pause:
      return "pause";
    case LoopKind::Match:
      return "match";
    case LoopKind::MatchClosing:
      return "match-closing";
  }
  return "?";
}

namespace {

using title::Menu;

constexpr std::string_view kLogo = "marule";
constexpr int kLogoSize = 64;
constexpr int kLogoHeight = 180;  // the gradient band, and the mask below it
constexpr int kOpeningFrames = 50;
constexpr uint8_t kRepeatDelay = 9;    // an arrow key held repeats every 9 frames
constexpr uint8_t kConfirmDelay = 60;  // after a choice no key counts for a second

// The logo: the gradient is cut out by a mask of the lettering on a scratch picture of the
// title's own and laid over black lettering on the screen. Mask and lettering are drawn
// with the same face and size at the same places, so the gradient lands exactly on the
// letters and the white offset copies around them stay white. The sprite sheet is left
// alone: it is read once, at start-up, and every match draws from it as it was read.
void BuildLogo(TitleContext& w) {
  Surface scratch(kScreenWidth, kScreenHeight);
  for (int i = 0; i <= 120; ++i)
    FillBox(scratch, 4 * i, 0, 4 * i + 4, kLogoHeight, RGB(2 * i + 80, 80, 320 - 2 * i));
  FillBox(scratch, 0, kLogoHeight, kScreenWidth, kScreenHeight, RGB(0, 0, 0));
  const Rgb white = RGB(255, 255, 255);
  w.Text.Draw(scratch, kLogo, 110, kLogoHeight, white, kLogoSize);
  w.Text.Draw(scratch, kLogo, 105, kLogoHeight - 5, white, kLogoSize);
  w.Text.Draw(scratch, kLogo, 115, kLogoHeight + 5, white, kLogoSize);
  BlockCopy(scratch, 0, 0, kScreenWidth, kLogoHeight, scratch, 0, kLogoHeight, Rop::And);

  w.Text.Draw(w.Pics.PicBack, kLogo, 105, -5, white, kLogoSize);
  w.Text.Draw(w.Pics.PicBack, kLogo, 115, 5, white, kLogoSize);
  w.Text.Draw(w.Pics.PicBack, kLogo, 110, 0, RGB(0, 0, 0), kLogoSize);
  BlockCopy(w.Pics.PicBack, 0, 0, kScreenWidth, kLogoHeight, scratch, 0, 0, Rop::Or);
}

// The title picture behind every menu screen, then the closed curtain over it.
void EnterTitle(TitleContext& w) {
  w.Sound.StopMusic();
  w.Host.RestartCadence();
  title::PrewarmMenuTexts(w.Text, w.Texts);
  w.Text.Prewarm(kLogo, kLogoSize);
  BlockCopy(w.Pics.PicBack, 0, 0, kScreenWidth, kScreenHeight, w.Pics.PicCurtain, 0, 0);
  BuildLogo(w);
  BlockCopy(w.Pics.PicWall, 0, 0, kScreenWidth, kScreenHeight, w.Pics.PicBack, 0, 0);
  DrawCurtain(w.Pics, 240);
  w.Host.Present();
}

// One key per iteration, in a fixed order. Returns true when the menus are to end.
bool HandleKeys(TitleContext& w, Menu& m) {
  KeyInput& keys = w.Keys;
  uint8_t& delay = m.Chosen.KeyDelay;

  // Letting go of every key lifts the delay at once.
  bool anyDown = false;
  bool actionDown = false;
  for (Key k : {Key::Left, Key::Up, Key::Right, Key::Down, Key::Z, Key::Space, Key::Esc}) {
    const bool down = keys.KeyDown(k);  // every key is queried
    anyDown = down || anyDown;
    if (k == Key::Z || k == Key::Space) actionDown = down || actionDown;
  }
  if (!anyDown) delay = 0;

  // Red's action key, queried on every screen so that a press elsewhere is not kept for
  // the level select, joins there as a second player. A pad alone holds it together with
  // Z: that is the one player choosing, not a second one joining.
  const bool redPressed = keys.KeyDown(Key::RedAction);
  if (redPressed && !actionDown) title::Join(w, m);

  // Each key is queried before the delay is looked at, so while the delay runs every key
  // is polled; once one is taken the keys after it are left alone.
  const bool ready = delay == 0;
  auto taken = [&](Key k) { return keys.KeyDown(k) && ready; };
  auto takenAction = [&] {
    const bool z = keys.KeyDown(Key::Z);
    const bool space = keys.KeyDown(Key::Space);
    return (z || space) && ready;
  };

  if (taken(Key::Left)) {
    delay = kRepeatDelay;
    title::ChangeSetting(w, m);
  } else if (taken(Key::Up)) {
    delay = kRepeatDelay;
    title::MoveCursor(w, m, -1);
  } else if (taken(Key::Right)) {
    delay = kRepeatDelay;
    title::ChangeSetting(w, m);
  } else if (taken(Key::Down)) {
    delay = kRepeatDelay;
    title::MoveCursor(w, m, +1);
  } else if (takenAction()) {
    delay = kConfirmDelay;
    title::Confirm(w, m);
    return m.StartMatch;
  } else if (taken(Key::Esc)) {
    // Ends the program from any screen, without the closing curtain.
    w.Host.RequestQuit();
    return true;
  }
  return false;
}

}  // namespace

void CloseCurtain(TitleHost& host, Surfaces& pics, LoopKind loop) {
  for (int width = 0; width <= 245; width += 5) {
    host.WaitFrame(host.FramePeriod());
    // Set after the wait, so the trace of the frame before still names its own loop.
    host.SetLoop(loop);
    if (host.Ending()) return;
    if (host.AdvanceCadence()) {
      DrawCurtain(pics, width);
      host.Present();
    }
  }
}

Handover RunTitle(TitleContext& w, const Handover& from) {
  TitleHost& host = w.Host;
  host.SetLoop(LoopKind::Title);
  EnterTitle(w);
  Menu m;
  m.Cursor = title::DefaultRow(w.Settings);
  m.Chosen = from;
  w.View = {m.Screen, m.Cursor, m.Chosen};

  while (true) {
    host.WaitFrame(host.FramePeriod());
    if (host.Ending()) return m.Chosen;
    uint8_t& delay = m.Chosen.KeyDelay;
    delay = delay > 0 ? static_cast<uint8_t>(delay - 1) : 0;
    m.Opening = m.Opening < kOpeningFrames ? m.Opening + 1 : kOpeningFrames;
    const bool leave = HandleKeys(w, m);
    w.View = {m.Screen, m.Cursor, m.Chosen};
    if (leave) break;
    if (!host.AdvanceCadence()) continue;
    host.UpdateFpsMeter();
    BlockCopy(w.Pics.PicBack, 0, 0, kScreenWidth, kScreenHeight, w.Pics.PicWall, 0, 0);
    title::MenuCanvas canvas{w.Pics, w.Text, w.Settings, w.Texts};
    title::DrawMenu(canvas, m);
    DrawCurtain(w.Pics, (kOpeningFrames - m.Opening) * 5);
    host.Present();
  }
  if (host.Ending()) return m.Chosen;

  // The curtain closes over the last menu frame, which is not composed again. Named before
  // the first wait, so the trace gives that menu frame to the closing already.
  host.SetLoop(LoopKind::TitleClosing);
  CloseCurtain(host, w.Pics, LoopKind::TitleClosing);
  if (host.Ending()) return m.Chosen;
  host.WaitFrame(1000);
  // Named after the wait, like every loop, so the trace line of this frame says "pause".
  host.SetLoop(LoopKind::Pause);
  return m.Chosen;
}

}  // namespace marule
