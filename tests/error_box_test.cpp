// The error box the game shows when it cannot start: its text wrapped to fit the screen,
// and gone with the game when the game is ended while it shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/sdl_platform.h"
#include "test_support.h"
#include "x11_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

TEST(MessageBoxText, WrapsAtSpacesAndLongWordsAfterASlash) {
  const struct {
    const char* text;
    size_t columns;
    const char* wrapped;
  } cases[] = {
      {"short enough", 20, "short enough"},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly nine", 12, "exactly nine"},
      {"a /very/long/path/to/chara.bmp: not found", 12,
       "a\n/very/long/\npath/to/\nchara.bmp:\nnot found"},
      {"nosuchbreakinthisword", 8, "nosuchbr\neakinthi\nsword"},
      {"kept\nlines\n\nand blank ones", 40, "kept\nlines\n\nand blank ones"},
      // Characters, not bytes: each of these is three.
      {"\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xAB \xE8\xAA\xAC\xE6\x98\x8E", 3,
       "\xE3\x83\xAB\xE3\x83\xBC\xE3\x83\xAB\n\xE8\xAA\xAC\xE6\x98\x8E"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrappedForMessageBox(c.text, c.columns), c.wrapped) << c.text;
}

// The game, linked (or copied) into a folder with a long name beside a broken chara.bmp:
// the folder beside the executable comes first, so the game stops with a long message.
class BrokenGame : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.path() / std::string(70, 'a') / std::string(70, 'b') / std::string(70, 'c');
    fs::create_directories(folder_);
    std::error_code error;
    fs::create_hard_link(test::BuildDir() / "marule", folder_ / "marule", error);
    if (error) fs::copy_file(test::BuildDir() / "marule", folder_ / "marule");
    std::ofstream(folder_ / "chara.bmp") << "BM";
  }

  // Starts the game on the server and waits for its error box.
  std::optional<unsigned long> StartAndWaitForTheBox(test::XServer& x,
                                                     std::optional<test::Child>& game) {
    game.emplace(std::vector<std::string>{(folder_ / "marule").string()},
                 std::vector<std::string>{"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy"});
    if (game->pid() <= 0) return std::nullopt;
    const unsigned long box = test::WaitForAnyWindow(x.display(), 10000);
    if (!box) return std::nullopt;
    return box;
  }

  test::TempDir dir_;
  fs::path folder_;
};

TEST_F(BrokenGame, TheBoxFitsOnTheScreen) {
  test::XServer x("1024x768x24");
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  std::optional<test::Child> game;
  const auto box = StartAndWaitForTheBox(x, game);
  ASSERT_TRUE(box) << "no error box appeared";
  const test::WindowInfo shown = test::Geometry(x.display(), *box);
  EXPECT_LE(shown.width, 1024) << "the box runs off the screen";
  EXPECT_GT(shown.width, 100);
  test::RequestClose(x.display(), *box);
  const auto code = game->Wait(10000);
  ASSERT_TRUE(code) << "the game did not end after its box was closed";
  EXPECT_EQ(*code, 1);
}

// The process `pid`'s parent, or none once it has gone (or is only a zombie waiting for
// whoever adopted it).
std::optional<pid_t> ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name = stat.rfind(')');
  if (name == std::string::npos || name + 4 > stat.size() || stat[name + 2] == 'Z')
    return std::nullopt;
  return static_cast<pid_t>(std::stol(stat.substr(name + 4)));
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (ParentOf(pid) == parent) children.push_back(pid);
  }
  return children;
}

TEST_F(BrokenGame, EndingTheGameEndsItsBox) {
  test::XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  std::optional<test::Child> game;
  ASSERT_TRUE(StartAndWaitForTheBox(x, game)) << "no error box appeared";
  // Whatever shows the box runs in processes of the game's own.
  const std::vector<pid_t> helpers = ChildrenOf(game->pid());
  ASSERT_FALSE(helpers.empty()) << "the box showed from no process of the game's";
  ASSERT_EQ(kill(game->pid(), SIGTERM), 0);
  const auto code = game->Wait(10000);
  ASSERT_TRUE(code) << "the game did not end on SIGTERM";
  EXPECT_EQ(*code, 128 + SIGTERM);
  for (const pid_t helper : helpers) {
    bool gone = false;
    for (int waited = 0; waited < 10000 && !gone; waited += 10) {
      gone = !ParentOf(helper);
      if (!gone) test::SleepMs(10);
    }
    EXPECT_TRUE(gone) << "the box's process " << helper << " outlived the game";
  }
}

}  // namespace
}  // namespace marule
