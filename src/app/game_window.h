// The one window object: it owns the whole run, every field grouped by what it serves.
// Start-up, shutdown, the frame clock and cadence, and the flat loop in which the title
// and the match take turns live here. The fields are the window's own: the title and the
// match are handed contexts of what they may change (TitleContext, MatchContext), and
// everyone else reads the game through the const accessors below. The app layer sits on
// top: it may include every other layer of src/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "app/match_loop.h"
#include "draw/text.h"
#include "lang/texts.h"
#include "match/engine.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "render/draw_match.h"
#include "render/screen.h"
#include "sound/channels.h"
#include "title/settings.h"
#include "title/title.h"

namespace marule {

// An error the program cannot go on after (an unreadable chara.bmp). Exit code 1.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The frame-rate meter: frames counted over each second of the clock.
struct FpsMeter {
  uint32_t StampMs = 0;    // the clock at the last count, in ms
  uint32_t ElapsedMs = 0;  // ms counted towards the current second
  uint32_t Frames = 0;     // drawn frames in the current second
  uint32_t LastRate = 0;   // frames in the last whole second, as shown
};

// The frame clock and the drawing cadence.
struct FrameCadence {
  uint8_t FramePhase = 0;      // position in the 17, 17, 16 ms cycle, 0..2
  uint8_t DrawPhase = 0;       // a frame is drawn when this is 0
  uint32_t LastFrameTime = 0;  // the clock when the last frame wait ended, in ms
  FpsMeter Fps;
};

class GameWindow final : public WindowEvents, public MatchHost {
 public:
  // DataDir is where chara.bmp and snd/ are. The window draws with `text`, which outlives
  // it: runs that follow one another (a fuzzer's) can share the font look-up and the
  // rendered strings, which are most of what start-up costs. Its texts are in `language`.
  GameWindow(Platform& platform, std::filesystem::path dataDir, TextRenderer& text,
             Language language = Language::Japanese);
  ~GameWindow() override;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // The whole run: start-up, then title and match in turn until the program is told to
  // end. Returns the exit code: 0, or 1 when chara.bmp cannot be read.
  int Run();

  // Window events.
  void OnLoad();
  void OnCloseRequest() override;
  void OnUnload() override;

  // Frame pacing. WaitFrame waits until periodMs have passed since the previous wait
  // ended, pumping messages; a late frame is never caught up.
  void WaitFrame(int32_t periodMs) override;
  int32_t FramePeriod() const override { return 17 - Cadence.FramePhase / 2; }
  // Advances DrawPhase and FramePhase; true when this iteration is drawn.
  bool AdvanceCadence() override;
  void RestartCadence() override { Cadence.DrawPhase = 0; }
  void UpdateFpsMeter() override;
  void StampFpsMeter() override { Cadence.Fps.StampMs = Host.NowMs(); }
  uint32_t MeasuredFrameRate() const override { return Cadence.Fps.LastRate; }
  uint32_t NowMs() override { return Host.NowMs(); }
  void Present() override { Host.Present(Pics.PicBack); }
  bool Ending() const override { return QuitRequested != 0; }
  void RequestQuit() override;
  void SetLoop(LoopKind loop) override { Loop = loop; }

  // Loads PicChara from chara.bmp, once at start-up: the sheet then stays in memory, so
  // a file removed or damaged while the game runs changes nothing. Throws FatalError
  // naming the file and the reason.
  void LoadCharaSheet();
  // What the title and the match are handed, as the flat loop of Run() hands it to them;
  // a test or a tool that sets a screen up goes through these too.
  TitleContext TitleScreen();
  MatchContext MatchScreen();
  // As if the hard level had been beaten in this run (the headless runner's
  // --extra-unlocked).
  void UnlockExtraGame() { Settings.ExtraUnlocked = 1; }

  // What the game shows and holds, read-only: for the headless runner's trace, the
  // scripted user, the benchmarks and the tests.
  const MatchState& state() const { return State; }
  const GameSettings& settings() const { return Settings; }
  const TitleView& title() const { return Title; }
  const Surfaces& pics() const { return Pics; }
  const FrameCadence& cadence() const { return Cadence; }
  LoopKind loop() const { return Loop; }
  uint8_t quitRequested() const { return QuitRequested; }
  // True once the window has unloaded.
  bool unloaded() const { return unloaded_; }

 private:
  // The outside world.
  Platform& Host;
  const std::filesystem::path DataDir;
  TextRenderer& Text;
  const Texts Lang;  // the texts in the player's language
  SoundChannels Sound;

  // The match: its state, and what its frame step is handed.
  MatchState State;
  MatchIo Io;

  // The screens.
  Surfaces Pics;
  MatchDisplay Display;
  TitleView Title;
  LoopKind Loop = LoopKind::Title;

  GameSettings Settings;
  FrameCadence Cadence;
  uint8_t QuitRequested = 0;  // 1 once the program is to end
  bool unloaded_ = false;
};

// The first folder holding chara.bmp: beside the executable (the build folder), the
// installed data folder, found relative to the executable (bin/../share/marule) so an
// installed tree still works after it is moved, and only then the working directory, for
// a game copied somewhere without a data folder of its own: a stray chara.bmp in whatever
// folder the game is started from never stands in for the game's own. When none holds it,
// the installed folder when the executable is known, so the error names where the data
// belongs.
std::filesystem::path FindDataDir(const std::filesystem::path& executable,
                                  const std::filesystem::path& workingDir);

}  // namespace marule
