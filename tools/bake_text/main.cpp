// bake_text: renders every text the game draws with the desktop's fonts into a file of
// coverage masks (draw/baked), for the browser, which has no font library. The list comes
// from the game itself, in each of its languages: the texts it renders ahead at the
// title's start and at every match start (each mode, game and level), the figures of the
// number sizes it uses, and what a start-up draws. A test plays the game against the bake
// and fails on any text it lacks.
//
// usage: bake_text DATA_DIR OUT_FILE   (DATA_DIR holds chara.bmp)
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>

#include "app/game_window.h"
#include "app/match_loop.h"
#include "draw/baked/baked_glyphs.h"
#include "draw/ttf/font_glyphs.h"
#include "match/engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/null_media.h"
#include "render/draw_match.h"

namespace {

using namespace marule;

// Writes down every text it is asked to render or draw, and draws nothing.
class TextList final : public TextRenderer {
 public:
  void Draw(Surface&, std::string_view text, int, int, Rgb, int size) override { Note(text, size); }
  void Prewarm(std::string_view text, int size) override { Note(text, size); }
  TextMetrics Measure(std::string_view text, int size) override {
    Note(text, size);
    return {};
  }

  std::set<std::pair<std::string, int>> strings;
  std::set<int> figureSizes;

 private:
  void Note(std::string_view text, int size) {
    if (IsFigureString(text)) {
      figureSizes.insert(size);
    } else {
      strings.insert({std::string(text), size});
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bake_text DATA_DIR OUT_FILE\n");
    return 2;
  }
  TextList list;
  for (const Language language : {Language::Japanese, Language::English}) {
    // A start-up and a few title frames: the logo, the menus and all they render ahead.
    HeadlessConfig config;
    config.closeAfterFrames = 3;
    NullMediaDevice media;
    HeadlessPlatform platform(config, media);
    GameWindow window(platform, argv[1], list, language);
    if (window.Run() != 0) return 1;
    // Every match start renders its texts ahead; the backdrop names the level and target.
    MatchContext match = window.MatchScreen();
    MatchState& s = match.State;
    for (MatchMode mode : {MatchMode::Game, MatchMode::Demonstration})
      for (uint8_t extra = 0; extra <= 1; ++extra)
        for (uint8_t level = 0; level <= 2; ++level) {
          s.Mode = mode;
          s.ExtraGame = extra;
          s.MatchChoice[1] = level;
          ResetMatch(s);
          BeginMatch(s, match.Io, 0);
          MatchView view = ViewOf(match);
          DrawMatchBackdrop(view);
          PrewarmMatchTexts(list, match.Texts, mode == MatchMode::Demonstration, true);
        }
  }

  FontGlyphs fonts;
  if (!fonts.coversJapanese()) {
    std::fprintf(stderr, "bake_text: no Japanese font found (%s); install fonts-ipafont-gothic\n",
                 fonts.fontFile().c_str());
    return 1;
  }
  BakedGlyphs bake;
  for (const auto& [text, size] : list.strings) {
    if (size < 1 || size > 255 || text.size() > 0xFFFF) {
      std::fprintf(stderr, "bake_text: cannot bake \"%s\" at %d points\n", text.c_str(), size);
      return 1;
    }
    bake.AddString(text, size, fonts.RenderString(text, size));
  }
  for (const int size : list.figureSizes)
    for (const char c : std::string_view("0123456789.-"))
      bake.AddFigure(c, size, fonts.RenderFigure(c, size));

  const std::vector<uint8_t> bytes = bake.Serialise();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "bake_text: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("bake_text: %zu strings, %zu figures, %zu bytes\n", bake.strings(), bake.figures(),
              bytes.size());
  return 0;
}
