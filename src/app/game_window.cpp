#include "app/game_window.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "app/match_loop.h"
#include "draw/sprite_sheet.h"
#include "title/title.h"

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

GameWindow::GameWindow(Platform& p, std::filesystem::path data, TextRenderer& text)
    : platform(p), dataDir(std::move(data)), sound(p.Media()), io{p, sound, *this}, text_(text) {
  platform.SetEventHandler(this);
}

GameWindow::~GameWindow() {
  platform.SetEventHandler(nullptr);
}

int GameWindow::Run() {
  try {
    OnLoad();
    // Title and match take turns in one flat loop, so the call depth stays the same
    // however many matches are played.
    while (!QuitRequested) {
      RunTitle(*this);
      if (QuitRequested) break;
      RunMatch(*this);
    }
    return 0;
  } catch (const FatalError& e) {
    platform.ShowFatalError(e.what());
    // Let the window go away as on any other end: the channels close, nothing more is drawn.
    QuitRequested = 1;
    if (!unloaded_) platform.CloseWindow();
    return 1;
  }
}

void GameWindow::OnLoad() {
  state.rng.SeedFromTimeOfDay(platform.TimeOfDayMs());
  platform.BeginPeriod(1);

  PicBack.Resize(kScreenWidth, kScreenHeight);
  PicWall.Resize(kScreenWidth, kScreenHeight);
  PicCurtain.Resize(kScreenWidth, kScreenHeight);
  // The sheet is read before the window opens, so a bad file never leaves a window behind.
  LoadCharaSheet();

  std::string why;
  if (!platform.OpenWindow("marule", kScreenWidth, kScreenHeight, &why))
    throw FatalError("marule: cannot open the window: " + why);

  DrawShadedEdges(PicCurtain);  // the curtain image, drawn once
  BlockCopy(PicBack, 0, 0, kScreenWidth, kScreenHeight, PicCurtain, 0, 0);
  Present();

  sound.ApplyMusicSetting(MusicSetting);
  sound.ApplySoundSetting(SoundSetting);

  FillDemoTables(state);
  HalfFrameRate = 1;
  state.Mode = 0;
}

void GameWindow::OnCloseRequest() {
  QuitRequested = 1;
}

void GameWindow::OnUnload() {
  if (unloaded_) return;
  unloaded_ = true;
  sound.CloseAll();
  platform.EndPeriod(1);
}

void GameWindow::LoadCharaSheet() {
  const auto file = dataDir / "chara.bmp";
  std::string why;
  if (!LoadSpriteSheet(file, PicChara, &why))
    throw FatalError("marule: cannot load the sprite sheet " + file.string() + ": " + why);
}

void DrawShadedEdges(Surface& s) {
  FillBox(s, 0, 0, kScreenWidth, kScreenHeight, RGB(230, 230, 230));
  for (int i = 0; i <= 100; ++i) {
    const int m = i % 2;  // odd columns are tinted: blue on the left, red on the right
    Line(s, i, 0, i, kScreenHeight, RGB(130 + i - 5 * m, 130 + i - 5 * m, 130 + i + 5 * m));
    Line(s, kScreenWidth - i, 0, kScreenWidth - i, kScreenHeight,
         RGB(130 + i + 5 * m, 130 + i - 5 * m, 130 + i - 5 * m));
  }
}

void GameWindow::WaitFrame(int32_t periodMs) {
  platform.BeginFrameWait();
  const uint32_t prev = LastFrameTime;
  const uint32_t period = static_cast<uint32_t>(periodMs);
  LastFrameTime = platform.NowMs();
  // Unsigned differences: the clock may wrap between two readings.
  while (LastFrameTime - prev < period) {
    platform.PumpMessages();
    // Sleep to the deadline (or the next message) instead of spinning a core.
    platform.WaitForMessagesUntil(prev + period);
    LastFrameTime = platform.NowMs();
  }
  // A late frame needs no waiting, but the window still handles its messages.
  platform.PumpMessages();
}

bool GameWindow::AdvanceCadence() {
  DrawPhase = static_cast<uint8_t>((DrawPhase + 1) % (HalfFrameRate + 1));
  FramePhase = static_cast<uint8_t>((FramePhase + 1) % 3);
  return DrawPhase == 0;
}

void GameWindow::UpdateFpsMeter() {
  const uint32_t now = platform.NowMs();
  FpsMeter[1] += now - FpsMeter[0];
  FpsMeter[0] = platform.NowMs();
  FpsMeter[2] += 1;
  if (FpsMeter[1] > 1000) {
    FpsMeter[3] = FpsMeter[2];
    FpsMeter[2] = 0;
    FpsMeter[1] %= 1000;
  }
}

void GameWindow::DrawCurtain(int width) {
  width = width < 0 ? 0 : width > 255 ? 255 : width;  // a byte, as the strip width always is
  BlockCopy(PicBack, 0, 0, width, kScreenHeight, PicCurtain, 0, 0);
  BlockCopy(PicBack, kScreenWidth - width, 0, width, kScreenHeight, PicCurtain,
            kScreenWidth - width, 0);
}

std::filesystem::path FindDataDir(const std::filesystem::path& executable,
                                  const std::filesystem::path& workingDir) {
  std::vector<std::filesystem::path> candidates;
  if (!workingDir.empty()) candidates.push_back(workingDir);
  if (!executable.empty()) {
    candidates.push_back(executable.parent_path());
    candidates.push_back(
        (executable.parent_path() / MARULE_DATADIR_FROM_BINDIR).lexically_normal());
  }
  std::error_code ec;
  for (const auto& dir : candidates)
    if (std::filesystem::exists(dir / "chara.bmp", ec)) return dir;
  return candidates.empty() ? std::filesystem::path(".") : candidates.back();
}

}  // namespace marule
