// The browser draws its text from build/text.bake. Every text the game can draw must be
// in it: the game is played through every screen (the menus and the settings, each level
// of the game and of the extra game, the demonstration) and the rare displays are drawn
// from set-up match states (each result, false starts, reaction times, misses); each
// string it draws, and each figure of its numbers, must be baked at its size. And what is
// baked must be the desktop renderer's coverage to the pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "draw/baked/baked_glyphs.h"
#include "render/draw_match.h"
#include "test_support.h"

namespace marule {
namespace {

// Draws with the desktop's renderer and writes down every text asked for.
class TextLog final : public TextRenderer {
 public:
  explicit TextLog(TextRenderer& inner) : inner_(inner) {}
  void Draw(Surface& surface, std::string_view text, int x, int y, Rgb colour, int size) override {
    drawn.insert({std::string(text), size});
    inner_.Draw(surface, text, x, y, colour, size);
  }
  void Prewarm(std::string_view text, int size) override { inner_.Prewarm(text, size); }
  TextMetrics Measure(std::string_view text, int size) override {
    drawn.insert({std::string(text), size});
    return inner_.Measure(text, size);
  }
  std::set<std::pair<std::string, int>> drawn;

 private:
  TextRenderer& inner_;
};

BakedGlyphs LoadBake() {
  std::ifstream in(test::BuildDir() / "text.bake", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  BakedGlyphs bake;
  std::string why;
  EXPECT_TRUE(bake.Load(bytes, &why)) << why;
  return bake;
}

// One session: keys pressed (each held for two frames) from frame 60 on, 12 frames apart
// unless a pause says otherwise, then `frames` frames in all.
struct Session {
  const char* name;
  std::vector<Key> keys;
  uint32_t frames;
  bool extraUnlocked = false;
  uint32_t pressEvery = 12;
};

constexpr Key L = Key::Left, R = Key::Right, U = Key::Up, D = Key::Down, Z = Key::Z;

std::vector<Session> Sessions() {
  std::vector<Session> all = {
      // Every setting flipped both ways, then back to the menu.
      {"settings", {D, D, Z, D, R, D, L, D, R, L, D, U, U, U, L, U, R, D, D, R, L, D, D, Z}, 600},
      // The demonstration to its end: every line of the narration.
      {"demonstration", {D, Z}, 8400},
  };
  // Each level, idle (the computer wins, the user misses), and with a press now and then
  // (false starts, sets, removals, reaction times shown).
  for (bool extra : {false, true})
    for (int level = 0; level < 3; ++level)
      for (uint32_t every : {0u, 37u}) {
        Session s{"level", {Z}, 0, extra, 12};
        for (int i = 0; i < level; ++i) s.keys.push_back(D);
        s.keys.push_back(Z);
        if (every) {
          for (int i = 0; i < 160; ++i) s.keys.push_back(i % 5 == 4 ? R : Z);
          s.pressEvery = every;
        }
        s.frames = extra ? 4000 : 6000;
        all.push_back(s);
      }
  return all;
}

std::set<std::pair<std::string, int>> PlayedTexts() {
  std::set<std::pair<std::string, int>> drawn;
  for (const Session& session : Sessions()) {
    HeadlessConfig config;
    uint32_t frame = 60;
    for (Key k : session.keys) {
      config.events.push_back({frame, k, KeyEventKind::Down});
      config.events.push_back({frame + 2, k, KeyEventKind::Up});
      // The menus take a key only after letting go of the last, and a choice blocks keys
      // for a second.
      frame += frame < 400 ? 30 : session.pressEvery;
    }
    config.closeAfterFrames = session.frames;
    FontText fonts;
    TextLog log(fonts);
    RecordingMediaDevice media;
    HeadlessPlatform platform(config, media);
    GameWindow window(platform, test::BuildDir(), log);
    if (session.extraUnlocked) window.UnlockExtraGame();
    EXPECT_EQ(window.Run(), 0) << session.name;
    drawn.insert(log.drawn.begin(), log.drawn.end());
  }
  return drawn;
}

// The displays a session may not reach: each result, and each player's press states in
// each phase of the round, drawn from set-up states of a running match.
std::set<std::pair<std::string, int>> SetUpTexts() {
  FontText fonts;
  TextLog log(fonts);
  RecordingMediaDevice media;
  HeadlessPlatform platform(HeadlessConfig{}, media);
  GameWindow w(platform, test::BuildDir(), log);
  w.OnLoad();
  MatchContext match = w.MatchScreen();
  MatchState& s = match.State;
  for (MatchMode mode : {MatchMode::Game, MatchMode::Demonstration})
    for (uint8_t extra = 0; extra <= 1; ++extra) {
      s.Mode = mode;
      s.ExtraGame = extra;
      ResetMatch(s);
      BeginMatch(s, match.Io, 0);
      MatchView view = ViewOf(match);
      DrawMatchBackdrop(view);
      s.ReadyClock = 100;
      s.MatchClock = 1000;
      for (int countdown : {s.SetMark() + 10, s.SetMark() - 5, s.CloseMark() - 5})
        for (PressKind press : {PressKind::None, PressKind::FalseStart, PressKind::Done})
          for (Outcome result :
               {Outcome::Running, Outcome::Player0Won, Outcome::Player1Won, Outcome::Draw}) {
            s.Countdown = static_cast<int16_t>(countdown);
            s.MatchResult = result;
            s.ResultClock = result == Outcome::Running ? 0 : 20;
            for (int k = 0; k < kPlayers; ++k) {
              s.PressState[k] = press;
              s.ReactionFrames[k] = static_cast<uint8_t>(17 + 40 * k);
              s.Score[k] = s.ShownScore[k] = 123456 * k;
            }
            s.PiecesOnBoard[1] = 3;
            MatchView frame = ViewOf(match);
            DrawMatch(frame);
          }
    }
  return log.drawn;
}

TEST(TextBake, HoldsEveryTextTheGameDraws) {
  const BakedGlyphs bake = LoadBake();
  std::set<std::pair<std::string, int>> drawn = PlayedTexts();
  const auto setUp = SetUpTexts();
  drawn.insert(setUp.begin(), setUp.end());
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
  // The sessions did reach the screens they were meant for.
  for (const auto& [text, size] : std::vector<std::pair<std::string, int>>{{"YOU LOSE", 64},
                                                                           {"DRAW", 64},
                                                                           {"YOU WIN!", 64},
                                                                           {"Penalty!", 24},
                                                                           {"Miss", 24},
                                                                           {"Ready...", 48},
                                                                           {"SET!!", 64},
                                                                           {"marule", 64}})
    EXPECT_TRUE(drawn.contains({text, size})) << text;
}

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
