// Golden runs: scripted sessions of the headless game whose state trace, sound log and
// picture hashes were recorded once and must come out the same, field by field, after any
// change that is not meant to alter what the game does. A change that alters it on purpose
// records them again (MARULE_GOLDEN_RECORD=1 ctest -R Golden) and says why in its commit.
//
// The files are compressed text: the trace as the fields that changed from the frame
// before, then the sound log, then a hash of the picture shown at every tenth frame.
//
// The runs are played by the native runner (Runs/...) and, where the build was given the
// browser build's folder, by the runner compiled to WebAssembly under node (WebAssembly/...),
// its text drawn from the bake; where it was given the Windows build's, by the Windows
// runner under Wine (Windows/...), its text from the bake too: the same recordings must
// come out of all of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "wine.h"

namespace marule {
namespace {

// Which build of the headless runner plays a run.
enum class Runner { Native, WebAssembly, Windows };

struct Scenario {
  std::string name;
  std::vector<std::string> keys;  // pressed two frames apart from frame 10 on
  uint32_t frames;
  std::string extraArgs;
  // A key pressed at this frame (0: none), e.g. Esc to leave an idle match.
  uint32_t lateKeyFrame = 0;
  std::string lateKey;
  // The runner's LANG, with LANGUAGE, LC_ALL and LC_MESSAGES unset: the language comes
  // from the environment as on the desktop.
  std::string locale = "C";
  Runner runner = Runner::Native;
};

// Names the run in test output instead of its bytes.
void PrintTo(const Scenario& s, std::ostream* out) {
  *out << s.name;
}

// From the title to the settings, the frame rate switched to "60 FPS", back to the menu.
const std::vector<std::string> kTo60 = {"Down", "Down",  "Z",    "Down", "Down",
                                        "Down", "Right", "Down", "Z"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> all;
  // The game's own Japanese under no language at all and under a Japanese one alike.
  for (int fps60 = 0; fps60 <= 1; ++fps60) {
    const std::string rate = fps60 ? "60" : "30";
    const auto prefix = fps60 ? kTo60 : std::vector<std::string>{};
    const size_t first = all.size();
    all.push_back({"demo" + rate, Join(prefix, {"Down", "Z"}), 8300, "--seed 3", 0, ""});
    const char* levels[] = {"easy", "normal", "hard"};
    for (int level = 0; level < 3; ++level) {
      std::vector<std::string> keys = Join(prefix, {"Z"});
      for (int i = 0; i < level; ++i) keys.push_back("Down");
      keys.push_back("Z");
      all.push_back({std::string(levels[level]) + rate, keys, 2700,
                     "--seed " + std::to_string(11 + level), 2500, "Esc"});
    }
    // The scripted user beats the hard level, which unlocks the extra game, then plays
    // the extra game at each level in turn: wins and losses, with their results.
    // Seeds with which the hard game is won at this rate.
    all.push_back({"autoplay" + rate, prefix, 14500,
                   std::string("--autoplay 2:40 --seed ") + (fps60 ? "2" : "7"), 0, ""});
    if (fps60)
      for (size_t i = first; i < all.size(); ++i) all[i].locale = "ja_JP.UTF-8";
  }
  // Every setting switched there and back, music and effects off in a match, then on.
  all.push_back({"settings",
                 {"Down", "Down",  "Z",    "Down", "Right", "Down", "Left", "Down",  "Right",
                  "Left", "Down",  "Up",   "Up",   "Up",    "Left", "Up",   "Right", "Down",
                  "Down", "Right", "Left", "Down", "Down",  "Z",    "Z",    "Z"},
                 800,
                 "--seed 9",
                 500,
                 "Esc"});
  // Two people play each other: red joins on the level select, both set pieces and take
  // each other's, blue the quicker, to blue's win; then the title again.
  all.push_back({"versus", {}, 4800, "--versus 14:20 --seed 21", 0, ""});
  // In English: the whole narration, and every screen of the settings walk.
  Scenario demo = all[0], settings = all[all.size() - 2];
  demo.name += "_en";
  settings.name += "_en";
  demo.locale = settings.locale = "en_US.UTF-8";
  all.push_back(demo);
  all.push_back(settings);
  return all;
}

std::vector<Scenario> On(Runner runner) {
  std::vector<Scenario> all = Scenarios();
  for (Scenario& s : all) s.runner = runner;
  return all;
}

// The command that starts the runner, before its arguments.
std::string RunnerCommand(Runner runner) {
  if (runner == Runner::Native) return (test::BuildDir() / "marule-headless").string();
  if (runner == Runner::Windows) {
    const auto exe = test::WindowsBuild() / "marule-headless.exe";
    if (!std::filesystem::exists(exe)) {
      ADD_FAILURE() << exe << " is missing: make windows builds it";
      return {};
    }
    return test::WineCommand() + test::Quoted(exe) + " --data " +
           test::Quoted(test::WindowsBuild());
  }
#ifdef MARULE_WEB_HEADLESS
  if (!std::filesystem::exists(MARULE_WEB_HEADLESS)) {
    ADD_FAILURE() << MARULE_WEB_HEADLESS << " is missing: make web builds it";
    return {};
  }
  return "node " + test::Quoted(MARULE_WEB_HEADLESS) + " --data " + test::Quoted(test::BuildDir());
#else
  return {};
#endif
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The top-level fields of one trace line, in order: name and value as written. Values
// are numbers, strings without commas, or flat lists of numbers.
using Fields = std::vector<std::pair<std::string, std::string>>;

Fields ParseTraceLine(const std::string& line) {
  Fields fields;
  size_t i = 1;  // past '{'
  while (i < line.size() && line[i] == '"') {
    const size_t nameEnd = line.find('"', i + 1);
    const std::string name = line.substr(i + 1, nameEnd - i - 1);
    size_t v = nameEnd + 2;  // past '":'
    size_t end = v;
    if (line[v] == '[') {
      end = line.find(']', v) + 1;
    } else if (line[v] == '"') {
      end = line.find('"', v + 1) + 1;
    } else {
      while (end < line.size() && line[end] != ',' && line[end] != '}') ++end;
    }
    fields.emplace_back(name, line.substr(v, end - v));
    i = end + 1;  // past ',' or '}'
  }
  return fields;
}

// The trace as changes: each frame's line names only what differs from the line before.
std::string TraceChanges(const std::vector<std::string>& trace) {
  std::string out;
  std::map<std::string, std::string> last;
  for (const auto& line : trace) {
    const Fields fields = ParseTraceLine(line);
    std::map<std::string, std::string> now(fields.begin(), fields.end());
    out += now["frame"];
    for (const auto& [name, value] : fields)
      if (name != "frame" && last[name] != value) out += " " + name + "=" + value;
    for (const auto& [name, value] : last)
      if (!now.count(name)) out += " -" + name;
    out += '\n';
    last = std::move(now);
  }
  return out;
}

// Back from changes to the whole state of each frame.
std::vector<std::map<std::string, std::string>> ExpandChanges(
    const std::vector<std::string>& lines) {
  std::vector<std::map<std::string, std::string>> frames;
  std::map<std::string, std::string> state;
  for (const auto& line : lines) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    state["frame"] = word;
    while (words >> word) {
      if (word[0] == '-') {
        state.erase(word.substr(1));
      } else {
        const size_t eq = word.find('=');
        state[word.substr(0, eq)] = word.substr(eq + 1);
      }
    }
    frames.push_back(state);
  }
  return frames;
}

struct Recorded {
  std::vector<std::string> trace, sounds, hashes;
};

Recorded Play(const Scenario& sc, const test::TempDir& dir) {
  std::string keys;
  uint32_t frame = 10;
  for (const auto& key : sc.keys) {
    keys += std::to_string(frame) + " " + key + " press\n";
    frame += 2;
  }
  if (sc.lateKeyFrame) keys += std::to_string(sc.lateKeyFrame) + " " + sc.lateKey + " press\n";
  dir.Write("keys", keys);
  const auto p = dir.path();
  const std::string runner = RunnerCommand(sc.runner);
  if (runner.empty()) return {};
  // Under node the program sees node's made-up environment, not ours, and Windows has no
  // such locale: there the locale's language is named instead.
  const std::string language = sc.runner == Runner::Native
                                   ? ""
                                   : (sc.locale.rfind("en", 0) == 0 ? " --lang en" : " --lang ja");
  const std::string cmd = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=" + sc.locale + " " +
                          runner + language + " --keys " + (p / "keys").string() + " --frames " +
                          std::to_string(sc.frames) + " " + sc.extraArgs + " --trace " +
                          (p / "trace").string() + " --sound-log " + (p / "sounds").string() +
                          " --hashes 10:" + (p / "hashes").string();
  std::string err;
  EXPECT_EQ(test::RunProgram(cmd, &err), 0) << cmd << "\n" << err;
  return {Lines(ReadFile(p / "trace")), Lines(ReadFile(p / "sounds")),
          Lines(ReadFile(p / "hashes"))};
}

std::filesystem::path GoldenFile(const std::string& name) {
  return std::filesystem::path(MARULE_SOURCE_DIR) / "tests" / "golden" / (name + ".txt.gz");
}

// Sections of a golden file, split at its "# trace", "# sounds" and "# hashes" lines.
std::map<std::string, std::vector<std::string>> Sections(const std::string& text) {
  std::map<std::string, std::vector<std::string>> sections;
  std::vector<std::string>* current = nullptr;
  for (const auto& line : Lines(text)) {
    if (line.rfind("# ", 0) == 0) {
      current = &sections[line.substr(2)];
    } else if (current) {
      current->push_back(line);
    }
  }
  return sections;
}

void ExpectSameLines(const std::string& what, const std::vector<std::string>& want,
                     const std::vector<std::string>& got) {
  for (size_t i = 0; i < std::min(want.size(), got.size()); ++i)
    if (want[i] != got[i]) {
      ADD_FAILURE() << what << " line " << i + 1 << ": want \"" << want[i] << "\", got \"" << got[i]
                    << "\"";
      return;
    }
  EXPECT_EQ(want.size(), got.size()) << what << ": number of lines";
}

class Golden : public testing::TestWithParam<Scenario> {};

TEST_P(Golden, RunsAsRecorded) {
  const Scenario& sc = GetParam();
  // The recordings are the native runner's; the other builds are held to them.
  if (std::getenv("MARULE_GOLDEN_RECORD") && sc.runner != Runner::Native)
    GTEST_SKIP() << "recorded by the native runs only";
  if (sc.runner == Runner::Windows && !test::WineMissing().empty())
    GTEST_SKIP() << test::WineMissing();
  test::TempDir dir;
  const Recorded run = Play(sc, dir);
  ASSERT_FALSE(run.trace.empty());
  const std::string changes = TraceChanges(run.trace);
  const auto gz = GoldenFile(sc.name);

  if (std::getenv("MARULE_GOLDEN_RECORD")) {
    std::string text = "# trace\n" + changes + "# sounds\n";
    for (const auto& l : run.sounds) text += l + "\n";
    text += "# hashes\n";
    for (const auto& l : run.hashes) text += l + "\n";
    dir.Write("golden", text);
    std::filesystem::create_directories(gz.parent_path());
    const std::string cmd = "gzip -9n < " + (dir.path() / "golden").string() + " > " + gz.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    GTEST_SKIP() << "recorded " << gz;
  }

  ASSERT_TRUE(std::filesystem::exists(gz)) << gz << " is missing: record it";
  std::string err;
  const std::string cmd = "gzip -dc " + gz.string() + " > " + (dir.path() / "want").string();
  ASSERT_EQ(test::RunProgram(cmd, &err), 0) << err;
  auto want = Sections(ReadFile(dir.path() / "want"));

  // The trace, field by field: every field the recording has must hold the same value in
  // the same frame; fields added since are not compared.
  const auto wantFrames = ExpandChanges(want["trace"]);
  const auto gotFrames = ExpandChanges(Lines(changes));
  ASSERT_EQ(wantFrames.size(), gotFrames.size()) << "number of traced frames";
  for (size_t f = 0; f < wantFrames.size(); ++f) {
    for (const auto& [name, value] : wantFrames[f]) {
      const auto it = gotFrames[f].find(name);
      const std::string got = it == gotFrames[f].end() ? "(missing)" : it->second;
      ASSERT_EQ(value, got) << "frame " << f + 1 << ", field " << name;
    }
  }
  ExpectSameLines("sound log", want["sounds"], run.sounds);
  ExpectSameLines("picture hashes", want["hashes"], run.hashes);
}

std::string RunName(const testing::TestParamInfo<Scenario>& run) {
  return run.param.name;
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden, testing::ValuesIn(On(Runner::Native)), RunName);
#ifdef MARULE_WEB_HEADLESS
INSTANTIATE_TEST_SUITE_P(WebAssembly, Golden, testing::ValuesIn(On(Runner::WebAssembly)), RunName);
#endif
#ifdef MARULE_WINDOWS_BUILD
INSTANTIATE_TEST_SUITE_P(Windows, Golden, testing::ValuesIn(On(Runner::Windows)), RunName);
#endif

}  // namespace
}  // namespace marule
