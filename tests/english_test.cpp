// The game in English, played through every screen (text_walk.h): no Japanese character
// is drawn anywhere, and every translation lies inside the area its Japanese stands in,
// clear of every other text that shows with it, as the renderer measures its ink.
#include <gtest/gtest.h>

#include <map>

#include "draw/text.h"
#include "lang/texts.h"
#include "test_support.h"
#include "text_walk.h"

namespace marule {
namespace {

// Code points of the Japanese scripts, the CJK punctuation and the full-width forms.
bool IsJapanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || c == 0x25CB;  // and the white circle of "（○）"
}

std::u32string Decoded(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x3Fu >> (n - 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    out.push_back(c);
    i += n;
  }
  return out;
}

bool HoldsJapanese(std::string_view text) {
  for (const char32_t c : Decoded(text))
    if (IsJapanese(c)) return true;
  return false;
}

// A failure's message: the heading, then each item on a line of its own.
std::string Listed(const std::string& heading, const std::set<std::string>& items) {
  std::string all = heading;
  for (const auto& item : items) all += "\n  " + item;
  return all;
}

bool Translated(const test::DrawnText& t) {
  return t.text.find(kLatinFaceMark) != std::string::npos;
}

// The walk in English, once for all the tests of this file.
const test::Walk& English() {
  static const test::Walk walk = test::WalkEveryScreen(Language::English, true);
  return walk;
}

TEST(English, NoJapaneseCharacterIsDrawnAnywhere) {
  std::set<std::string> japanese;
  for (const auto& [text, size] : English().asked)
    if (HoldsJapanese(text)) japanese.insert("\"" + text + "\"");
  EXPECT_TRUE(japanese.empty()) << Listed(
      "drawn in Japanese (a text without a translation in po/en.po?):", japanese);
}

// An area of the screen, [x0, x1) x [y0, y1).
struct Area {
  const char* name;
  int x0, y0, x1, y1;
};
// The menus' texts between their two key guides: the items and rows from their bar's
// left end to the target column's end (where the Japanese ends too).
constexpr Area kMenuColumn{"the menu column", 120, 140, 362, 330};
constexpr Area kNote{"the extra game's note", 0, 100, 480, 140};
constexpr Area kRightGuide{"the key guide at the right", 355, 285, 480, 360};
constexpr Area kLeftGuide{"the key guide at the left", 0, 250, 130, 360};
// Beside the board's panel (x 110 to 370), below the scores and the readouts.
constexpr Area kLeftMargin{"the margin left of the board", 0, 200, 110, 305};
constexpr Area kRightMargin{"the margin right of the board", 371, 200, 480, 290};
// Below it, where the level and target stand in a match of two.
constexpr Area kRightMarginLow{"the margin right of the board, low", 371, 290, 480, 360};
// Left of the level select's bars, where it says that two are playing.
constexpr Area kVersusNote{"the level select's note of two players", 0, 215, 130, 315};
// The panel's two lines, as far from its right edge as they start from its left.
constexpr Area kNarration{"the narration panel", 39, 280, 441, 348};
constexpr Area kHint{"the Esc hint", 340, 348, 480, 360};

// Each text, by its Japanese, and the areas it is drawn in (some appear in two places).
std::map<std::string, std::vector<Area>> AreaOfEachText() {
  std::map<std::string, std::vector<Area>> areas;
  for (const char* t : {"エクストラゲーム", "ゲーム開始", "ルール説明", "設定", "ゲームレベル選択",
                        "戻る", "音楽", "効果音", "フレームレート", "完了", "（ %d点先取 ）"})
    areas[t] = {kMenuColumn};
  areas["通常の約2倍のスピードでゲームが進行します。"] = {kNote};
  for (const char* t : {"カーソルキー上下", ": 項目の選択", "Z or スペースキー", ": 項目の決定"})
    areas[t] = {kRightGuide, kLeftGuide};
  for (const char* t : {"カーソルキー左右", ": 設定の変更"}) areas[t] = {kLeftGuide};
  for (const char* t : {"Z キー", "左Shift"}) areas[t] = {kLeftMargin};
  // In a match of two red's keys stand in the right margin, as blue's do in the left.
  for (const char* t : {"カーソルキー", ": 移動", ": 設置", ": 撤去"})
    areas[t] = {kLeftMargin, kRightMargin};
  areas["右Shift"] = {kRightMargin};
  for (const char* t : {"易しい", "普通", "難しい"})
    areas[t] = {kMenuColumn, kRightMargin, kRightMarginLow};
  for (const char* t : {"ゲームの難易度", "点 先取"}) areas[t] = {kRightMargin, kRightMarginLow};
  for (const char* t : {"二人で対戦", "青: W A S D で移動", "　 左Shift で設置・撤去",
                        "赤: カーソルキーで移動", "　 右Shift で設置・撤去"})
    areas[t] = {kVersusNote};
  areas["Escキーでタイトルに戻る"] = {kHint};
  return areas;
}

bool Inside(const test::DrawnText& t, const Area& a) {
  const int x = t.x + t.left, y = t.y + t.top;
  return x >= a.x0 && y >= a.y0 && x + t.width <= a.x1 && y + t.height <= a.y1;
}

std::string Where(const test::DrawnText& t) {
  return "ink " + std::to_string(t.x + t.left) + ".." + std::to_string(t.x + t.left + t.width) +
         " x " + std::to_string(t.y + t.top) + ".." + std::to_string(t.y + t.top + t.height);
}

// Whether `drawn` holds `translation`, where a "%d" in it stands for any number.
bool Holds(std::string_view drawn, std::string_view translation) {
  const size_t d = translation.find("%d");
  if (d == std::string_view::npos) return drawn.find(translation) != std::string_view::npos;
  const std::string_view before = translation.substr(0, d), after = translation.substr(d + 2);
  for (size_t at = drawn.find(before); at != std::string_view::npos;
       at = drawn.find(before, at + 1)) {
    const size_t digits = at + before.size();
    size_t end = digits;
    while (end < drawn.size() && drawn[end] >= '0' && drawn[end] <= '9') ++end;
    if (end > digits && drawn.substr(end, after.size()) == after) return true;
  }
  return false;
}

TEST(English, EachTranslationFitsTheAreaItsJapaneseStandsIn) {
  const Texts en(Language::English);
  auto areas = AreaOfEachText();
  // The narration's lines, all of them in the panel.
  for (const auto& [japanese, english] : en.translations())
    if (!areas.contains(japanese)) areas[japanese] = {kNarration};
  std::map<std::string, int> drawn;  // how often each was drawn
  std::set<std::string> outside;
  for (const auto& group : English().together)
    for (const test::DrawnText& t : group) {
      if (!Translated(t)) continue;
      // The translation in it: ": " and a level's name make one text.
      const auto found =
          std::find_if(en.translations().begin(), en.translations().end(),
                       [&](const auto& entry) { return Holds(t.text, en.tr(entry.first)); });
      ASSERT_NE(found, en.translations().end()) << t.text;
      const std::string& japanese = found->first;
      ++drawn[japanese];
      const auto& where = areas.at(japanese);
      const bool fits =
          std::any_of(where.begin(), where.end(), [&](const Area& a) { return Inside(t, a); });
      if (!fits)
        outside.insert("\"" + found->second + "\" at (" + std::to_string(t.x) + ", " +
                       std::to_string(t.y) + ") size " + std::to_string(t.size) + ": " + Where(t) +
                       " leaves " + where.front().name);
    }
  EXPECT_TRUE(outside.empty()) << Listed("translations outside their area:", outside);
  // Every translation was drawn somewhere, so each was measured.
  for (const auto& [japanese, english] : en.translations())
    EXPECT_TRUE(drawn.contains(japanese)) << "never drawn: \"" << english << "\"";
}

bool Overlap(const test::DrawnText& a, const test::DrawnText& b) {
  const int ax = a.x + a.left, ay = a.y + a.top, bx = b.x + b.left, by = b.y + b.top;
  return ax < bx + b.width && bx < ax + a.width && ay < by + b.height && by < ay + a.height;
}

TEST(English, NoTranslationRunsIntoAnotherText) {
  const Texts en(Language::English);
  const std::string_view hint = en.tr("Escキーでタイトルに戻る");
  std::set<std::string> clashes;
  for (const auto& group : English().together) {
    // The narration's panel is drawn just before its hint and covers what came before it.
    std::vector<int> hints(group.size() + 1, 0);  // hints[k]: hints drawn before text k
    for (size_t i = 0; i < group.size(); ++i) hints[i + 1] = hints[i] + (group[i].text == hint);
    for (size_t i = 0; i < group.size(); ++i)
      for (size_t j = i + 1; j < group.size(); ++j) {
        const auto &a = group[i], &b = group[j];
        // Copies of one text (bold, shadowed) lie over each other on purpose, and so does
        // the settings' selector over the value it brackets.
        if (a.text == b.text || (!Translated(a) && !Translated(b))) continue;
        if (a.text.starts_with("<  ") || b.text.starts_with("<  ")) continue;
        if (hints[j + 1] > hints[i + 1]) continue;  // a hint, so a panel, came between them
        if (Overlap(a, b))
          clashes.insert("\"" + a.text + "\" (" + Where(a) + ") and \"" + b.text + "\" (" +
                         Where(b) + ")");
      }
  }
  EXPECT_TRUE(clashes.empty()) << Listed("texts drawn over each other:", clashes);
}

}  // namespace
}  // namespace marule
