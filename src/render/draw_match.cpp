#include "render/draw_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "render/rules_text.h"

namespace marule {

namespace {

constexpr int kCell = 80;
constexpr Rgb kPanel = RGB(230, 230, 230);
constexpr Rgb kGrid = RGB(100, 100, 100);

// Source x of the tile columns on the sprite sheet; masks lie 80 pixels below.
constexpr int kCursorColumn = 0;  // + 80 x player
constexpr int kCellColumn = 320;  // free cell on top, unusable cell below

// Fractions become pixels rounding halves to even.
int Nearest(double v) {
  return static_cast<int>(std::nearbyint(v));
}
int Floor(double v) {
  return static_cast<int>(std::floor(v));
}

// The board: cells 80 px square, one grid line between them, so 82 px from one cell's
// edge to the next's. The grid box of cell (i, j) starts one pixel up and left of it.
constexpr int kPitch = 82;
int CellX(int column) {
  return 118 + kPitch * column;
}
int CellY(int row) {
  return 58 + kPitch * row;
}
int CentreX(int column) {
  return CellX(column) + 40;
}
int CentreY(int row) {
  return CellY(row) + 40;
}
// The cell's grid box, grown by t on every side.
void GridBox(DisplayList& s, int i, int j, int t, Rgb colour) {
  BoxOutline(s, CellX(i) - 1 - t, CellY(j) - 1 - t, CellX(i) + 81 + t, CellY(j) + 81 + t, colour);
}

Rgb EffectColour(int k) {
  return RGB(100 + 100 * k, 100, 200 - 100 * k);
}
Rgb LightColour(int k) {
  return RGB(150 + 30 * k, 150, 180 - 30 * k);
}
Rgb DarkColour(int k) {
  return RGB(50 + 100 * k, 50, 150 - 100 * k);
}

// A sprite whose mask (80 pixels below the image) is OR-ed in first, then the image
// AND-ed over it: white ground in the image leaves what lies beneath.
void MaskedSprite(MatchView& w, int x, int y, int sourceX) {
  BlockCopy(w.Display.Frame, x, y, kCell, kCell, w.Pics.PicChara, sourceX, kCell, Rop::Or);
  BlockCopy(w.Display.Frame, x, y, kCell, kCell, w.Pics.PicChara, sourceX, 0, Rop::And);
}

// A square around the cell centre: corners at distance radius, turned by angle degrees
// (clockwise on screen, 0 upright), drawn with the frame's current pen and fill.
void Square(DisplayList& s, int i, int j, int radius, int angle) {
  constexpr double kDegree = 0.017453292519943278;
  Point points[4];
  for (int v = 0; v < 4; ++v) {
    const double a = (angle - 135 + 90 * v) * kDegree;
    points[v].x = Nearest(CentreX(i) + radius * std::cos(a));
    points[v].y = Nearest(CentreY(j) + radius * std::sin(a));
  }
  Polygon(s, points, 4);
}

void DrawBurst(DisplayList& s, int countdown) {
  const int c = countdown;
  for (int k = 0; k <= 9; ++k) {
    const int d = kSetMarkNormal - c - 5 * k;
    const int a = std::max(kSetMarkNormal - c - k, 0);
    const int g = std::min(480 - 3 * c - 5 * k, 230);
    const int x1 = Nearest(5.5 * d), x2 = Nearest(480 - 5.5 * d);
    for (const double divisor : {20.0, 25.0}) {
      const int h = Nearest(a * a / divisor);
      BoxOutline(s, x1, 343 - h, x2, 303 + h, RGB(g, g, g));
    }
  }
}

void DrawCellBackground(MatchView& w, int i, int j) {
  const BoardCell& cell = w.State.Board[i][j];
  const int x = CellX(i), y = CellY(j);
  GridBox(w.Display.Frame, i, j, 0, kGrid);
  const int f = cell.EffectFrame;
  if (cell.EffectKind == kEffectReopen && f != 0) {
    // The free-cell picture closes in over the unusable one from top and bottom.
    BlockCopy(w.Display.Frame, x, y, kCell, kCell, w.Pics.PicChara, kCellColumn, kCell);
    const int t = 2 * f;
    BlockCopy(w.Display.Frame, x, y, kCell, t, w.Pics.PicChara, kCellColumn, 40 - t);
    BlockCopy(w.Display.Frame, x, y + kCell - t, kCell, t, w.Pics.PicChara, kCellColumn, 40);
    return;
  }
  BlockCopy(w.Display.Frame, x, y, kCell, kCell, w.Pics.PicChara, kCellColumn,
            (cell.Owner / 3) * kCell);
}

void DrawCellEffect(DisplayList& s, const BoardCell& cell, int i, int j) {
  const int f = cell.EffectFrame;
  const int k = cell.EffectPlayer;
  switch (cell.EffectKind) {
    case kEffectSet: {
      const Rgb c = EffectColour(k);
      GridBox(s, i, j, Nearest(1.2 * f), c);
      GridBox(s, i, j, Nearest(f * f / 15.0), c);
      GridBox(s, i, j, Nearest(f * f / 20.0), c);
      break;
    }
    case kEffectLine: {
      const Rgb c = EffectColour(k);
      s.PenColour = c;
      s.FillSolid = false;
      s.PenWidth = 2;
      Square(s, i, j, Nearest(f * f / 6.0), Nearest(2.5 * f) % 360);
      Square(s, i, j, Nearest(f * f / 6.0), Nearest(2.5 * f + 45) % 360);
      Square(s, i, j, Nearest(f * f / 7.0), (4 * f) % 360);
      s.PenWidth = 1;
      Square(s, i, j, 3 * f, Nearest(3.5 * f) % 360);
      Square(s, i, j, Nearest(f * f / 10.0), Nearest(1.7 * f) % 360);
      GridBox(s, i, j, 2 * f, c);
      GridBox(s, i, j, Nearest(f * f / 7.0), c);
      GridBox(s, i, j, Nearest(f * f / 8.0), c);
      break;
    }
    case kEffectVanish: {
      s.PenColour = s.FillColour = LightColour(k);
      s.FillSolid = true;
      Square(s, i, j, 60 - 2 * f, Nearest(2.5 * f) % 360);
      s.FillSolid = false;
      s.PenColour = s.FillColour = DarkColour(k);
      Square(s, i, j, 60 - 2 * f, (3 * f) % 360);
      s.PenWidth = 1;
      break;
    }
    default:  // the reopening is drawn as the cell's background
      break;
  }
}

// A piece is drawn unless the cell is empty or unusable, or the piece blinks out in its
// last round: 8 frames shown, 8 hidden.
bool PieceDrawn(const MatchState& s, const BoardCell& cell) {
  const bool hasPiece = cell.Owner == kPieceO || cell.Owner == kPieceX;
  const bool blinkedOut = cell.Age == kVanishAge - 1 && (s.Countdown / 8) % 2 == 1;
  return hasPiece && !blinkedOut;
}

void DrawCellPieceAndEffect(MatchView& w, int i, int j, Shake shake) {
  const BoardCell& cell = w.State.Board[i][j];
  if (PieceDrawn(w.State, cell))
    MaskedSprite(w, CellX(i) + shake.dx, CellY(j) + shake.dy, 80 + 80 * cell.Owner);
  if (cell.EffectFrame != 0) DrawCellEffect(w.Display.Frame, cell, i, j);
}

// The ground of every frame: the backdrop in the margins, the board panel between x 110
// and 370, which hides the backdrop there.
void DrawGround(MatchView& w) {
  BlockCopy(w.Display.Frame, 0, 0, 110, kScreenHeight, w.Pics.PicWall, 0, 0);
  BlockCopy(w.Display.Frame, 371, 0, kScreenWidth - 371, kScreenHeight, w.Pics.PicWall, 371, 0);
  FillBox(w.Display.Frame, 110, 0, 370, kScreenHeight - 1, kPanel);
}

void DrawReveal(MatchView& w) {
  const int t = Nearest(std::min(kMatchOpeningFrames - w.State.MatchClock, 41));
  const int side = 2 * t + 1;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int x = CentreX(i) - t, y = CentreY(j) - t;
      BlockCopy(w.Display.Frame, x, y, side, side, w.Pics.PicWall, x, y);
    }
}

// A text of the match screen at its place, or moved in just enough to show whole.
void DrawTextInside(MatchView& w, std::string_view text, int x, int y, Rgb colour, int size) {
  DrawText(w.Display.Frame, w.Text, text, x + MoveInside(w.Text, text, size, x), y, colour, size);
}

void DrawReadyOrSet(MatchView& w, const FrameShakes& shakes) {
  const MatchState& s = w.State;
  if (s.Countdown > s.SetMark()) {
    const int r = s.ReadyClock;
    const int a = std::max(20 - r, 0);
    // Its two copies slide together onto the place where they stand, inside the picture.
    const int in = MoveInside(w.Text, "Ready...", 48, 146, 2);
    DrawText(w.Display.Frame, w.Text, "Ready...", Nearest(146 - 15 * a) + in, 296,
             RGB(std::min(r + 50, 230), std::min(r + 60, 230), std::min(r + 50, 230)), 48);
    DrawText(w.Display.Frame, w.Text, "Ready...", Nearest(148 + 15 * a) + in, 296,
             RGB(std::min(r + 70, 230), std::min(r + 80, 230), std::min(r + 70, 230)), 48);
  } else if (s.Countdown > s.CloseMark()) {
    // It shakes about its place while the window is open, and stands there at the result.
    const int in = MoveInside(w.Text, "SET!!", 64, 147);
    DrawText(w.Display.Frame, w.Text, "SET!!", shakes.SetX + in, shakes.SetY, RGB(80, 90, 80), 64);
  }
}

void FormatTime(char (&out)[16], int frames) {
  std::snprintf(out, sizeof out, "%.2f", frames / static_cast<double>(kFramesPerSecond));
}

void DrawPlayerTexts(MatchView& w, int k, Shake shake) {
  const MatchState& s = w.State;
  const Rgb timeColour = RGB(60 + 100 * k, 60, 160 - 100 * k);

  char text[16];
  std::snprintf(text, sizeof text, "%06d", static_cast<int>(std::max(s.ShownScore[k], 0)));
  // The score shakes about its place while it counts up to the score.
  const int in = MoveInside(w.Text, text, 36, 10 + 315 * k);
  DrawText(w.Display.Frame, w.Text, text, 10 + 315 * k + shake.dx + in, 10 + shake.dy,
           RGB(60 + 40 * k, 60, 100 - 40 * k), 36);

  if (s.Countdown > s.SetMark()) return;
  const PressKind p = s.PressState[k];
  if (s.Countdown > s.CloseMark() && p == PressKind::None) {
    FormatTime(text, s.ReactionFrames[k]);
    DrawTextInside(w, text, 50 + 325 * k, 80, RGB(60, 60, 60), 24);
  } else if (p == PressKind::Done) {
    FormatTime(text, s.ReactionFrames[k]);
    DrawTextInside(w, text, 25 + 350 * k, 70, timeColour, 36);
  } else if (s.Countdown <= s.CloseMark() && p == PressKind::None) {
    DrawTextInside(w, "Miss", 45 + 330 * k, (kCloseMarkNormal - s.Countdown) / 2 + 80, timeColour,
                   24);
  }
}

// The legends' texts, by the player's language.
constexpr const char* kCursorKeys = N_("カーソルキー");
constexpr const char* kMove = N_(": 移動");
constexpr const char* kZKey = N_("Z キー");
constexpr const char* kSet = N_(": 設置");
constexpr const char* kRemove = N_(": 撤去");

constexpr const char* kBlueWins = "BLUE WINS!";
constexpr const char* kRedWins = "RED WINS!";
// A little smaller than "YOU WIN!", so that the longer "BLUE WINS!" stays on the screen.
constexpr int kVersusResultSize = 56;

// A match of two: each side's keys, blue's on the left where the one player's stand and
// red's mirrored on the right, each in its player's ink.
constexpr const char* kBlueMoveKeys = "W A S D";
// TRANSLATORS: each side's action key in a match of two, in the legend beside the board.
constexpr const char* kBlueActionKey = N_("左Shift");
constexpr const char* kRedActionKey = N_("右Shift");
// Where red's keys and then the level and target stand on the right, in a match of two.
constexpr int kRedLegendX = 375;
// The level and target lines then stand below red's keys, closer together.
constexpr int kVersusLevelY[] = {300, 314, 334, 334};

void DrawVersusKeyLegend(MatchView& w) {
  const std::string_view move = w.Texts.tr(kMove);
  struct Line {
    std::string_view text;
    int x, y;
    int player;
  };
  const std::string_view blueAction = w.Texts.tr(kBlueActionKey);
  const std::string_view redAction = w.Texts.tr(kRedActionKey);
  // The action keys end where "Z キー" ends, just before ": 設置".
  const int actionEnd = 49 + w.Text.Measure(w.Texts.tr(kZKey), 10).advance;
  const Line lines[] = {
      {kBlueMoveKeys, 15, 220, 0},
      {move, 65, 235, 0},
      {blueAction, actionEnd - w.Text.Measure(blueAction, 10).advance, 260, 0},
      {w.Texts.tr(kCursorKeys), kRedLegendX, 220, 1},
      {move, kRedLegendX + 50, 235, 1},
      {redAction, kRedLegendX + (actionEnd - 65) + 50 - w.Text.Measure(redAction, 10).advance, 260,
       1},
  };
  for (const Line& l : lines) {
    const int k = l.player;
    w.Text.Draw(w.Pics.PicWall, l.text, l.x, l.y, RGB(60 + 30 * k, 60, 90 - 30 * k), 10);
    w.Text.Draw(w.Pics.PicWall, l.text, l.x + 1, l.y, RGB(50 + 30 * k, 50, 80 - 30 * k), 10);
  }
}

// The key legend goes into the backdrop, so it stays for the rest of the match.
void DrawKeyLegend(MatchView& w) {
  if (w.State.Versus()) {
    DrawVersusKeyLegend(w);
    return;
  }
  const std::string_view keys = w.Texts.tr(kCursorKeys), move = w.Texts.tr(kMove);
  const std::string_view z = w.Texts.tr(kZKey);
  w.Text.Draw(w.Pics.PicWall, keys, 15, 220, RGB(60, 60, 90), 10);
  w.Text.Draw(w.Pics.PicWall, keys, 16, 220, RGB(50, 50, 80), 10);
  w.Text.Draw(w.Pics.PicWall, move, 65, 235, RGB(50, 50, 80), 10);
  w.Text.Draw(w.Pics.PicWall, move, 66, 235, RGB(50, 50, 80), 10);
  w.Text.Draw(w.Pics.PicWall, z, 49, 260, RGB(60, 60, 90), 10);
  w.Text.Draw(w.Pics.PicWall, z, 50, 260, RGB(50, 50, 80), 10);
}

// What player k's action key would do on that player's cursor cell, greyed where it
// cannot; at `x`, in the player's ink.
void DrawActionLegendOf(MatchView& w, int k, int x) {
  const MatchState& s = w.State;
  const int owner = s.Cell(s.CursorCell[k]).Owner;
  auto colour = [k](bool unavailable) {
    const int u = unavailable ? 1 : 0;
    return RGB(60 + 100 * u + 30 * k * (1 - u), 60 + 100 * u, 90 + 70 * u - 30 * k * (1 - u));
  };
  const Rgb set = colour(owner != kEmpty);
  DrawText(w.Display.Frame, w.Text, w.Texts.tr(kSet), x, 275, set, 10);
  DrawText(w.Display.Frame, w.Text, w.Texts.tr(kSet), x + 1, 275, set, 10);
  if (s.PiecesOnBoard[1 - k] >= kRemovalFromPieces) {
    const Rgb remove = colour(owner != 2 - k);
    DrawText(w.Display.Frame, w.Text, w.Texts.tr(kRemove), x, 290, remove, 10);
    DrawText(w.Display.Frame, w.Text, w.Texts.tr(kRemove), x + 1, 290, remove, 10);
  }
}

// What the action key would do on the blue cursor's cell, and in a match of two on the red
// one's too.
void DrawActionLegend(MatchView& w) {
  DrawActionLegendOf(w, 0, 65);
  if (w.State.Versus()) DrawActionLegendOf(w, 1, kRedLegendX + 50);
}

// The picture so far, moved as a whole; what it uncovers keeps what was there.
void DrawResultShake(MatchView& w, Shake shake) {
  BlockCopy(w.Display.Frame, shake.dx, shake.dy, kScreenWidth, kScreenHeight, w.Pics.PicBack, 0, 0);
}

bool ResultShakes(const MatchState& s) {
  return s.ResultClock >= 1 && s.ResultClock <= 59;
}

// A match of two names the winner by colour, in the winner's colours, on the line of "YOU
// WIN!" and sliding in as it does.
void DrawVersusResult(MatchView& w, int a) {
  const MatchState& s = w.State;
  if (s.MatchResult == Outcome::Draw) {
    DrawText(w.Display.Frame, w.Text, "DRAW", 126 - a, 135, RGB(100, 120, 100), 64);
    DrawText(w.Display.Frame, w.Text, "DRAW", 130 + a, 135, RGB(60, 80, 60), 64);
    return;
  }
  const bool blue = s.MatchResult == Outcome::Player0Won;
  const char* text = blue ? kBlueWins : kRedWins;
  // Centred on the screen: the longer text would run off the right where "YOU WIN!" starts.
  const int x = (kScreenWidth - w.Text.Measure(text, kVersusResultSize).advance) / 2;
  const int y = 135 + (64 - kVersusResultSize) / 2;
  DrawText(w.Display.Frame, w.Text, text, x - 2 - a, y,
           blue ? RGB(100, 120, 220) : RGB(220, 120, 100), kVersusResultSize);
  DrawText(w.Display.Frame, w.Text, text, x + 2 + a, y, blue ? RGB(60, 80, 180) : RGB(180, 80, 60),
           kVersusResultSize);
}

void DrawResult(MatchView& w) {
  const MatchState& s = w.State;
  const int a = Nearest(std::max(30 - s.ResultClock, 0) * 20);
  if (s.Versus() && s.MatchResult != Outcome::Running) {
    DrawVersusResult(w, a);
    return;
  }
  switch (s.MatchResult) {
    case Outcome::Player0Won:
      DrawText(w.Display.Frame, w.Text, "YOU WIN!", 63 - a, 135, RGB(100, 120, 220), 64);
      DrawText(w.Display.Frame, w.Text, "YOU WIN!", 67 + a, 135, RGB(60, 80, 180), 64);
      break;
    case Outcome::Player1Won:
      DrawText(w.Display.Frame, w.Text, "YOU LOSE", 38 - a, 135, RGB(220, 120, 100), 64);
      DrawText(w.Display.Frame, w.Text, "YOU LOSE", 42 + a, 135, RGB(180, 80, 60), 64);
      break;
    case Outcome::Draw:
      DrawText(w.Display.Frame, w.Text, "DRAW", 126 - a, 135, RGB(100, 120, 100), 64);
      DrawText(w.Display.Frame, w.Text, "DRAW", 130 + a, 135, RGB(60, 80, 60), 64);
      break;
    default:
      break;
  }
}

}  // namespace

