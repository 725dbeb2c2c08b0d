// The browser draws its text from build/text.bake. Every text the game can draw, in each
// of its languages, must be in it: the game is played through every screen (see
// text_walk.h), and each string it draws, and each figure of its numbers, must be baked
// at its size. And what is baked must be the desktop renderer's coverage to the pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "draw/baked/baked_glyphs.h"
#include "lang/texts.h"
#include "render/draw_match.h"
#include "test_support.h"
#include "text_walk.h"
#include "title/menus.h"

namespace marule {
namespace {

BakedGlyphs LoadBake() {
  std::ifstream in(test::BuildDir() / "text.bake", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  BakedGlyphs bake;
  std::string why;
  EXPECT_TRUE(bake.Load(bytes, &why)) << why;
  return bake;
}

// One language at a time: each walk is long, the more so in a sanitized build.
class TextBakeIn : public testing::TestWithParam<Language> {};

TEST_P(TextBakeIn, HoldsEveryTextTheGameDraws) {
  const BakedGlyphs bake = LoadBake();
  const Language language = GetParam();
  const auto drawn = test::WalkEveryScreen(language, false).asked;
  std::vector<std::string> missing;
  for (const auto& [text, size] : drawn) {
    if (IsFigureString(text)) {
      for (char c : text)
        if (!bake.HasFigure(c, size))
          missing.push_back("figure '" + std::string(1, c) + "' at " + std::to_string(size));
    } else if (!bake.HasString(text, size)) {
      missing.push_back("\"" + text + "\" at " + std::to_string(size));
    }
  }
  std::set<std::string> unique(missing.begin(), missing.end());
  EXPECT_TRUE(unique.empty()) << [&] {
    std::string all;
    for (const auto& m : unique) all += "\n  " + m;
    return "drawn but not baked:" + all;
  }();
  // The session did reach the screens it was meant for, in this language.
  const Texts texts(language);
  for (const auto& [text, size] : std::vector<std::pair<std::string, int>>{
           {std::string(texts.tr(": 撤去")), 10},
           {std::string(texts.tr("これで遊び方についての説明を終わります。")), 14},
           {title::TargetText(texts, 2, 1), 12},
           {std::string(texts.tr("右Shift")), 10},
           {std::string(texts.tr("二人で対戦")), 12}})
    EXPECT_TRUE(drawn.contains({text, size})) << text;
  for (const auto& [text, size] : std::vector<std::pair<std::string, int>>{{"BLUE WINS!", 56},
                                                                           {"RED WINS!", 56},
                                                                           {"YOU LOSE", 64},
                                                                           {"DRAW", 64},
                                                                           {"YOU WIN!", 64},
                                                                           {"Penalty!", 24},
                                                                           {"Miss", 24},
                                                                           {"Ready...", 48},
                                                                           {"SET!!", 64},
                                                                           {"marule", 64}})
    EXPECT_TRUE(drawn.contains({text, size})) << text;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextBakeIn,
                         testing::Values(Language::Japanese, Language::English),
                         [](const testing::TestParamInfo<Language>& row) {
                           return row.param == Language::Japanese ? "Japanese" : "English";
                         });

TEST(TextBake, IsTheDesktopRenderersCoverage) {
  // Loaded back from its file, every baked mask equals what the fonts render now.
  BakedGlyphs bake = LoadBake();
  FontGlyphs fonts;
  ASSERT_GT(bake.strings(), 20u);
  for (const auto& [text, size] : bake.StringKeys()) {
    const TextMask want = fonts.RenderString(text, size);
    const TextMask have = bake.RenderString(text, size);
    EXPECT_EQ(std::tie(have.left, have.top, have.width, have.height),
              std::tie(want.left, want.top, want.width, want.height))
        << text << " at " << size;
    EXPECT_EQ(have.coverage, want.coverage) << text << " at " << size;
    EXPECT_EQ(have.rowRuns, want.rowRuns) << text << " at " << size;
  }
  for (const char c : std::string_view("0123456789.-"))
    for (int size : {12, 24, 36}) {
      const Glyph want = fonts.RenderFigure(c, size);
      const Glyph have = bake.RenderFigure(c, size);
      EXPECT_EQ(have.advance, want.advance) << c << " at " << size;
      EXPECT_EQ(have.mask.coverage, want.mask.coverage) << c << " at " << size;
    }
}

TEST(TextBake, ADamagedBakeIsRefusedWithAReason) {
  std::ifstream in(test::BuildDir() / "text.bake", std::ios::binary);
  const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(whole.size(), 1000u);
  auto with = [&](auto change) {
    std::vector<uint8_t> bytes = whole;
    change(bytes);
    return bytes;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a bake", with([](auto& b) { b[0] = 'X'; })},
      {"cut short", with([](auto& b) { b.resize(b.size() / 2); })},
      {"cut inside the header", with([](auto& b) { b.resize(10); })},
      {"a huge entry count", with([](auto& b) { b[8] = b[9] = b[10] = b[11] = 0xFF; })},
      {"more after the end", with([](auto& b) { b.push_back(0); })},
      // The first entry's width (after kind, size, text, advance, left, top) made huge.
      {"a huge entry", with([](auto& b) {
         const size_t text = static_cast<size_t>(b[14] | (b[15] << 8));
         b[16 + text + 6] = b[16 + text + 7] = 0xFF;
       })},
  };
  for (const auto& c : cases) {
    BakedGlyphs bake;
    std::string why;
    EXPECT_FALSE(bake.Load(c.bytes, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(bake.strings() + bake.figures(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace marule
