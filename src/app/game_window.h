// The one window object: it owns the whole run. Start-up, shutdown, the frame clock and
// cadence, the four surfaces and the drawing primitives live here; the title and the
// match are handed the window by reference.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "draw/surface.h"
#include "draw/text.h"
#include "match/engine.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "sound/channels.h"

namespace marule {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 360;

// Which loop is running, for the headless runner's trace.
enum class LoopKind : uint8_t { Title, TitleClosing, Pause, Match, MatchClosing };
const char* LoopName(LoopKind loop);

// An error the program cannot go on after (an unreadable chara.bmp). Exit code 1.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class GameWindow final : public WindowEvents, public TimeOfDaySource {
 public:
  // dataDir is where chara.bmp and snd/ are. The window draws with `text`, which outlives
  // it: runs that follow one another (a fuzzer's) can share the font look-up and the
  // rendered strings, which are most of what start-up costs.
  GameWindow(Platform& platform, std::filesystem::path dataDir, TextRenderer& text);
  ~GameWindow() override;

  // The whole run: start-up, then title and match in turn until the program is told to
  // end. Returns the exit code: 0, or 1 when chara.bmp cannot be read.
  int Run();

  // Window events.
  void OnLoad();
  void OnCloseRequest() override;
  void OnUnload() override;
  uint32_t TimeOfDayMs() override { return platform.TimeOfDayMs(); }

  // Frame pacing. WaitFrame waits until periodMs have passed since the previous wait
  // ended, pumping messages; a late frame is never caught up.
  void WaitFrame(int32_t periodMs);
  // The period of the current frame of the 17, 17, 16 ms cycle.
  int32_t FramePeriod() const { return 17 - FramePhase / 2; }
  // Advances DrawPhase and FramePhase; true when this iteration is drawn.
  bool AdvanceCadence();
  void UpdateFpsMeter();

  // Drawing primitives shared by all screens.
  void DrawText(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) {
    text_.Draw(surface, text, x, y, colour, size);
  }
  void DrawCurtain(int width);
  void Present() { platform.Present(PicBack); }
  // (Re)loads PicChara from chara.bmp; throws FatalError naming the file and the reason.
  void LoadCharaSheet();
  TextRenderer& text() { return text_; }

  Platform& platform;
  const std::filesystem::path dataDir;
  SoundChannels sound;
  MatchState state;
  MatchIo io;

  Surface PicBack;     // the screen: every frame is composed here, then presented
  Surface PicWall;     // the backdrop of the current screen
  Surface PicCurtain;  // the curtain image, drawn once at start-up
  Surface PicChara;    // the sprite sheet (400 x 160); the title's scratch area (480 x 360)

  uint8_t QuitRequested = 0;    // 1 once the program is to end
  uint8_t HalfFrameRate = 0;    // 0 draws every frame ("60 FPS"), 1 every second ("30 FPS")
  uint8_t MusicSetting = 0;     // 0 on, 1 off
  uint8_t SoundSetting = 0;     // 0 on, 1 off
  uint8_t ExtraUnlocked = 0;    // 1 once the hard level was beaten in this run
  uint8_t FramePhase = 0;       // position in the 17, 17, 16 ms cycle, 0..2
  uint8_t DrawPhase = 0;        // a frame is drawn when this is 0
  uint32_t FpsMeter[4] = {};    // clock stamp (ms), ms accumulated, frames counted, last rate
  uint32_t LastFrameTime = 0;   // the clock when the last frame wait ended, in ms
  int16_t NarrationWidth = 0;   // half-width of the demonstration's narration panel, in px
  bool keyLegendDrawn = false;  // the match's key legend is in PicWall already

  // What the trace reports of the running loop and the title's menu.
  LoopKind loop = LoopKind::Title;
  int titleScreen = 0;
  int titleCursor = 0;

  // How often the timer resolution was requested and released, for tests.
  bool unloaded() const { return unloaded_; }

 private:
  TextRenderer& text_;
  bool unloaded_ = false;
};

// A light grey field whose edges darken outwards, the left with blue-tinted and the right
// with red-tinted odd columns: the curtain image and the match backdrop's ground.
void DrawShadedEdges(Surface& surface);

// The clamping helpers of every screen.
constexpr float MinSingle(float a, float b) {
  return a <= b ? a : b;
}
constexpr float MaxSingle(float a, float b) {
  return a >= b ? a : b;
}

// The first folder holding chara.bmp: the working directory (a player may run the game
// from a folder of their own artwork), beside the executable (the build folder), then the
// installed data folder, found relative to the executable (bin/../share/marule) so an
// installed tree still works after it is moved. When none holds it, the installed folder
// when the executable is known, so the error names where the data belongs.
std::filesystem::path FindDataDir(const std::filesystem::path& executable,
                                  const std::filesystem::path& workingDir);

}  // namespace marule
