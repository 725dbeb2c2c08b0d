// The three menu screens of the title: their rows, what the keys do on them and how they
// are drawn. The title loop picks the key; these functions carry it out.
#pragma once

#include <string>

#include "title/title.h"

namespace marule {

namespace title {

enum Screen : int {
  kMainMenu = 0,
  kLevelSelect = 1,
  kSettings = 2,
};

// The menus' own state, reset every time the title starts.
struct Menu {
  int Screen = kMainMenu;
  int Cursor = 0;           // the selected row of the current screen, 0..3
  int Opening = 0;          // logic frames since the title started, up to 50: the opening curtain
  bool StartMatch = false;  // a level or the rules demonstration was chosen
  Handover Chosen;          // the match chosen so far, the key delay, whether red has joined
};

// The target line the level select shows beside `level` (0..2) of the normal (0) or the
// extra (1) game, in the player's language: the points the match plays that level to, as
// "（ 5000点先取 ）".
std::string TargetText(const Texts& texts, int level, int extraGame);

// The main menu's default row: "ゲーム開始", or "エクストラゲーム" once unlocked.
int DefaultRow(const GameSettings& settings);

// Up (-1) or Down (+1) on the current screen, with its sound.
void MoveCursor(TitleContext& title, Menu& m, int step);
// Left or Right: flips the setting under the cursor; elsewhere they do nothing.
void ChangeSetting(TitleContext& title, Menu& m);
// Z or Space on the row under the cursor.
void Confirm(TitleContext& title, Menu& m);
// Red's action key: on the level select a second person joins, to play red; elsewhere, or
// once red has joined, it does nothing.
void Join(TitleContext& title, Menu& m);

// The rows and the key guide of the current screen, onto PicBack.
// What drawing a menu screen is handed: where to draw, and what it shows.
struct MenuCanvas {
  Surfaces& Pics;  // drawn on PicBack
  TextRenderer& Text;
  const GameSettings& Settings;
  const marule::Texts& Texts;  // in the player's language
};
void DrawMenu(MenuCanvas& canvas, const Menu& m);
// Renders every menu text, in the player's language, into the cache, so no frame renders
// one from scratch.
void PrewarmMenuTexts(TextRenderer& text, const Texts& texts);

}  // namespace title
}  // namespace marule