void DrawMatchBackdrop(MatchView& w) {
  Surface& wall = w.Pics.PicWall;
  DrawShadedEdges(wall);
  w.Display.KeyLegendDrawn = false;
  // "START" shows where the board reveal uncovers the backdrop. Its ink is kept to the
  // board panel's columns: the soft edge of its last letter would reach x 371, beside
  // the panel, and show there through the whole match.
  const Surface plain = wall;
  w.Text.Draw(wall, "START", 110, 120, RGB(60, 80, 60), 64);
  BlockCopy(wall, 0, 0, 110, kScreenHeight, plain, 0, 0);
  BlockCopy(wall, 371, 0, kScreenWidth - 371, kScreenHeight, plain, 371, 0);
  if (w.State.Mode != MatchMode::Game) return;

  const std::string level = std::string(": ").append(w.Texts.tr(LevelName(w.State.MatchChoice[1])));
  // The target in the scores' figures, the words after it in the text face.
  const std::string target = std::to_string(w.State.TargetScore);
  const int afterTarget = 375 + w.Text.Measure(target, 10).advance;
  const struct {
    const std::string text;
    int x, y;
  } lines[] = {{std::string(w.Texts.tr(N_("ゲームの難易度"))), 375, 220},
               {level, 430, 235},
               {target, 375, 270},
               // TRANSLATORS: follows the target score, in the scores' figures.
               {std::string(w.Texts.tr(N_("点 先取"))), afterTarget, 270}};
  // In a match of two red's keys take their place, mirroring blue's; they move down.
  for (size_t i = 0; i < std::size(lines); ++i) {
    const auto& line = lines[i];
    const int y = w.State.Versus() ? kVersusLevelY[i] : line.y;
    w.Text.Draw(wall, line.text, line.x, y, RGB(90, 60, 60), 10);
    w.Text.Draw(wall, line.text, line.x + 1, y, RGB(80, 50, 50), 10);
  }
}

