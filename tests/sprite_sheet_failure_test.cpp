// Every kind of chara.bmp a player or a packager could leave behind: the game either ends
// with one message naming the file and exit code 1, or (a valid but odd bitmap) runs. Once
// it runs, the file is not read again: what becomes of it then changes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "draw/sprite_sheet.h"
#include "support/scripted_player.h"
#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bitmap header declaring w x h at `bpp` bits, followed by `pixelBytes` zero bytes.
std::string Bmp(int32_t w, int32_t h, uint16_t bpp, size_t pixelBytes) {
  std::vector<uint8_t> b(54 + pixelBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bpp);
  return std::string(b.begin(), b.end());
}

constexpr Rgb kTop = RGB(200, 30, 40), kBottom = RGB(20, 60, 220);

// A complete, valid bitmap whose upper half is kTop and lower half kBottom, stored
// bottom-up (h > 0) or top-down (h < 0), at 24 bits or with an 8-bit palette.
std::string PaintedBmp(int32_t w, int32_t h, uint16_t bpp) {
  const int32_t rows = h < 0 ? -h : h;
  const uint32_t palette = bpp == 8 ? 256 * 4 : 0;
  const uint32_t stride = (uint32_t(w) * bpp + 31) / 32 * 4;
  const uint32_t offset = 54 + palette;
  std::vector<uint8_t> b(offset + stride * uint32_t(rows), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  b[26] = 1;
  b[28] = uint8_t(bpp);
  if (bpp == 8) {
    Put32(b, 46, 256);  // colours used
    for (int i = 0; i < 256; ++i) {
      const Rgb c = i == 1 ? kTop : i == 2 ? kBottom : RGB(i, i, i);
      const size_t entry = 54 + 4 * static_cast<size_t>(i);
      b[entry] = c.b;
      b[entry + 1] = c.g;
      b[entry + 2] = c.r;
    }
  }
  for (int32_t stored = 0; stored < rows; ++stored) {
    const int32_t y = h < 0 ? stored : rows - 1 - stored;  // the picture row this holds
    const bool upper = y < (rows + 1) / 2;
    uint8_t* row = &b[offset + stride * uint32_t(stored)];
    for (int32_t x = 0; x < w; ++x) {
      if (bpp == 8) {
        row[x] = upper ? 1 : 2;
      } else {
        const Rgb c = upper ? kTop : kBottom;
        row[3 * x] = c.b;
        row[3 * x + 1] = c.g;
        row[3 * x + 2] = c.r;
      }
    }
  }
  return std::string(b.begin(), b.end());
}

// How the data folder is spoilt.
using Make = std::function<void(const fs::path& dir)>;

Make Writes(std::string bytes) {
  return [bytes](const fs::path& dir) {
    std::ofstream(dir / "chara.bmp", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
}

struct BadFile {
  const char* name;
  Make make;
  // Empty: the game runs. Otherwise exit code 1 and a message naming the file with this.
  const char* reason;
  // Only an unprivileged process is refused: root reads through any permission bits.
  bool unprivileged = false;
  int paintedHeight = 0;  // a runs row: the picture's height, to check its two halves
};

void PrintTo(const BadFile& c, std::ostream* out) {
  *out << c.name;
}

std::string Name(const testing::TestParamInfo<BadFile>& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

class SpriteSheetFile : public testing::TestWithParam<BadFile> {};

// The unreadable rows as a player would meet them: the headless runner in a process of
// its own that may not read the file. As root, permission bits stop nothing, so the
// runner is started as the unprivileged user "nobody".
void RunUnprivileged(const BadFile& c, test::TempDir& dir) {
  std::string prefix;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0)
      GTEST_SKIP() << "running as root and setpriv is missing: cannot drop the privileges";
    prefix = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  // Keep the temporary folder reachable for the runner, whatever the row does inside it.
  chmod(dir.path().c_str(), 0711);
  c.make(dir.path());
  std::string err;
  const int code = test::RunProgram(prefix + (test::BuildDir() / "marule-headless").string() +
                                        " --frames 5 --data " + dir.path().string(),
                                    &err);
  // Let the folder's removal see inside again.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(code, 1) << err;
  EXPECT_NE(err.find("chara.bmp"), std::string::npos) << err;
  EXPECT_NE(err.find(c.reason), std::string::npos) << err;
}

TEST_P(SpriteSheetFile, EndsWithOneClearMessageOrRuns) {
  const BadFile& c = GetParam();
  test::TempDir dir;
  if (c.unprivileged) return RunUnprivileged(c, dir);
  c.make(dir.path());

  // Into a game, so the match's own reload of the sheet is exercised too.
  HeadlessConfig config;
  config.events = {{2, Key::Z, KeyEventKind::Press}, {4, Key::Z, KeyEventKind::Press}};
  config.closeAfterFrames = 120;
  test::Headless h(config, dir.path());
  testing::internal::CaptureStderr();
  const int code = h.window.Run();
  h.platform.Finish();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(h.platform.presentedAfterClose());
  EXPECT_TRUE(h.window.unloaded());  // the shutdown ran, also after the fatal error

  if (c.reason) {
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find((dir.path() / "chara.bmp").string()), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one message: " << err;
    EXPECT_EQ(h.platform.presents(), 0u);  // the window never opened
    return;
  }
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(h.platform.frame(), 121u);
  EXPECT_EQ(h.window.loop(), LoopKind::Match);  // the game got as far as the match
  Surface sheet;
  std::string why;
  ASSERT_TRUE(LoadSpriteSheet(dir.path(), "chara.bmp", sheet, &why)) << why;
  // Right way up, right colours; what the picture does not cover stays white.
  EXPECT_EQ(sheet.At(0, 0), kTop);
  EXPECT_EQ(sheet.At(0, c.paintedHeight - 1), c.paintedHeight > 1 ? kBottom : kTop);
  EXPECT_EQ(sheet.At(399, 159), c.paintedHeight >= 160 ? kBottom : RGB(255, 255, 255));
}

const BadFile kBadFiles[] = {
    {"missing", [](const fs::path&) {}, "not found"},
    {"empty", Writes(""), "empty"},
    {"one byte", Writes("B"), "not a BMP"},
    {"truncated header", Writes("BM\x10\0\0\0"), "truncated"},
    {"truncated pixels", Writes(Bmp(400, 160, 24, 1000)), "truncated"},
    {"wrong magic", Writes("MB" + PaintedBmp(400, 160, 24).substr(2)), "not a BMP"},
    {"another format", Writes("GIF89a" + std::string(60, '.')), "not a BMP"},
    {"1 x 1", Writes(PaintedBmp(1, 1, 24)), nullptr, false, 1},
    // 54 bytes declaring 100000 x 100000 pixels: decoding would try to allocate ~28 GiB.
    {"100000 x 100000 declared", Writes(Bmp(100000, 100000, 24, 0)), "absurd size"},
    {"8000 x 8000 declared", Writes(Bmp(8000, 8000, 32, 0)), "truncated"},
    {"no pixels", Writes(Bmp(0, 160, 24, 0)), "without pixels"},
    {"negative height (top-down)", Writes(PaintedBmp(400, -160, 24)), nullptr, false, 160},
    {"8-bit palette", Writes(PaintedBmp(400, 160, 8)), nullptr, false, 160},
    {"a directory", [](const fs::path& d) { fs::create_directory(d / "chara.bmp"); }, "folder"},
    // Not "truncated": the file holds every byte the pixels need.
    {"pixel data said to start inside the header",
     [](const fs::path& d) {
       std::string bytes = PaintedBmp(400, 160, 24);
       bytes[10] = 20;
       Writes(bytes)(d);
     },
     "the pixel data is said to start at byte 20, inside the header, which ends at byte 54"},
    // Refused without being opened: opening a pipe for reading waits for a writer.
    {"a named pipe", [](const fs::path& d) { mkfifo((d / "chara.bmp").c_str(), 0600); },
     "is not a regular file but a named pipe"},
    // A good sheet, but another folder's.
    {"a link out of the data folder",
     [](const fs::path& d) { fs::create_symlink(test::BuildDir() / "chara.bmp", d / "chara.bmp"); },
     "leads out of the data folder"},
    {"a link within the data folder",
     [](const fs::path& d) {
       fs::create_directory(d / "art");
       Writes(PaintedBmp(400, 160, 24))(d / "art");
       fs::create_symlink("art/chara.bmp", d / "chara.bmp");
     },
     nullptr, false, 160},
    // The game uses 400 x 160 of the picture; decoding this one would take 256 MiB.
    {"8192 x 8192 at one bit a pixel", Writes(Bmp(8192, 8192, 1, 8192 * 1024)),
     "too large for a sprite sheet: 8192 x 8192 pixels"},
    {"2049 pixels wide", Writes(Bmp(2049, 1, 24, 6148)), "too large for a sprite sheet"},
    {"2048 pixels wide, the widest sheet", Writes(PaintedBmp(2048, 2, 24)), nullptr, false, 2},
    {"unreadable permissions",
     [](const fs::path& d) {
       Writes(PaintedBmp(400, 160, 24))(d);
       chmod((d / "chara.bmp").c_str(), 0);
     },
     "Permission denied", true},
    {"unsearchable folder",
     [](const fs::path& d) {
       Writes(PaintedBmp(400, 160, 24))(d);
       chmod(d.c_str(), 0600);
     },
     "Permission denied", true},
};
INSTANTIATE_TEST_SUITE_P(Bad, SpriteSheetFile, testing::ValuesIn(kBadFiles), Name);

// Also from a folder whose name holds an escape sequence, which is shown, not obeyed.
TEST(SpriteSheet, TheRunnerReportsTheSameFailureWithExitCodeOne) {
  test::TempDir root;
  for (const std::string& name : {std::string("data"), std::string("\x1b[2J")}) {
    const fs::path dir = root.path() / name;
    fs::create_directory(dir);
    std::ofstream(dir / "chara.bmp") << "";
    std::string err;
    const int code = test::RunProgram(
        (test::BuildDir() / "marule-headless").string() + " --frames 5 --data " + test::Quoted(dir),
        &err);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("chara.bmp"), std::string::npos) << err;
    EXPECT_NE(err.find("empty"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
  }
}

// Two games in one run, as the scripted user plays them: each is left with Esc once both
// players have a piece on the board, and the run is closed in the second. `onTitle` is
// called at the end of every title frame with the number of the title (1 for the first).
struct TwoGames {
  std::vector<uint64_t> pictures;  // a hash of every picture presented, from start-up on
  int matches = 0;                 // matches started
  bool bothPlayedOn = false;       // the second match had a piece of each player
  int code = -1;                   // what the run returned
};

uint64_t PictureHash(const Surface& s) {
  uint64_t h = 1469598103934665603u;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) h = (h ^ s.Row(y)[x]) * 1099511628211u;
  return h;
}

TwoGames PlayTwoGames(const fs::path& data, const std::function<void(int title)>& onTitle) {
  HeadlessConfig config;
  config.closeAfterFrames = 20000;  // a safety net: the second game ends the run long before
  test::Headless h(config, data);
  ScriptedPlayer player(h.window);
  TwoGames run;
  int titles = 0;
  uint32_t presents = 0;
  LoopKind last = LoopKind::Match;  // so that the first title counts as entered
  h.platform.onFrameEnd = [&](uint32_t frame) {
    const GameWindow& w = h.window;
    if (h.platform.presents() != presents) {
      presents = h.platform.presents();
      run.pictures.push_back(PictureHash(h.platform.shown()));
    }
    if (w.loop() == LoopKind::Title && last != LoopKind::Title) ++titles;
    if (w.loop() == LoopKind::Match && last != LoopKind::Match) ++run.matches;
    last = w.loop();
    if (w.loop() == LoopKind::Title) onTitle(titles);

    const MatchState& s = w.state();
    if (w.loop() == LoopKind::Match && s.PiecesOnBoard[0] > 0 && s.PiecesOnBoard[1] > 0) {
      if (run.matches == 2) {
        run.bothPlayedOn = true;
        h.platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
        return;
      }
      // Every other frame, so that a held action key is seen let go.
      if (frame % 2 == 0) h.platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Press});
      return;
    }
    player.OnFrameEnd(h.platform, frame);
  };
  run.code = h.window.Run();
  h.platform.Finish();
  return run;
}

// The sheet is read once, at start-up: deleted during the first title and then written
// over with garbage during the second, it leaves both games as they were drawn from the
// file as it was, picture for picture, and the run ends as any run does.
TEST(SpriteSheet, SpoiltWhileTheGameRunsChangesNoPicture) {
  test::TempDir kept, spoilt;
  for (const test::TempDir* dir : {&kept, &spoilt})
    fs::copy_file(test::BuildDir() / "chara.bmp", dir->path() / "chara.bmp");

  const TwoGames want = PlayTwoGames(kept.path(), [](int) {});
  ASSERT_TRUE(want.bothPlayedOn) << "the untouched run never reached a second game with a piece "
                                    "of each player on the board";

  bool deleted = false, overwritten = false;
  const fs::path sheet = spoilt.path() / "chara.bmp";
  const TwoGames got = PlayTwoGames(spoilt.path(), [&](int title) {
    if (title == 1 && !deleted) deleted = fs::remove(sheet);
    if (title == 2 && !overwritten) {
      std::ofstream(sheet, std::ios::binary) << "BM and then nothing a bitmap holds";
      overwritten = true;
    }
  });
  EXPECT_TRUE(deleted) << "the sheet was not deleted during the first title";
  EXPECT_TRUE(overwritten) << "the second title never came";
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.matches, 2);
  ASSERT_TRUE(got.bothPlayedOn) << "the spoilt run never reached a second game with a piece of "
                                   "each player on the board";
  ASSERT_EQ(got.pictures.size(), want.pictures.size());
  for (size_t i = 0; i < want.pictures.size(); ++i)
    ASSERT_EQ(got.pictures[i], want.pictures[i]) << "picture " << i + 1 << " of the run differs";
}

TEST(SpriteSheet, TheGeneratedSheetLoads) {
  Surface sheet;
  std::string why;
  ASSERT_TRUE(LoadSpriteSheet(test::BuildDir(), "chara.bmp", sheet, &why)) << why;
  EXPECT_EQ(sheet.width(), 400);
  EXPECT_EQ(sheet.height(), 160);
}

}  // namespace
}  // namespace marule
