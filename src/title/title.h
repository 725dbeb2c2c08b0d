// The title screen and its menus: main menu, level select, settings. The title layer may
// include the drawing layer, the match engine (whose setup the menus choose), the sound
// channels, the render layer's screen helpers and the texts (lang/); the window that runs
// it implements TitleHost, so the title never reaches into the window.
#pragma once

#include <cstdint>

#include "draw/text.h"
#include "lang/texts.h"
#include "match/keys.h"
#include "match/match_state.h"
#include "render/screen.h"
#include "sound/channels.h"
#include "title/settings.h"

namespace marule {

// Which loop is running, for the headless runner's trace.
enum class LoopKind : uint8_t { Title, TitleClosing, Pause, Match, MatchClosing };
const char* LoopName(LoopKind loop);

// The window's side of the title: its frame loop, presenting, and the end of the program.
class TitleHost {
 public:
  virtual ~TitleHost() = default;
  // Waits for the frame mark, `periodMs` after the previous one ended.
  virtual void WaitFrame(int32_t periodMs) = 0;
  // The period of the current frame of the 17, 17, 16 ms cycle.
  virtual int32_t FramePeriod() const = 0;
  // Advances the cadence; true when this iteration is drawn.
  virtual bool AdvanceCadence() = 0;
  // The next iteration is drawn, whatever the cadence was.
  virtual void RestartCadence() = 0;
  virtual void UpdateFpsMeter() = 0;
  virtual void Present() = 0;
  // True once the program is to end: test it after every frame wait.
  virtual bool Ending() const = 0;
  // Esc on a menu: the program ends, its window closes at once.
  virtual void RequestQuit() = 0;
  virtual void SetLoop(LoopKind loop) = 0;
};

// What the title and the match hand each other. The title hands the match it starts the
// match chosen; a choice leaves alone what it does not decide (the level select keeps the
// extra game the main menu chose, a game keeps the user's MatchChoice), so the next title
// starts from the last choice. The user's key delay runs on from one screen into the
// next: after a choice no key is taken for a second, in the match as on the menus, and a
// key held from the match into the title waits out what the match left.
struct Handover {
  MatchSetup Match;
  uint8_t KeyDelay = 0;  // frames before the user's next key is taken
  // A second person has joined as red on the level select. They stay at the keyboard from
  // match to match, whether it ended by its result or by Esc, and through the rules
  // demonstration and the settings, until "戻る" on the level select lets them go: every
  // game chosen meanwhile is a match of two.
  bool RedJoined = false;
};

// What the trace and the tests see of the title: its menu, and what it will hand over as
// it stands.
struct TitleView {
  int Screen = 0;  // title::kMainMenu, kLevelSelect, kSettings
  int Cursor = 0;  // the selected row of that screen
  Handover Chosen;
};

// Everything the title reads and changes.
struct TitleContext {
  TitleHost& Host;
  Surfaces& Pics;
  TextRenderer& Text;
  SoundChannels& Sound;
  KeyInput& Keys;
  GameSettings& Settings;
  TitleView& View;
  const marule::Texts& Texts;  // the menus' texts in the player's language
};

// Closes the curtain over the picture shown last, in 50 frames; nothing else is drawn and
// no logic runs. Each frame is named `loop` from its wait on. Returns early when the
// program is to end.
void CloseCurtain(TitleHost& host, Surfaces& pics, LoopKind loop);

// Shows the title and runs the menus, starting from what the last match handed back.
// Returns what the match to start is handed, once the curtain has closed and the
// one-second pause is over; or, when the program is to end, as it stood.
Handover RunTitle(TitleContext& title, const Handover& from);

}  // namespace marule