namespace {

void ComposeMatch(MatchView& w, const FrameShakes& shakes) {
  const MatchState& s = w.State;

  // 1-2: backdrop and board panel.
  DrawGround(w);

  // 3: the burst behind the board, from the frame after "SET!!" to the window's close.
  if (s.Countdown / s.CloseMark() == 1) DrawBurst(w.Display.Frame, s.Countdown);

  // 4-5: cells, then pieces with their effects, in reading order.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) DrawCellBackground(w, i, j);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) DrawCellPieceAndEffect(w, i, j, shakes.Piece[3 * j + i]);

  // 6: cursors, each followed by its player's false-start notice.
  for (int k = 0; k < kPlayers; ++k) {
    const int n = s.CursorCell[k];
    MaskedSprite(w, CellX(n % 3), CellY(n / 3), kCursorColumn + 80 * k);
    // Red's stands by the board's right edge, where our face needs more room than it has.
    if (s.PressState[k] == PressKind::FalseStart)
      DrawTextInside(w, "Penalty!", 5 + 365 * k, 80, RGB(60 + 120 * k, 90, 180 - 120 * k), 24);
  }

  // 7: the board is uncovered from the cell edges inwards at the start.
  if (s.MatchClock <= kMatchOpeningFrames) DrawReveal(w);

  // 8: texts and the rest.
  DrawReadyOrSet(w, shakes);
  for (int k = 0; k < kPlayers; ++k) DrawPlayerTexts(w, k, shakes.Score[k]);
  // The key legend goes into the backdrop once the frame is drawn: see DrawMatch.
  DrawActionLegend(w);
  char fps[16];
  std::snprintf(fps, sizeof fps, "%u", static_cast<unsigned>(w.Fps));
  DrawText(w.Display.Frame, w.Text, fps, 0, 0, RGB(0, 0, 0), 12);

  if (ResultShakes(s)) DrawResultShake(w, shakes.Result);
  DrawResult(w);

  if (s.Mode == MatchMode::Demonstration) DrawRulesText(w);
  if (s.ReadyClock < 0) DrawCurtain(w.Display.Frame, w.Pics.PicCurtain, -5 * s.ReadyClock);
}

}  // namespace

