#include "title/menus.h"

#include <string>
#include <string_view>

namespace marule::title {

namespace {

constexpr Rgb kInk = RGB(80, 80, 80);
constexpr Rgb kBar = RGB(180, 180, 180);
constexpr Rgb kNoteInk = RGB(50, 80, 50);

// The menus' texts are drawn through Texts::tr(), in the player's language.

// Main menu rows; row 0 exists only once the extra game is unlocked.
constexpr std::string_view kMainItems[4] = {N_("エクストラゲーム"), N_("ゲーム開始"),
                                            N_("ルール説明"), N_("設定")};

// Level select: the heading, the three levels (named as the match backdrop names them)
// and the way back. Beside each level, the target the match plays it to, in this line;
// "%d" stands for the points.
constexpr std::string_view kLevelHeading = N_("ゲームレベル選択");
constexpr std::string_view kBack = N_("戻る");
// TRANSLATORS: the target a level announces, right of the level's name; %d stands for the
// points. Leading blanks keep it clear of the longest name, as the full-width parenthesis
// does.
constexpr std::string_view kTargetPattern = N_("（ %d点先取 ）");
constexpr std::string_view kExtraNote = N_("通常の約2倍のスピードでゲームが進行します。");

// Once red has joined, the level select's free left side says so, and how each plays.
constexpr std::string_view kVersusHeading = N_("二人で対戦");
struct VersusLine {
  std::string_view text;
  int y;
  int player;  // whose colour
};
constexpr VersusLine kVersusLines[4] = {
    // TRANSLATORS: how each player of a match of two plays, in that player's colour; the
    // level select's left side, beside the levels: keep them short.
    {N_("青: W A S D で移動"), 246, 0},
    {N_("　 左Shift で設置・撤去"), 261, 0},
    // The longest line, set between the bars of the last two rows, which reach left to
    // its end.
    {N_("赤: カーソルキーで移動"), 283, 1},
    {N_("　 右Shift で設置・撤去"), 298, 1},
};
constexpr Rgb kPlayerInk[2] = {RGB(60, 60, 160), RGB(160, 60, 60)};

constexpr std::string_view kSettingRows[5] = {N_("設定"), N_("音楽"), N_("効果音"),
                                              N_("フレームレート"), N_("完了")};
constexpr std::string_view kOnOff[2] = {"ON", "OFF"};
constexpr std::string_view kFrameRates[2] = {"60 FPS", "30 FPS"};
// Brackets the value of the selected setting.
constexpr std::string_view kSelector = "<               >";

struct GuideLine {
  std::string_view text;
  int x, y;
};
constexpr GuideLine kMenuGuide[4] = {
    // TRANSLATORS: the key guide: a key, and below it what it does.
    {N_("カーソルキー上下"), 355, 290},
    {N_(": 項目の選択"), 400, 305},
    {N_("Z or スペースキー"), 355, 325},
    {N_(": 項目の決定"), 400, 340},
};
constexpr std::string_view kGuideLeftRight = N_("カーソルキー左右");
constexpr std::string_view kGuideChange = N_(": 設定の変更");

constexpr int kHeadingSize = 18;
constexpr int kMainItemSize = 18;
constexpr int kRowSize = 16;
constexpr int kValueSize = 12;
constexpr int kGuideSize = 10;

// Bold-looking text: the same text twice, one pixel apart, in the player's language.
void DrawBold(MenuCanvas& w, std::string_view text, int x, int y, Rgb colour, int size) {
  const std::string_view shown = w.Texts.tr(text);
  w.Text.Draw(w.Pics.PicBack, shown, x, y, colour, size);
  w.Text.Draw(w.Pics.PicBack, shown, x + 1, y, colour, size);
}

void BackToMainMenu(TitleContext& w, Menu& m) {
  m.Cursor = DefaultRow(w.Settings);
  m.Screen = kMainMenu;
  w.Sound.Play(Alias::Sus);
}

void ConfirmMainMenu(TitleContext& w, Menu& m) {
  MatchSetup& s = m.Chosen.Match;
  switch (m.Cursor) {
    case 0:  // "エクストラゲーム"
    case 1:  // "ゲーム開始"
      s.ExtraGame = static_cast<uint8_t>(1 - m.Cursor);
      m.Screen = kLevelSelect;
      m.Cursor = 0;
      w.Sound.Play(Alias::Dec);
      break;
    case 2:  // "ルール説明": the computer plays both sides; a second person stays joined
      w.Sound.Play(Alias::Dec);
      s.ExtraGame = 0;
      s.Mode = MatchMode::Demonstration;
      s.MatchChoice[0] = 1;
      s.MatchChoice[1] = 1;
      s.IsComputer[0] = 1;
      s.IsComputer[1] = 1;
      m.StartMatch = true;
      break;
    default:  // "設定", opened on its last row "完了"
      m.Screen = kSettings;
      w.Sound.Play(Alias::Dec);
      break;
  }
}

void ConfirmLevel(TitleContext& w, Menu& m) {
  if (m.Cursor == 3) {  // "戻る": the way back lets the second player go too
    m.Chosen.RedJoined = false;
    BackToMainMenu(w, m);
    return;
  }
  MatchSetup& s = m.Chosen.Match;
  w.Sound.Play(Alias::Dec);
  s.Mode = MatchMode::Game;
  s.MatchChoice[1] = static_cast<uint8_t>(m.Cursor);
  s.IsComputer[0] = 0;
  s.IsComputer[1] = m.Chosen.RedJoined ? 0 : 1;
  m.StartMatch = true;
}

// Flips the setting under the cursor. The channels are reopened before the sound plays,
// so switching the effects off silences this very sound and switching them on plays it.
void FlipSetting(TitleContext& w, const Menu& m) {
  switch (m.Cursor) {
    case 0:
      w.Settings.MusicSetting = Flipped(w.Settings.MusicSetting);
      w.Sound.ApplyMusicSetting(w.Settings.MusicSetting);
      break;
    case 1:
      w.Settings.SoundSetting = Flipped(w.Settings.SoundSetting);
      w.Sound.ApplySoundSetting(w.Settings.SoundSetting);
      break;
    case 2:
      w.Settings.HalfFrameRate = Flipped(w.Settings.HalfFrameRate);
      break;
    default:
      return;
  }
  w.Sound.Play(Alias::Move);
}

void DrawMainMenu(MenuCanvas& w, const Menu& m) {
  for (int i = w.Settings.ExtraUnlocked ? 0 : 1; i <= 3; ++i) {
    if (i == m.Cursor) FillBox(w.Pics.PicBack, 120, 170 + 48 * i, 340, 175 + 48 * i, kBar);
    w.Text.Draw(w.Pics.PicBack, w.Texts.tr(kMainItems[i]), 140, 150 + 48 * i, kInk, kMainItemSize);
  }
}

void DrawMenuGuide(MenuCanvas& w) {
  for (const GuideLine& g : kMenuGuide) DrawBold(w, g.text, g.x, g.y, kInk, kGuideSize);
}

void DrawRowText(MenuCanvas& w, std::string_view text, int i) {
  if (i == 0)
    DrawBold(w, text, 140, 150, kInk, kHeadingSize);
  else
    DrawBold(w, text, 170, 198 + 30 * (i - 1), kInk, kRowSize);
}

// Row i of the level select: the heading, a level, or the way back.
std::string_view LevelRow(int i) {
  if (i == 0) return kLevelHeading;
  return i <= kLevels ? LevelName(i - 1) : kBack;
}

void DrawLevelSelect(MenuCanvas& w, const Menu& m) {
  const int extra = m.Chosen.Match.ExtraGame ? 1 : 0;
  // Once per frame: our text is anti-aliased, and drawing it again with every row would
  // thicken it beyond the other bold texts.
  if (extra) DrawBold(w, kExtraNote, 82, 110, kNoteInk, kValueSize);
  for (int i = 0; i <= 4; ++i) {
    // The bar of cursor value i lies under row i + 1, the row it selects.
    if (i == m.Cursor)
      FillBox(w.Pics.PicBack, 130, 213 + 30 * i, i == 3 ? 340 : 360, 218 + 30 * i, kBar);
    DrawRowText(w, LevelRow(i), i);
    if (i >= 1 && i <= kLevels)
      DrawBold(w, TargetText(w.Texts, i - 1, extra), 240, 202 + 30 * (i - 1), kInk, kValueSize);
  }
  if (m.Chosen.RedJoined) {
    DrawBold(w, kVersusHeading, 5, 224, kInk, kValueSize);
    for (const VersusLine& l : kVersusLines)
      DrawBold(w, l.text, 5, l.y, kPlayerInk[l.player], kGuideSize);
  }
  DrawMenuGuide(w);
}

void DrawSettings(MenuCanvas& w, const Menu& m) {
  const uint8_t values[3] = {static_cast<uint8_t>(w.Settings.MusicSetting),
                             static_cast<uint8_t>(w.Settings.SoundSetting),
                             static_cast<uint8_t>(w.Settings.HalfFrameRate)};
  for (int i = 0; i <= 4; ++i) {
    if (i == m.Cursor) {
      FillBox(w.Pics.PicBack, 130, 213 + 30 * i, 430, 218 + 30 * i, kBar);
      if (i != 3) DrawBold(w, kSelector, 324, 202 + 30 * i, kInk, kValueSize);
    }
    DrawRowText(w, kSettingRows[i], i);
    if (i >= 1 && i <= 3) {
      const uint8_t v = values[i - 1] ? 1 : 0;
      const std::string_view text = i == 3 ? kFrameRates[v] : kOnOff[v];
      DrawBold(w, text, 340, 202 + 30 * (i - 1), kInk, kValueSize);
    }
  }
  // The settings' own key guide, at the left.
  const bool onSetting = m.Cursor != 3;
  if (onSetting) {
    DrawBold(w, kGuideLeftRight, 5, 255, kInk, kGuideSize);
    DrawBold(w, kGuideChange, 50, 270, kInk, kGuideSize);
  }
  DrawBold(w, kMenuGuide[0].text, 5, 290, kInk, kGuideSize);
  DrawBold(w, kMenuGuide[1].text, 50, 305, kInk, kGuideSize);
  DrawBold(w, kMenuGuide[2].text, 5, 325, kInk, kGuideSize);
  DrawBold(w, onSetting ? kGuideChange : kMenuGuide[3].text, 50, 340, kInk, kGuideSize);
}

}  // namespace

std::string TargetText(const Texts& texts, int level, int extraGame) {
  std::string text(texts.tr(kTargetPattern));
  const size_t at = text.find("%d");
  if (at != std::string::npos)
    text.replace(at, 2, std::to_string(TargetScoreFor(level, extraGame)));
  return text;
}

int DefaultRow(const GameSettings& settings) {
  return 1 - (settings.ExtraUnlocked ? 1 : 0);
}

void MoveCursor(TitleContext& w, Menu& m, int step) {
  if (m.Screen == kMainMenu) {
    // The available rows are U to 3; both directions wrap around them.
    const int u = w.Settings.ExtraUnlocked ? 1 : 0;
    if (step < 0)
      m.Cursor = ((m.Cursor - u + 4) % (u + 3)) - u + 1;
    else
      m.Cursor = ((m.Cursor + u) % (u + 3)) - u + 1;
  } else {
    m.Cursor = (m.Cursor + (step < 0 ? 3 : 1)) % 4;
  }
  w.Sound.Play(Alias::Move);
}

void ChangeSetting(TitleContext& w, Menu& m) {
  if (m.Screen == kSettings) FlipSetting(w, m);
}

void Confirm(TitleContext& w, Menu& m) {
  switch (m.Screen) {
    case kMainMenu:
      ConfirmMainMenu(w, m);
      break;
    case kLevelSelect:
      ConfirmLevel(w, m);
      break;
    default:
      if (m.Cursor == 3)  // "完了"
        BackToMainMenu(w, m);
      else
        FlipSetting(w, m);
      break;
  }
}

void Join(TitleContext& w, Menu& m) {
  if (m.Screen != kLevelSelect || m.Chosen.RedJoined) return;
  m.Chosen.RedJoined = true;
  w.Sound.Play(Alias::Move);
}

void DrawMenu(MenuCanvas& w, const Menu& m) {
  switch (m.Screen) {
    case kMainMenu:
      DrawMainMenu(w, m);
      DrawMenuGuide(w);
      break;
    case kLevelSelect:
      DrawLevelSelect(w, m);
      break;
    default:
      DrawSettings(w, m);
      break;
  }
}

void PrewarmMenuTexts(TextRenderer& text, const Texts& texts) {
  auto prewarm = [&](std::string_view japanese, int size) {
    text.Prewarm(texts.tr(japanese), size);
  };
  for (auto item : kMainItems) prewarm(item, kMainItemSize);
  prewarm(LevelRow(0), kHeadingSize);
  prewarm(kSettingRows[0], kHeadingSize);
  for (int i = 1; i <= 4; ++i) {
    prewarm(LevelRow(i), kRowSize);
    prewarm(kSettingRows[i], kRowSize);
  }
  for (int extra = 0; extra <= 1; ++extra)
    for (int level = 0; level < kLevels; ++level)
      text.Prewarm(TargetText(texts, level, extra), kValueSize);
  for (auto v : {kExtraNote, kSelector, kOnOff[0], kOnOff[1], kFrameRates[0], kFrameRates[1]})
    prewarm(v, kValueSize);
  for (const GuideLine& g : kMenuGuide) prewarm(g.text, kGuideSize);
  prewarm(kGuideLeftRight, kGuideSize);
  prewarm(kVersusHeading, kValueSize);
  for (const VersusLine& l : kVersusLines) prewarm(l.text, kGuideSize);
  prewarm(kGuideChange, kGuideSize);
}

}  // namespace marule::title
