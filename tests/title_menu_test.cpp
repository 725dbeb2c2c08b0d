// The menus as the user meets them: rows, cursor, keys and their timing, the settings.
#include <algorithm>
#include <memory>

#include "title/menus.h"
#include "title_harness.h"

namespace marule::title_test {
namespace {

constexpr Rgb kBar = RGB(180, 180, 180);

// The main menu's bar for row i: (120, 170 + 48i)-(340, 175 + 48i).
bool BarUnderRow(const Surface& s, int row) {
  for (int x : {120, 130, 335, 340})
    if (s.At(x, 172 + 48 * row) != kBar) return false;
  return true;
}

TEST(TitleMainMenu, RowsCursorAndWrapAroundWithAndWithoutTheExtraGame) {
  struct Case {
    uint8_t unlocked;
    int start;      // the cursor's first row
    int afterUp;    // Up from the first row wraps to the last
    int afterDown;  // Down from there wraps back
    int afterDown2;
  };
  for (const Case c : {Case{0, 1, 3, 1, 2}, Case{1, 0, 3, 0, 1}}) {
    SCOPED_TRACE(c.unlocked ? "extra game unlocked" : "first start");
    TitleRun run({Press(60, Key::Up), Press(70, Key::Down), Press(80, Key::Down)}, 90);
    Surface menu;
    run.onFrame = [&](uint32_t frame) {
      if (frame == 55) menu = run.platform.shown();
    };
    run.RunOnce([&](TitleContext& t) { t.Settings.ExtraUnlocked = c.unlocked; });

    EXPECT_EQ(run.At(1).cursor, c.start);
    EXPECT_EQ(run.At(59).cursor, c.start);
    EXPECT_EQ(run.At(60).cursor, c.afterUp);
    EXPECT_EQ(run.At(70).cursor, c.afterDown);
    EXPECT_EQ(run.At(80).cursor, c.afterDown2);
    for (uint32_t f : {1u, 60u, 80u}) EXPECT_EQ(run.At(f).screen, 0);

    // One bar, under the cursor's item; "エクストラゲーム" shows only once unlocked.
    for (int row = 0; row <= 3; ++row) EXPECT_EQ(BarUnderRow(menu, row), row == c.start) << row;
    EXPECT_EQ(InkIn(menu, run.window.pics().PicWall, 140, 150, 300, 165), c.unlocked == 1);
    EXPECT_TRUE(InkIn(menu, run.window.pics().PicWall, 140, 198, 300, 213));
  }
}

// Which frames moved the cursor.
std::vector<uint32_t> MovesIn(const TitleRun& run, uint32_t last) {
  std::vector<uint32_t> moves;
  for (uint32_t f = 2; f <= last; ++f)
    if (run.At(f).cursor != run.At(f - 1).cursor) moves.push_back(f);
  return moves;
}

TEST(TitleKeys, HeldArrowRepeatsEveryNineFramesAndReleaseLiftsTheDelay) {
  // Down held from 10 to 39, released at 40, pressed again at 42: at once, although the
  // repeat from 37 would have waited until 46.
  TitleRun run({Down(10, Key::Down), Up(40, Key::Down), Press(42, Key::Down)}, 60);
  run.RunOnce();
  EXPECT_EQ(MovesIn(run, 60), (std::vector<uint32_t>{10, 19, 28, 37, 42}));
  EXPECT_EQ(run.At(40).keyDelay, 0);
}

TEST(TitleKeys, HeldLeftIsConsumedAndKeepsUpAndDownOut) {
  // Left comes first in the poll order and does nothing on the main menu, yet it is taken
  // at 10, 19, 28, 37; Down, held from 12, gets its turn only when the delay of the last
  // Left has run out.
  TitleRun run({Down(10, Key::Left), Down(12, Key::Down), Up(40, Key::Left), Up(50, Key::Down)},
               60);
  run.RunOnce();
  EXPECT_EQ(MovesIn(run, 60), (std::vector<uint32_t>{46}));
  for (uint32_t f : {10u, 19u, 28u, 37u}) EXPECT_EQ(run.At(f).keyDelay, 9) << f;
}

TEST(TitleKeys, ConfirmationHoldsOffTheNextKeyForASecondUnlessAllKeysAreLetGo) {
  struct Case {
    const char* what;
    std::vector<KeyEvent> keys;
    uint32_t levelTakenAt;  // when "易しい" is confirmed and the menus end
  };
  const Case cases[] = {
      {"Z held", {Down(10, Key::Z), Up(100, Key::Z)}, 70},
      {"Space held, Z pressed meanwhile", {Down(10, Key::Space), Press(30, Key::Z)}, 70},
      {"Z let go and pressed again", {Press(10, Key::Z), Press(12, Key::Z)}, 12},
      {"Space then Z", {Press(10, Key::Space), Press(13, Key::Z)}, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TitleRun run(c.keys, 200);
    run.RunOnce();
    EXPECT_EQ(run.At(10).screen, 1);
    EXPECT_EQ(run.At(10).cursor, 0);
    EXPECT_EQ(run.At(10).keyDelay, 60);
    EXPECT_EQ(run.LeftMenusAt(), c.levelTakenAt);
    EXPECT_EQ(run.chosen.Match.MatchChoice[1], 0);
  }
}

// Down from the main menu's first row n times, then Z.
std::vector<KeyEvent> ChooseMainRow(int downs, uint32_t* next) {
  std::vector<KeyEvent> keys;
  uint32_t f = 10;
  for (int i = 0; i < downs; ++i, f += 2) keys.push_back(Press(f, Key::Down));
  keys.push_back(Press(f, Key::Z));
  *next = f + 2;
  return keys;
}

TEST(TitleLevelSelect, TargetsNoteAndTheMatchParameters) {
  struct Case {
    uint8_t unlocked;
    uint8_t extra;  // the game kind chosen on the main menu
    int level;
    const char* targets[3];
  };
  const Case cases[] = {
      {0, 0, 2, {"（ 5000点先取 ）", "（ 8000点先取 ）", "（ 10000点先取 ）"}},
      {1, 1, 1, {"（ 10000点先取 ）", "（ 16000点先取 ）", "（ 20000点先取 ）"}},
      {1, 0, 0, {"（ 5000点先取 ）", "（ 8000点先取 ）", "（ 10000点先取 ）"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "extra " << +c.extra << ", level " << c.level);
    uint32_t f;
    // With the extra game unlocked the cursor starts on it; one Down reaches "ゲーム開始".
    auto keys = ChooseMainRow(c.unlocked && !c.extra ? 1 : 0, &f);
    const uint32_t shownAt = 60;
    f = shownAt + 1;
    // Left and Right do nothing here.
    keys.push_back(Press(f, Key::Left));
    keys.push_back(Press(f + 2, Key::Right));
    f += 4;
    for (int i = 0; i < c.level; ++i, f += 2) keys.push_back(Press(f, Key::Down));
    keys.push_back(Press(f, Key::Z));
    const uint32_t chosenAt = f;

    TitleRun run(keys, 200);
    Surface levels;
    run.onFrame = [&](uint32_t frame) {
      if (frame == shownAt) levels = run.platform.shown();
    };
    run.from.Match.ExtraGame = static_cast<uint8_t>(1 - c.extra);
    run.from.Match.Mode = MatchMode::Demonstration;
    run.from.Match.MatchChoice[0] = 2;  // the level select leaves it alone
    run.from.Match.IsComputer[0] = 1;
    run.RunOnce([&](TitleContext& t) { t.Settings.ExtraUnlocked = c.unlocked; });
    ASSERT_EQ(run.At(shownAt).screen, 1);
    EXPECT_EQ(run.At(shownAt + 4).screen, 1);
    EXPECT_EQ(run.At(shownAt + 4).cursor, 0);
    EXPECT_EQ(run.LeftMenusAt(), chosenAt);

    const MatchSetup& s = run.chosen.Match;
    EXPECT_EQ(s.Mode, MatchMode::Game);
    EXPECT_EQ(s.ExtraGame, c.extra);
    EXPECT_EQ(s.MatchChoice[1], c.level);
    EXPECT_EQ(s.MatchChoice[0], 2);
    EXPECT_EQ(s.IsComputer[0], 0);
    EXPECT_EQ(s.IsComputer[1], 1);

    // The note line is drawn for the extra game only.
    EXPECT_EQ(InkIn(levels, run.window.pics().PicWall, 82, 110, 440, 124), c.extra == 1);
    // The targets, compared with the expected texts drawn on the ground, above the bars.
    Surface expected = run.window.pics().PicWall;
    for (int i = 0; i < 3; ++i) {
      run.text.Draw(expected, c.targets[i], 240, 202 + 30 * i, RGB(80, 80, 80), 12);
      run.text.Draw(expected, c.targets[i], 241, 202 + 30 * i, RGB(80, 80, 80), 12);
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_FALSE(InkIn(levels, expected, 240, 202 + 30 * i, 479, 212 + 30 * i)) << i;
    EXPECT_TRUE(InkIn(levels, run.window.pics().PicWall, 240, 202, 479, 212));
  }
}

// The level select builds its target lines from the targets the match plays to, in the
// player's language; built, the Japanese must read exactly as it always has, to the byte:
// the browser draws it from the baked text, and the golden runs hash it.
// Red joins on the level select with red's action key, and the screen says so on its free
// left side; the level chosen then starts a match of two. Only there: a press on the main
// menu is not kept for later, a pad alone (its button is Z and red's key at once) chooses,
// and the way back lets red go.
TEST(TitleLevelSelect, RedJoinsWithItsActionKeyOnTheLevelSelect) {
  const struct Case {
    const char* name;
    std::vector<KeyEvent> keys;  // after "ゲーム開始" was chosen at frame 10
    bool joined;                 // shown at frame 80
    uint8_t redIsComputer;
    uint8_t unlocked = 0;  // then Z at frame 10 chooses the extra game
  } cases[] = {
      {"Joins", {Press(40, Key::RedAction), Press(90, Key::Z)}, true, 0},
      {"JoinsTheExtraGame", {Press(40, Key::RedAction), Press(90, Key::Z)}, true, 0, 1},
      {"PressOnTheMainMenuIsNotKept", {Press(8, Key::RedAction), Press(90, Key::Z)}, false, 1},
      {"PadAloneChooses",
       {Press(40, Key::RedAction), Press(40, Key::Z), Press(120, Key::Z)},
       false,
       1},
      {"BackLetsRedGo",
       {Press(40, Key::RedAction), Press(44, Key::Up), Press(46, Key::Z), Press(60, Key::Z),
        Press(90, Key::Z)},
       false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<KeyEvent> keys = {Press(10, Key::Z)};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    TitleRun run(keys, 200);
    Surface levels;
    run.onFrame = [&](uint32_t frame) {
      if (frame == 80) levels = run.platform.shown();
    };
    run.from.Match.IsComputer[1] = 7;
    run.RunOnce([&](TitleContext& t) { t.Settings.ExtraUnlocked = c.unlocked; });
    ASSERT_NE(run.LeftMenusAt(), 0u) << "no match was started";
    EXPECT_EQ(run.chosen.Match.ExtraGame, c.unlocked);
    EXPECT_EQ(run.chosen.Match.IsComputer[0], 0);
    EXPECT_EQ(run.chosen.Match.IsComputer[1], c.redIsComputer);
    if (std::string(c.name) != "PadAloneChooses") {
      ASSERT_EQ(run.At(80).screen, 1);
      // The note, left of the bars and below the extra game's note.
      EXPECT_EQ(InkIn(levels, run.window.pics().PicWall, 0, 220, 128, 320), c.joined);
    }
    if (c.joined) {
      const auto sent = run.SentIn(40);
      EXPECT_NE(std::find(sent.begin(), sent.end(), "play Move notify from 0"), sent.end());
    }
  }
}

TEST(TitleLevelSelect, TargetLinesAreTheMatchTargetsOfEachLevelAndGame) {
  const Texts japanese(Language::Japanese), english(Language::English);
  const std::string latin(kLatinFaceMark);
  const struct {
    int level, extra;
    const char* line;
    const char* inEnglish;
  } cases[] = {
      {0, 0, "（ 5000点先取 ）", "  (first to 5000)"},
      {1, 0, "（ 8000点先取 ）", "  (first to 8000)"},
      {2, 0, "（ 10000点先取 ）", "  (first to 10000)"},
      {0, 1, "（ 10000点先取 ）", "  (first to 10000)"},
      {1, 1, "（ 16000点先取 ）", "  (first to 16000)"},
      {2, 1, "（ 20000点先取 ）", "  (first to 20000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", extra " + std::to_string(c.extra));
    EXPECT_EQ(title::TargetText(japanese, c.level, c.extra), c.line);
    EXPECT_EQ(title::TargetText(english, c.level, c.extra), latin + c.inEnglish);
  }
}

TEST(TitleMainMenu, RulesExplanationStartsTheDemonstration) {
  uint32_t f;
  TitleRun run(ChooseMainRow(1, &f), 100);
  run.from.Match.ExtraGame = 1;
  run.from.Match.MatchChoice[0] = 0;
  run.from.Match.MatchChoice[1] = 2;
  run.RunOnce();
  EXPECT_EQ(run.LeftMenusAt(), f - 2);
  const MatchSetup& s = run.chosen.Match;
  EXPECT_EQ(s.Mode, MatchMode::Demonstration);
  EXPECT_EQ(s.ExtraGame, 0);
  EXPECT_EQ(s.MatchChoice[0], 1);
  EXPECT_EQ(s.MatchChoice[1], 1);
  EXPECT_EQ(s.IsComputer[0], 1);
  EXPECT_EQ(s.IsComputer[1], 1);
}

TEST(TitleMenus, BackAndDoneReturnToTheDefaultRow) {
  struct Case {
    uint8_t unlocked;
    int downs;     // to the row that opens the sub-screen
    int subDowns;  // to "戻る" or "完了"
  };
  // The level select opens on "易しい" (three Downs to "戻る"); the settings open on "完了".
  for (const Case c : {Case{0, 0, 3}, Case{1, 1, 3}, Case{0, 2, 0}, Case{1, 3, 0}}) {
    SCOPED_TRACE(::testing::Message() << "unlocked " << +c.unlocked << ", downs " << c.downs);
    uint32_t f;
    auto keys = ChooseMainRow(c.downs, &f);
    const uint32_t opened = f - 2;
    for (int i = 0; i < c.subDowns; ++i, f += 2) keys.push_back(Press(f, Key::Down));
    keys.push_back(Press(f, Key::Z));
    const uint32_t back = f;
    TitleRun run(keys, back + 5);
    run.RunOnce([&](TitleContext& t) { t.Settings.ExtraUnlocked = c.unlocked; });
    EXPECT_EQ(run.At(opened).screen, c.subDowns ? 1 : 2);
    EXPECT_EQ(run.At(back - 1).cursor, 3);
    EXPECT_EQ(run.At(back).screen, 0);
    EXPECT_EQ(run.At(back).cursor, 1 - c.unlocked);
    EXPECT_EQ(run.LeftMenusAt(), 0u);
  }
}

// Opens the settings (main menu: Down, Down, Z) and, once the curtain is open, presses
// `keys` two frames apart.
struct SettingsRun {
  explicit SettingsRun(const std::vector<Key>& keys) {
    uint32_t f;
    auto events = ChooseMainRow(2, &f);
    opened = f - 2;
    f = 52;
    for (Key k : keys) {
      at.push_back(f);
      events.push_back(Press(f, k));
      f += 2;
    }
    run = std::make_unique<TitleRun>(events, f + 60);
  }
  std::unique_ptr<TitleRun> run;
  uint32_t opened;
  std::vector<uint32_t> at;  // the frame of each key
};

TEST(TitleSettings, OpensOnDoneAndTheSelectorFollowsTheCursor) {
  SettingsRun s({Key::Left, Key::Right, Key::Up});
  std::map<uint32_t, Surface> shown;
  s.run->onFrame = [&](uint32_t frame) { shown[frame] = s.run->platform.shown(); };
  s.run->RunOnce();
  const GameWindow& w = s.run->window;
  const uint32_t up = s.at[2];
  EXPECT_EQ(s.run->At(s.opened).screen, 2);
  EXPECT_EQ(s.run->At(up - 1).cursor, 3);
  EXPECT_EQ(s.run->At(up).cursor, 2);
  // Left and Right on "完了" change nothing.
  EXPECT_EQ(w.settings().MusicSetting, OnOff::On);
  EXPECT_EQ(w.settings().SoundSetting, OnOff::On);
  EXPECT_EQ(w.settings().HalfFrameRate, FrameRate::Fps30);
  EXPECT_EQ(s.run->At(up - 1).screen, 2);

  // The selector's "<" before the value of "フレームレート", and the guide for Left and
  // Right, only while a setting is selected. The frames are the last drawn ones.
  const Surface& onDone = shown.at(up - 2);
  const Surface& onRate = shown.at(up + 2);
  EXPECT_FALSE(InkIn(onDone, w.pics().PicWall, 322, 262, 337, 271));
  EXPECT_TRUE(InkIn(onRate, w.pics().PicWall, 322, 262, 337, 271));
  EXPECT_FALSE(InkIn(onDone, w.pics().PicWall, 5, 255, 100, 266));
  EXPECT_TRUE(InkIn(onRate, w.pics().PicWall, 5, 255, 100, 266));
  // The bar under the row of the cursor: "完了" (cursor 3), then "フレームレート".
  EXPECT_EQ(onDone.At(425, 215 + 30 * 3), kBar);
  EXPECT_EQ(onRate.At(425, 215 + 30 * 2), kBar);
  EXPECT_NE(onRate.At(425, 215 + 30 * 3), kBar);
}

// The index of the first command in `sent` equal to `command`, or -1.
int IndexOf(const std::vector<std::string>& sent, const std::string& command) {
  auto it = std::find(sent.begin(), sent.end(), command);
  return it == sent.end() ? -1 : static_cast<int>(it - sent.begin());
}

TEST(TitleSettings, FlipsReopenTheChannelsBeforeTheirSound) {
  // From "完了": Up, Up to "効果音"; Right (off), Left (on); Up to "音楽"; Z (off);
  // Down, Down to "フレームレート"; Right (60 FPS).
  SettingsRun s(
      {Key::Up, Key::Up, Key::Right, Key::Left, Key::Up, Key::Z, Key::Down, Key::Down, Key::Right});
  s.run->RunOnce();
  const GameWindow& w = s.run->window;
  EXPECT_EQ(w.settings().SoundSetting, OnOff::On);
  EXPECT_EQ(w.settings().MusicSetting, OnOff::Off);
  EXPECT_EQ(w.settings().HalfFrameRate, FrameRate::Fps60);
  EXPECT_EQ(s.run->At(s.at[5]).screen, 2);  // Z on a setting flips it and stays

  // From the frame-rate change on, every logic frame is drawn.
  const uint32_t rate = s.at[8];
  for (uint32_t f = rate + 1; f < rate + 10; ++f)
    EXPECT_EQ(s.run->At(f).presents, s.run->At(f - 1).presents + 1) << f;
  EXPECT_EQ(s.run->At(rate - 1).presents, s.run->At(rate - 3).presents + 1);

  const std::string play = "play Move notify from 0";
  struct Flip {
    uint32_t frame;
    const char* close;
    const char* open;
  };
  for (const Flip flip : {Flip{s.at[2], "close Move", "open null alias Move"},
                          Flip{s.at[3], "close Move", "open snd/move.wav alias Move"},
                          Flip{s.at[5], "close BGM", "open null alias BGM"}}) {
    SCOPED_TRACE(flip.open);
    const auto sent = s.run->SentIn(flip.frame);
    const int close = IndexOf(sent, flip.close);
    const int open = IndexOf(sent, flip.open);
    ASSERT_GE(close, 0);
    EXPECT_GT(open, close);
    EXPECT_GT(IndexOf(sent, play), open);
  }
  // Only the frame-rate change leaves the channels alone.
  EXPECT_EQ(s.run->SentIn(s.at[8]), std::vector<std::string>{play});
}

TEST(TitleMenus, EscEndsTheProgramAtOnceOnEveryScreen) {
  struct Case {
    int downs;  // -1: stay on the main menu
    const char* screen;
  };
  for (const Case c : {Case{-1, "main menu"}, Case{0, "level select"}, Case{2, "settings"}}) {
    SCOPED_TRACE(c.screen);
    uint32_t f = 10;
    std::vector<KeyEvent> keys;
    if (c.downs >= 0) keys = ChooseMainRow(c.downs, &f);
    keys.push_back(Press(f, Key::Esc));
    TitleRun run(keys, 300);
    run.RunOnce();
    EXPECT_EQ(run.At(f - 1).screen, c.downs < 0 ? 0 : c.downs == 0 ? 1 : 2);
    EXPECT_EQ(run.window.quitRequested(), 1);
    EXPECT_FALSE(run.platform.windowOpen());
    EXPECT_TRUE(run.window.unloaded());
    EXPECT_EQ(run.platform.frame(), f);  // no closing curtain, no pause
    EXPECT_EQ(run.LeftMenusAt(), 0u);
    EXPECT_FALSE(run.platform.presentedAfterClose());
  }
}

}  // namespace
}  // namespace marule::title_test
