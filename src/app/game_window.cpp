#include "app/game_window.h"

#include <vector>

#include "draw/sprite_sheet.h"
#include "files/printable.h"

namespace marule {

GameWindow::GameWindow(Platform& p, std::filesystem::path data, TextRenderer& text,
                       Language language)
    : Host(p),
      DataDir(std::move(data)),
      Text(text),
      Lang(language),
      Sound(p.Media()),
      Io{p, Sound, p} {
  Host.SetEventHandler(this);
}

GameWindow::~GameWindow() {
  Host.SetEventHandler(nullptr);
}

MatchContext GameWindow::MatchScreen() {
  return {*this, State, Io, Sound, Pics, Display, Text, Lang, Settings};
}

TitleContext GameWindow::TitleScreen() {
  return {*this, Pics, Text, Sound, Host, Settings, Title, Lang};
}

void GameWindow::RequestQuit() {
  QuitRequested = 1;
  Host.CloseWindow();
}

int GameWindow::Run() {
  try {
    OnLoad();
    // Title and match take turns in one flat loop, so the call depth stays the same
    // however many matches are played. What they hand each other passes here, and only
    // here: the match chosen, and the user's key delay.
    Handover handover;  // nothing chosen yet
    while (!QuitRequested) {
      TitleContext title = TitleScreen();
      handover = RunTitle(title, handover);
      if (QuitRequested) break;
      MatchContext match = MatchScreen();
      RunMatch(match, handover);
      handover.KeyDelay = State.KeyDelay[0];
    }
    return 0;
  } catch (const FatalError& e) {
    Host.ShowFatalError(e.what());
    // Let the window go away as on any other end: the channels close, nothing more is drawn.
    QuitRequested = 1;
    if (!unloaded_) Host.CloseWindow();
    return 1;
  }
}

void GameWindow::OnLoad() {
  State.Random.SeedFromTimeOfDay(Host.TimeOfDayMs());

  Pics.PicBack.Resize(kScreenWidth, kScreenHeight);
  Pics.PicWall.Resize(kScreenWidth, kScreenHeight);
  Pics.PicCurtain.Resize(kScreenWidth, kScreenHeight);
  // The sheet is read before the window opens, so a bad file never leaves a window behind.
  LoadCharaSheet();

  std::string why;
  if (!Host.OpenWindow("marule", kScreenWidth, kScreenHeight, &why))
    throw FatalError("marule: cannot open the window: " + why);

  DrawShadedEdges(Pics.PicCurtain);  // the curtain image, drawn once
  BlockCopy(Pics.PicBack, 0, 0, kScreenWidth, kScreenHeight, Pics.PicCurtain, 0, 0);
  Present();

  Sound.ApplyMusicSetting(Settings.MusicSetting);
  Sound.ApplySoundSetting(Settings.SoundSetting);

  FillDemoTables(State);
  Settings.HalfFrameRate = FrameRate::Fps30;
  State.Mode = MatchMode::Game;
}

void GameWindow::OnCloseRequest() {
  QuitRequested = 1;
}

void GameWindow::OnUnload() {
  if (unloaded_) return;
  unloaded_ = true;
  Sound.CloseAll();
}

void GameWindow::LoadCharaSheet() {
  const std::filesystem::path name = "chara.bmp";
  std::string why;
  // The folder's name (and a link's target in the reason) came from outside: shown, never
  // obeyed by the terminal.
  if (!LoadSpriteSheet(DataDir, name, Pics.PicChara, &why))
    throw FatalError(Printable("marule: cannot load the sprite sheet " + (DataDir / name).string() +
                               ": " + why));
}

void GameWindow::WaitFrame(int32_t periodMs) {
  Host.BeginFrameWait();
  uint32_t& last = Cadence.LastFrameTime;
  const uint32_t prev = last;
  const uint32_t period = static_cast<uint32_t>(periodMs);
  last = Host.NowMs();
  // Unsigned differences: the clock may wrap between two readings.
  while (last - prev < period) {
    Host.PumpMessages();
    // Sleep to the deadline (or the next message) instead of spinning a core.
    Host.WaitForMessagesUntil(prev + period);
    last = Host.NowMs();
  }
  // A late frame needs no waiting, but the window still handles its messages.
  Host.PumpMessages();
}

bool GameWindow::AdvanceCadence() {
  const int half = static_cast<int>(Settings.HalfFrameRate);
  Cadence.DrawPhase = static_cast<uint8_t>((Cadence.DrawPhase + 1) % (half + 1));
  Cadence.FramePhase = static_cast<uint8_t>((Cadence.FramePhase + 1) % 3);
  return Cadence.DrawPhase == 0;
}

void GameWindow::UpdateFpsMeter() {
  FpsMeter& m = Cadence.Fps;
  // One reading serves both: a second reading for the stamp would drop whatever time
  // passed between the two from every count.
  const uint32_t now = Host.NowMs();
  m.ElapsedMs += now - m.StampMs;
  m.StampMs = now;
  m.Frames += 1;
  if (m.ElapsedMs > 1000) {
    m.LastRate = m.Frames;
    m.Frames = 0;
    m.ElapsedMs %= 1000;
  }
}

std::filesystem::path FindDataDir(const std::filesystem::path& executable,
                                  const std::filesystem::path& workingDir) {
  std::vector<std::filesystem::path> candidates;
  if (!executable.empty()) {
    candidates.push_back(executable.parent_path());
    candidates.push_back(
        (executable.parent_path() / MARULE_DATADIR_FROM_BINDIR).lexically_normal());
  }
  if (!workingDir.empty()) candidates.push_back(workingDir);
  std::error_code ec;
  for (const auto& dir : candidates)
    if (std::filesystem::exists(dir / "chara.bmp", ec)) return dir;
  if (!executable.empty()) return candidates[1];
  return workingDir.empty() ? std::filesystem::path(".") : workingDir;
}

}  // namespace marule