FrameShakes TakeShakes(const MatchState& s, Rng& random) {
  FrameShakes out;
  // The pieces, in reading order: four numbers for every drawn piece, shaking or not.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const BoardCell& cell = s.Board[i][j];
      if (!PieceDrawn(s, cell)) continue;
      const double r1 = random.Next(), r2 = random.Next();
      const double r3 = random.Next(), r4 = random.Next();
      Shake& shake = out.Piece[3 * j + i];
      if (cell.EffectFrame != 0 && cell.EffectKind == kEffectLine) {
        shake.dx += 4 - Floor(8 * r2);
        shake.dy += 4 - Floor(8 * r4);
      }
      if (cell.BlockFlash != 0) {
        shake.dx += Floor(8 * r1) - 4;
        shake.dy += Floor(8 * r3) - 4;
      }
    }

  // "SET!!" while the window is open: it dies down as the window runs out, and stands
  // still once the match is decided. Rounded with its place added, halves to even.
  if (s.Countdown <= s.SetMark() && s.Countdown > s.CloseMark()) {
    const int t = s.Countdown - kCloseMarkNormal;
    const int m = s.MatchResult == Outcome::Running ? -1 : 0;
    const double r1 = random.Next(), r2 = random.Next();
    out.SetX = Nearest((Floor(t * r1) - t / 2.0) * m + 147);
    out.SetY = Nearest((Floor(t * r2) - t / 2.0) * m + 273);
  }

  // Each score trembles by up to a hundredth of the points still to come, until it has
  // caught up or the match is decided.
  for (int k = 0; k < kPlayers; ++k) {
    const int32_t d = s.ShownScore[k] - s.Score[k];
    const int m = s.Score[k] != s.ShownScore[k] && s.MatchResult == Outcome::Running ? -1 : 0;
    const double r1 = random.Next(), r2 = random.Next();
    out.Score[k].dx = Nearest((Floor(r1 * d / 50.0) - d / 100.0) * m);
    out.Score[k].dy = Nearest((Floor(r2 * d / 50.0) - d / 100.0) * m);
  }

  // The result shakes the picture, less every frame.
  if (ResultShakes(s)) {
    const int t = 120 - 2 * s.ResultClock;
    const double r1 = random.Next(), r2 = random.Next();
    out.Result.dx = Nearest(Floor(t * r1) - t / 2.0);
    out.Result.dy = Nearest(Floor(t * r2) - t / 2.0);
  }
  return out;
}

