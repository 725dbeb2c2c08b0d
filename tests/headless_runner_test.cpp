#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_support.h"

namespace marule {
namespace {

std::string Runner() {
  return (test::BuildDir() / "marule-headless").string();
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every wrong argument and every wrong key file ends the runner before it starts: one
// line that says what is wrong, the usage, exit 2. Anything quoted from outside is shown,
// never obeyed by the terminal.
TEST(HeadlessRunner, BadArgumentsAndKeyFilesSayWhatIsWrong) {
  test::TempDir dir;
  const struct {
    const char* args;  // with {keys} standing for a key file holding `keys`
    std::string keys;
    const char* message;
    const char* feed = "";  // a command whose output goes to the runner's standard input
  } cases[] = {
      {"--frames", "", "--frames needs a value"},
      {"--frames x", "", "--frames takes a positive number"},
      {"--bogus 1", "", "unknown option '--bogus'"},
      {"--frames 3 --bogus", "", "unknown option '--bogus'"},
      {"\"$(printf '\\033[2J')\"", "", "unknown option '\\x1b[2J'"},
      {"--lag 5", "", "--lag takes N:MS"},
      {"--lag 7:4294967295 --lag 7:1", "", "the lags of frame 7 add up to more than 4294967295 ms"},
      {"--capture 3", "", "--capture takes N:FILE.png"},
      {"--capture 0:x.png", "", "there is no frame 0"},
      {"--clock -1", "", "--clock takes a number of ms below 2^32"},
      {"--lang fr", "", "--lang takes ja or en"},
      {"--versus 12", "", "--versus takes BLUE:RED"},
      {"--versus 12:101", "", "--versus takes BLUE:RED"},
      {"--lang", "", "--lang needs a value"},
      {"--trace-full", "", "--trace-full needs --trace FILE"},
      {"--keys /nonexistent/keys", "", "cannot read /nonexistent/keys: No such file or directory"},
      {"--keys /tmp", "", "cannot read /tmp: it is a folder, not a file"},
      {"--keys /dev/zero", "", "/dev/zero:1: a line longer than 4096 bytes"},
      {"--keys {keys}", "5 Q down\n", "keys:1: unknown key 'Q'"},
      // Every name it takes, two players' too.
      {"--keys {keys}", "5 blueleft down\n",
       "keys:1: unknown key 'blueleft' (one of Left Up Right Down Z Space Esc BlueLeft BlueUp "
       "BlueRight BlueDown BlueAction RedLeft RedUp RedRight RedDown RedAction, or Close)"},
      // A name that would turn the rest of the line around is shown escaped.
      {"--keys {keys}", "5 Z\xE2\x80\xAE down\n", "keys:1: unknown key 'Z\\xe2\\x80\\xae'"},
      {"--keys {keys}", "5 Z sideways\n",
       "keys:1: expected down, up or press after the key, "
       "found 'sideways'"},
      {"--keys {keys}", "5 Z\n", "keys:1: expected down, up or press after the key"},
      {"--keys {keys}", "# a comment\n\n10 Close now\n",
       "keys:3: nothing may follow Close, found "
       "'now'"},
      {"--keys {keys}", "5 Z down again\n", "keys:1: too many words, from 'again'"},
      {"--keys {keys}", "0 Z down\n", "keys:1: bad frame number '0'"},
      {"--keys {keys}", "-5 Z down\n", "keys:1: bad frame number '-5'"},
      {"--keys {keys}", "\x1b[2J Z down\n", "keys:1: bad frame number '\\x1b[2J'"},
      // A byte-order mark before the first line is no part of it: the error is on line 2.
      {"--keys {keys}",
       "\xEF\xBB\xBF"
       "10 Z press\n11 Close now\n",
       "keys:2: nothing may follow"},
      {"--keys {keys}", std::string(5000, 'x'), "keys:1: a line longer than 4096 bytes"},
      {"--keys {keys}", "1 Z press\n" + std::string(10000, '\0'), "keys:2: a line longer"},
      // A pipe is read as it comes, and no further than the cap.
      {"--keys /dev/stdin", "", "/dev/stdin: longer than 67108864 bytes",
       "yes '' | head -c 70000000"},
  };
  const std::string keys = (dir.path() / "keys").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    dir.Write("keys", c.keys);
    std::string args = c.args;
    if (const size_t at = args.find("{keys}"); at != std::string::npos) args.replace(at, 6, keys);
    const std::string feed = *c.feed ? std::string(c.feed) + " | " : "";
    std::string err;
    EXPECT_EQ(test::RunProgram(feed + Runner() + " " + args, &err), 2);
    EXPECT_NE(err.find("marule-headless: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("usage"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
  }
}

// --help is an answer, not an option short of a value.
TEST(HeadlessRunner, HelpPrintsTheUsage) {
  test::TempDir dir;
  std::string err;
  EXPECT_EQ(test::RunProgram(Runner() + " --help > " + (dir.path() / "out").string(), &err), 0)
      << err;
  const std::string usage = test::ReadText(dir.path() / "out");
  EXPECT_EQ(usage.rfind("usage: marule-headless", 0), 0u);
  // Every key a key file may name, red's and blue's for two players too.
  auto names = [&](std::string_view name) {
    for (size_t at = usage.find(name); at != std::string::npos; at = usage.find(name, at + 1)) {
      const char after = at + name.size() < usage.size() ? usage[at + name.size()] : '\n';
      if (usage[at - 1] == ' ' && (after == ' ' || after == ',' || after == '\n')) return true;
    }
    return false;
  };
  for (const std::string_view name : kKeyNames) EXPECT_TRUE(names(name)) << name;
  EXPECT_EQ(test::RunProgram(Runner() + " --help > /dev/full", &err), 1);
  EXPECT_NE(err.find("cannot write to standard output"), std::string::npos) << err;
}

// Output asked for and not written whole is a failure: a message and exit 2.
TEST(HeadlessRunner, OutputThatIsNotWrittenIsAFailure) {
  test::TempDir dir;
  const std::string png = (dir.path() / "late.png").string();
  const struct {
    const char* args;
    std::string message;
  } cases[] = {
      {"--trace /dev/full", "cannot write the trace to /dev/full: No space left on device"},
      {"--sound-log /dev/full", "cannot write the sound log to /dev/full: No space left"},
      {"--hashes 1:/dev/full", "cannot write the picture hashes to /dev/full: No space left"},
      {"--capture 2:/dev/full", "cannot write the capture of frame 2 to /dev/full: No space"},
      {"--trace /nonexistent/trace", "cannot write the trace to /nonexistent/trace: No such"},
      // Three frames and the close's: frame 4 is the last there is.
      {"--capture 5:", "--capture 5:" + png +
                           ": the run ended after frame 4, so nothing was "
                           "written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string err;
    const std::string args = std::string(c.args) + (std::string(c.args).ends_with(":") ? png : "");
    EXPECT_EQ(test::RunProgram(Runner() + " --frames 3 " + args, &err), 2);
    EXPECT_NE(err.find("marule-headless: " + c.message), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

// Two captures of one frame write both files.
TEST(HeadlessRunner, EveryCaptureOfAFrameIsWritten) {
  test::TempDir dir;
  const auto a = dir.path() / "a.png", b = dir.path() / "b.png";
  std::string err;
  ASSERT_EQ(
      test::RunProgram(
          Runner() + " --frames 3 --capture 2:" + a.string() + " --capture 2:" + b.string(), &err),
      0)
      << err;
  ASSERT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));
  EXPECT_GT(std::filesystem::file_size(a), 0u);
  EXPECT_EQ(test::ReadText(a), test::ReadText(b));
}

// A key script may come through a pipe, and its events in any order of lines.
TEST(HeadlessRunner, KeysComeThroughAPipeInAnyOrder) {
  test::TempDir dir;
  const auto trace = dir.path() / "trace";
  std::string err;
  ASSERT_EQ(test::RunProgram("printf '6 Close\\n2 Down press\\n' | " + Runner() +
                                 " --keys /dev/stdin --trace " + trace.string(),
                             &err),
            0)
      << err;
  const auto lines = Lines(trace);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find("\"cursor\":1"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"cursor\":2"), std::string::npos) << lines[1];  // the Down
  EXPECT_NE(lines[5].find("\"QuitRequested\":1"), std::string::npos) << lines[5];
}

// The runner speaks as the game does: the locale's language, unless --lang names one.
TEST(HeadlessRunner, SpeaksTheLocalesLanguageOrTheOneNamed) {
  test::TempDir dir;
  auto title = [&](const std::string& env, const std::string& args) {
    const auto hashes = dir.path() / "hashes";
    std::string err;
    EXPECT_EQ(test::RunProgram("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES " + env + " " + Runner() +
                                   " --frames 90 --hashes 90:" + test::Quoted(hashes) + " " + args,
                               &err),
              0)
        << err;
    const auto lines = Lines(hashes);
    return lines.empty() ? std::string("(no picture)") : lines.back();
  };
  const std::string japanese = title("LANG=C", "");
  const std::string english = title("LANG=en_US.UTF-8", "");
  EXPECT_NE(japanese, english);
  EXPECT_EQ(title("LANG=ja_JP.UTF-8", ""), japanese);
  EXPECT_EQ(title("LANG=en_US.UTF-8", "--lang ja"), japanese);
  EXPECT_EQ(title("LANG=C LANGUAGE=en", ""), japanese);
  EXPECT_EQ(title("LANG=ja_JP.UTF-8 LANGUAGE=en", ""), english);
  EXPECT_EQ(title("LANG=de_DE.UTF-8", ""), english);
  EXPECT_EQ(title("LANG=C", "--lang en"), english);
}

TEST(HeadlessRunner, LogsSoundsTracesFramesAndCaptures) {
  test::TempDir dir;
  const auto sounds = dir.path() / "sounds", trace = dir.path() / "trace",
             png = dir.path() / "f2.png";
  std::string err;
  ASSERT_EQ(test::RunProgram(Runner() + " --frames 3 --sound-log " + sounds.string() + " --trace " +
                                 trace.string() + " --capture 2:" + png.string(),
                             &err),
            0)
      << err;
  const auto log = Lines(sounds);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "0 close BGM");  // start-up, before the first frame wait
  EXPECT_EQ(log.back(), "4 close BGM");   // unload, in the wait after the third frame
  const auto lines = Lines(trace);
  ASSERT_EQ(lines.size(), 4u);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("{\"frame\":" + std::to_string(i + 1) + ",", 0), 0u) << lines[i];
  EXPECT_NE(lines[3].find("\"QuitRequested\":1"), std::string::npos);
  EXPECT_TRUE(std::filesystem::file_size(png) > 0);
}

TEST(HeadlessRunner, TheSameArgumentsGiveTheSameRun) {
  test::TempDir dir;
  std::string traces[2], err;
  for (int i = 0; i < 2; ++i) {
    const auto file = dir.path() / ("t" + std::to_string(i));
    ASSERT_EQ(test::RunProgram(
                  Runner() + " --frames 40 --seed 7 --trace-full --trace " + file.string(), &err),
              0);
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    traces[i] = all.str();
  }
  EXPECT_EQ(traces[0], traces[1]);
}

// The numbers of a trace field: a list's elements, or a plain number as one element;
// empty when the line lacks the field.
std::vector<long> Values(const std::string& line, const std::string& name) {
  std::vector<long> values;
  size_t pos = line.find("\"" + name + "\":");
  if (pos == std::string::npos) return values;
  pos += name.size() + 3;
  const bool list = line[pos] == '[';
  if (list) ++pos;
  for (;;) {
    size_t used = 0;
    values.push_back(std::stol(line.substr(pos), &used));
    pos += used;
    if (!list || line[pos] != ',') break;
    ++pos;
  }
  return values;
}

// A Z on a fresh X (the computer sets cell 0, under the blue cursor, at frame 359) and a
// run long enough for the first pieces to vanish: the full trace shows the cell effects,
// the block shake, the planning weights, the scratch words and the match start time.
TEST(HeadlessRunner, TraceShowsTheCellEffectsWeightsScratchAndMatchStart) {
  test::TempDir dir;
  dir.Write("keys", "20 Z press\n40 Z press\n362 Z press\n");
  const auto sounds = dir.path() / "sounds", trace = dir.path() / "trace";
  std::string err;
  ASSERT_EQ(test::RunProgram(Runner() + " --seed 5 --frames 3300 --keys " +
                                 (dir.path() / "keys").string() + " --sound-log " +
                                 sounds.string() + " --trace-full --trace " + trace.string(),
                             &err),
            0)
      << err;
  long blockFrame = 0, vanishFrame = 0;
  for (const auto& entry : Lines(sounds)) {
    if (entry.find("play Block ") != std::string::npos) blockFrame = std::stol(entry);
    if (entry.find("play Vanish ") != std::string::npos && !vanishFrame)
      vanishFrame = std::stol(entry);
  }
  ASSERT_NE(blockFrame, 0) << "the Z met no fresh X";
  ASSERT_NE(vanishFrame, 0) << "no piece vanished";

  const auto lines = Lines(trace);
  ASSERT_GT(static_cast<long>(lines.size()), vanishFrame);
  bool sawMatchStart = false, sawComputerSet = false, sawWeight = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    SCOPED_TRACE(line.substr(0, 40));
    for (const char* board : {"Weight", "EffectLength", "EffectPlayer", "BlockFlash"})
      ASSERT_EQ(Values(line, board).size(), 9u) << board;
    ASSERT_EQ(Values(line, "Scratch").size(), 2u);
    ASSERT_EQ(Values(line, "MatchStartTime").size(), 1u);
    if (line.find("\"loop\":\"match\"") == std::string::npos || i == 0) continue;
    const std::string& before = lines[i - 1];
    const long frame = Values(line, "frame")[0];

    // Read from the clock at the match start: after the frame before, by this frame.
    if (before.find("\"loop\":\"match\"") == std::string::npos) {
      const long start = Values(line, "MatchStartTime")[0];
      EXPECT_GE(start, Values(before, "clock")[0]);
      EXPECT_LE(start, Values(line, "clock")[0]);
      sawMatchStart = true;
    }
    const auto owner = Values(line, "Owner"), ownerBefore = Values(before, "Owner");
    for (size_t n = 0; n < 9 && !sawComputerSet; ++n) {
      if (owner[n] != 2 || ownerBefore[n] == 2) continue;
      EXPECT_EQ(Values(line, "EffectLength")[n], 20);
      EXPECT_EQ(Values(line, "EffectPlayer")[n], 1);
      sawComputerSet = true;
    }
    for (long w : Values(line, "Weight")) sawWeight = sawWeight || w != 0;
    if (frame == blockFrame || frame == blockFrame + 1) {
      const long cursor = Values(line, "CursorCell")[0];
      EXPECT_EQ(Values(line, "BlockFlash")[static_cast<size_t>(cursor)],
                frame == blockFrame ? 18 : 17);
    }
    // The round start that plays Vanish marks it in the first scratch word.
    if (frame == vanishFrame) {
      EXPECT_EQ(Values(line, "Scratch")[0], 1);
    }
  }
  EXPECT_TRUE(sawMatchStart);
  EXPECT_TRUE(sawComputerSet);
  EXPECT_TRUE(sawWeight) << "the computer's planning leaves weights on the board";
}

}  // namespace
}  // namespace marule
