// A whole game window on the headless platform, with a sprite sheet of plain, known
// colours, so that tests can draw match frames and probe pixels by the screen geometry.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "app/match_loop.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "render/draw_match.h"
#include "test_support.h"

namespace marule::testing_support {

// Colours of the fixture sheet.
constexpr Rgb kCursorInk[2] = {RGB(0, 0, 255), RGB(255, 0, 0)};  // 3-pixel frame on the tile edge
constexpr Rgb kPieceInk[2] = {RGB(0, 0, 200), RGB(200, 0, 0)};   // 40 x 40 square in the middle
constexpr Rgb kUnusableInk = RGB(90, 70, 70);
// The free cell is graded row by row, so a copied strip shows where it came from.
constexpr Rgb FreeInk(int row) {
  return RGB(240, 240, 100 + row);
}
constexpr int kPieceInset = 20;  // the piece square covers 20..59 of its tile

// Writes the fixture sprite sheet as dir/chara.bmp.
inline void WriteFixtureSheet(const std::filesystem::path& dir) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 400, 160, 32, SDL_PIXELFORMAT_RGB888);
  ASSERT_NE(s, nullptr);
  auto put = [s](int x, int y, Rgb c) {
    static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] = c.Packed();
  };
  const Rgb white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool frame = x < 3 || y < 3 || x >= 77 || y >= 77;
      const bool square =
          x >= kPieceInset && x < 80 - kPieceInset && y >= kPieceInset && y < 80 - kPieceInset;
      for (int k = 0; k < 2; ++k) {
        put(80 * k + x, y, frame ? kCursorInk[k] : white);
        put(80 * k + x, 80 + y, frame ? white : black);
        put(160 + 80 * k + x, y, square ? kPieceInk[k] : white);
        put(160 + 80 * k + x, 80 + y, square ? white : black);
      }
      put(320 + x, y, FreeInk(y));
      put(320 + x, 80 + y, kUnusableInk);
    }
  std::filesystem::create_directories(dir);
  ASSERT_EQ(SDL_SaveBMP(s, (dir / "chara.bmp").c_str()), 0) << SDL_GetError();
  SDL_FreeSurface(s);
}

// The window after start-up, with the fixture sheet loaded and the match backdrop drawn.
struct MatchScreen {
  explicit MatchScreen(HeadlessConfig config = {}) : platform(std::move(config), media) {
    WriteFixtureSheet(dir.path());
    window = std::make_unique<GameWindow>(platform, dir.path(), text);
    window->OnLoad();
  }

  // A quiet frame of a running match: "Ready..." phase of a later round, nothing pressed,
  // the board empty, the reveal over, the curtain open.
  void Quiet() {
    MatchState& s = state();
    s.Mode = MatchMode::Game;
    s.ExtraGame = 0;
    s.MatchChoice[1] = 1;
    s.IsComputer[0] = 0;  // a game against the computer
    s.IsComputer[1] = 1;
    s.TargetScore = 8000;
    for (int n = 0; n < kCells; ++n) s.Cell(n) = BoardCell{};
    s.CursorCell[0] = 0;
    s.CursorCell[1] = 8;
    for (int k = 0; k < kPlayers; ++k) {
      s.PressState[k] = PressKind::None;
      s.Score[k] = s.ShownScore[k] = 0;
      s.PiecesOnBoard[k] = 0;
      s.ReactionFrames[k] = 0;
    }
    s.Countdown = 200;
    s.ReadyClock = 100;
    s.MatchClock = 1000;
    s.RoundNumber = 3;
    s.MatchResult = Outcome::Running;
    s.ResultClock = 0;
    MatchView v = view();
    DrawMatchBackdrop(v);
  }

  // One drawn frame as the match loop shows it: the result's moments, the picture, shown.
  void Draw() {
    MatchContext m = match();
    ResultJingle(m.State, m.Sound);
    UnlockExtraGame(m.State, m.Settings);
    DrawMatchFrame(m);
    window->Present();
  }
  // What the match loop is handed, to set a frame up, and the parts tests change most.
  MatchContext match() { return window->MatchScreen(); }
  MatchView view() { return ViewOf(match()); }
  MatchState& state() { return match().State; }
  Surfaces& pics() { return match().Pics; }
  MatchDisplay& display() { return match().Display; }
  const Surface& back() const { return window->pics().PicBack; }
  const Surface& wall() const { return window->pics().PicWall; }

  // A folder of this screen's own: the same test run at the same time elsewhere (another
  // build folder's suite, another clone) must not read a sheet while it is rewritten.
  test::TempDir dir;
  RecordingMediaDevice media;
  HeadlessPlatform platform;
  FontText text;
  std::unique_ptr<GameWindow> window;
};

struct Box {
  int x1, y1, x2, y2;  // inclusive
};

// Pixels of exactly this colour inside the box.
inline int CountInk(const Surface& s, Box b, Rgb colour) {
  int n = 0;
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x) n += s.At(x, y) == colour;
  return n;
}

// The pixels of a colour inside a box, as a mask.
inline std::vector<bool> InkMask(const Surface& s, Box b, Rgb colour) {
  std::vector<bool> mask;
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x) mask.push_back(s.At(x, y) == colour);
  return mask;
}

}  // namespace marule::testing_support