void DrawMatch(MatchView& w, const FrameShakes& shakes) {
  // Most of a frame is drawn just as the frame before drew it: the ground, the board, the
  // texts that stand still. So the frame is recorded first, drawing nothing and taking
  // its turn of what the screen remembers once, and then drawn on PicBack only where it
  // differs from the last frame (see Compositor).
  MatchDisplay& d = w.Display;
  d.Frame.Begin(w.Pics.PicBack);
  ComposeMatch(w, shakes);
  d.Tiles.Composite(d.Frame, w.Pics.PicBack);

  // Once is enough: the backdrop keeps it, and blending the same soft-edged text again
  // and again would thicken it frame by frame. It goes in after the frame is drawn from
  // the backdrop, so it shows from the next frame on.
  const MatchState& s = w.State;
  if (s.RoundNumber == 0 && s.Countdown > kSetMarkNormal && !d.KeyLegendDrawn) {
    DrawKeyLegend(w);
    d.KeyLegendDrawn = true;
  }
}

void PrewarmMatchTexts(TextRenderer& text, const Texts& texts, bool demonstration, bool versus) {
  text.Prewarm("Ready...", 48);
  text.Prewarm("SET!!", 64);
  text.Prewarm("Penalty!", 24);
  text.Prewarm("Miss", 24);
  for (const char* legend : {kCursorKeys, kMove, kZKey, kSet, kRemove})
    text.Prewarm(texts.tr(legend), 10);
  for (const char* result : {"YOU WIN!", "YOU LOSE", "DRAW"}) text.Prewarm(result, 64);
  if (versus) {
    text.Prewarm(kBlueMoveKeys, 10);
    for (const char* legend : {kBlueActionKey, kRedActionKey}) text.Prewarm(texts.tr(legend), 10);
    for (const char* result : {kBlueWins, kRedWins}) text.Prewarm(result, kVersusResultSize);
  }
  // Numbers are composed glyph by glyph: draw each glyph once, out of sight.
  Surface scratch(1, 1);
  for (const int size : {12, 24, 36}) text.Draw(scratch, "0123456789.", 0, 0, RGB(0, 0, 0), size);
  if (demonstration) PrewarmRulesTexts(text, texts);
}

}  // namespace marule
