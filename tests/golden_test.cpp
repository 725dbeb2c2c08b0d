// Golden runs: scripted sessions of the headless game whose state trace, sound log and
// picture hashes were recorded once and must come out the same, field by field, after any
// change that is not meant to alter what the game does. A change that alters it on purpose
// records them again (MARULE_GOLDEN_RECORD=1 ctest -R Golden) and says why in its commit.
//
// The files are compressed text: the trace as the fields that changed from the frame
// before, then the sound log, then a hash of the picture shown at every tenth frame. The
// trace holds what a player can observe, the fields tests/golden/README.md documents.
//
// The runs are played by the native runner (Runs/...) and, where the build was given the
// browser build's folder, by the runner compiled to WebAssembly under node (WebAssembly/...),
// its text drawn from the bake; where it was given the Windows build's, by the Windows
// runner under Wine (Windows/...), its text from the bake too: the same recordings must
// come out of all of them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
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
  // The run's files (data, keys and outputs) lie in folders named in Japanese, as they do
  // for a player whose user folder is; it is held to the recording of `recorded`.
  bool inJapaneseFolders = false;
  std::string recorded = {};  // the recording it is held to, when not its own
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
  // each other's, blue the quicker, to blue's win; then the title again, where red is
  // still joined and the next match of two starts without a second join.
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
  if (runner == Runner::Windows) {
    // Windows names files in its ANSI code page unless a program asks wide.
    Scenario demo = all[0];
    demo.recorded = demo.name;
    demo.name += "_in_Japanese_folders";
    demo.inJapaneseFolders = true;
    all.push_back(demo);
  }
  return all;
}

// The command that starts the runner, before its arguments; `data` is the data folder when
// not the build's own.
std::string RunnerCommand(Runner runner, const std::filesystem::path& data = {}) {
  if (runner == Runner::Native) return (test::BuildDir() / "marule-headless").string();
  if (runner == Runner::Windows) {
    const auto exe = test::WindowsBuild() / "marule-headless.exe";
    if (!std::filesystem::exists(exe)) {
      ADD_FAILURE() << exe << " is missing: make windows builds it";
      return {};
    }
    return test::WineCommand() + test::Quoted(exe) + " --data " +
           test::Quoted(data.empty() ? test::WindowsBuild() : data);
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

// Each frame's fields by name.
using Frame = std::map<std::string, std::string>;

// A run as the comparison sees it, played or recorded: each frame's fields, the sound log,
// the picture hashes.
struct Recording {
  std::vector<Frame> frames;
  std::vector<std::string> sounds, hashes;
};

struct Played {
  std::vector<std::string> trace;  // the runner's lines
  Recording run;
};

Played Play(const Scenario& sc, const test::TempDir& dir) {
  std::string keys;
  uint32_t frame = 10;
  for (const auto& key : sc.keys) {
    keys += std::to_string(frame) + " " + key + " press\n";
    frame += 2;
  }
  if (sc.lateKeyFrame) keys += std::to_string(sc.lateKeyFrame) + " " + sc.lateKey + " press\n";
  std::filesystem::path p = dir.path(), data;
  if (sc.inJapaneseFolders) {
    p /= "ユーザー/ドキュメント";
    data = p / "ゲームのデータ";
    std::filesystem::create_directories(data);
    for (const char* file : {"chara.bmp", "text.bake", "snd"})
      std::filesystem::copy(test::WindowsBuild() / file, data / file,
                            std::filesystem::copy_options::recursive);
  }
  std::ofstream(p / "keys", std::ios::binary) << keys;
  const std::string runner = RunnerCommand(sc.runner, data);
  if (runner.empty()) return {};
  // Under node the program sees node's made-up environment, not ours, and Windows has no
  // such locale: there the locale's language is named instead. Wine reads the names it
  // hands on in the locale's encoding: UTF-8, for the Japanese ones.
  const std::string language = sc.runner == Runner::Native
                                   ? ""
                                   : (sc.locale.rfind("en", 0) == 0 ? " --lang en" : " --lang ja");
  const std::string cmd = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=" + sc.locale + " " +
                          (sc.inJapaneseFolders ? "LC_ALL=C.UTF-8 " : "") + runner + language +
                          " --keys " + test::Quoted(p / "keys") + " --frames " +
                          std::to_string(sc.frames) + " " + sc.extraArgs + " --trace " +
                          test::Quoted(p / "trace") + " --sound-log " + test::Quoted(p / "sounds") +
                          " --hashes 10:" + test::Quoted(p / "hashes");
  std::string err;
  EXPECT_EQ(test::RunProgram(cmd, &err), 0) << cmd << "\n" << err;
  Played played{Lines(ReadFile(p / "trace")),
                {{}, Lines(ReadFile(p / "sounds")), Lines(ReadFile(p / "hashes"))}};
  for (const auto& line : played.trace) {
    const Fields fields = ParseTraceLine(line);
    played.run.frames.emplace_back(fields.begin(), fields.end());
  }
  return played;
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

// The recording of the run `name`; nothing when it cannot be read.
Recording ReadRecording(const std::string& name) {
  const auto gz = GoldenFile(name);
  if (!std::filesystem::exists(gz)) {
    ADD_FAILURE() << gz << " is missing: record it";
    return {};
  }
  test::TempDir dir;
  std::string err;
  const std::string cmd = "gzip -dc " + gz.string() + " > " + (dir.path() / "want").string();
  if (test::RunProgram(cmd, &err) != 0) {
    ADD_FAILURE() << cmd << "\n" << err;
    return {};
  }
  auto sections = Sections(ReadFile(dir.path() / "want"));
  return {ExpandChanges(sections["trace"]), sections["sounds"], sections["hashes"]};
}

// The first frame of `got` that differs from `want`: each field of it that differs, one
// line each, or the frames that one of them lacks; empty when none.
std::string TraceDifference(const std::vector<Frame>& want, const std::vector<Frame>& got) {
  for (size_t f = 0; f < std::min(want.size(), got.size()); ++f) {
    std::string out;
    const auto at = [](const Frame& frame, const std::string& name) {
      const auto it = frame.find(name);
      return it == frame.end() ? std::string("(missing)") : it->second;
    };
    const auto differs = [&](const std::string& name) {
      out += "trace, frame " + std::to_string(f + 1) + ", field " + name + ": recorded " +
             at(want[f], name) + ", played " + at(got[f], name) + "\n";
    };
    for (const auto& [name, value] : want[f])
      if (at(got[f], name) != value) differs(name);
    for (const auto& [name, value] : got[f])
      if (!want[f].count(name)) differs(name);
    if (!out.empty()) return out;
  }
  if (want.size() != got.size())
    return "trace: recorded " + std::to_string(want.size()) + " frames, played " +
           std::to_string(got.size()) + "\n";
  return {};
}

// The first line of `got` that differs from `want`; empty when none.
std::string LineDifference(const std::string& what, const std::vector<std::string>& want,
                           const std::vector<std::string>& got) {
  const auto at = [](const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("nothing (the end)");
  };
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i)
    if (i >= want.size() || i >= got.size() || want[i] != got[i])
      return what + ", line " + std::to_string(i + 1) + ": recorded " + at(want, i) + ", played " +
             at(got, i) + "\n";
  return {};
}

// Where `got` first departs from `want` in the trace, the sound log and the picture hashes,
// each named by its frame and field or line; empty when it does not.
std::string Differences(const Recording& want, const Recording& got) {
  return TraceDifference(want.frames, got.frames) +
         LineDifference("sound log", want.sounds, got.sounds) +
         LineDifference("picture hashes", want.hashes, got.hashes);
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
  const Played played = Play(sc, dir);
  ASSERT_FALSE(played.trace.empty());

  if (std::getenv("MARULE_GOLDEN_RECORD")) {
    std::string text = "# trace\n" + TraceChanges(played.trace) + "# sounds\n";
    for (const auto& l : played.run.sounds) text += l + "\n";
    text += "# hashes\n";
    for (const auto& l : played.run.hashes) text += l + "\n";
    dir.Write("golden", text);
    const auto gz = GoldenFile(sc.name);
    std::filesystem::create_directories(gz.parent_path());
    const std::string cmd = "gzip -9n < " + (dir.path() / "golden").string() + " > " + gz.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    GTEST_SKIP() << "recorded " << gz;
  }

  const Recording want = ReadRecording(sc.recorded.empty() ? sc.name : sc.recorded);
  ASSERT_FALSE(want.frames.empty());
  const std::string differences = Differences(want, played.run);
  EXPECT_TRUE(differences.empty()) << sc.name << " went otherwise than recorded:\n" << differences;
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

// The fields of the trace's table in tests/golden/README.md: the first column's names.
std::set<std::string> DocumentedFields() {
  std::set<std::string> names;
  std::istringstream doc(
      ReadFile(std::filesystem::path(MARULE_SOURCE_DIR) / "tests" / "golden" / "README.md"));
  for (std::string line; std::getline(doc, line);)
    if (line.rfind("| `", 0) == 0) names.insert(line.substr(3, line.find('`', 3) - 3));
  return names;
}

// The recordings hold what the trace's table documents, and nothing else: a field added to
// the trace is documented before the runs are recorded with it.
TEST(GoldenFiles, HoldTheDocumentedFieldsOnly) {
  const std::set<std::string> documented = DocumentedFields();
  ASSERT_TRUE(documented.count("Score")) << "no table of fields in tests/golden/README.md";
  for (const Scenario& sc : Scenarios()) {
    std::set<std::string> recorded;
    for (const Frame& frame : ReadRecording(sc.name).frames)
      for (const auto& [name, value] : frame) recorded.insert(name);
    std::string undocumented, unrecorded;
    for (const auto& name : recorded)
      if (!documented.count(name)) undocumented += " " + name;
    for (const auto& name : documented)
      if (!recorded.count(name)) unrecorded += " " + name;
    EXPECT_EQ(undocumented, "") << sc.name << " records fields the README does not document";
    EXPECT_EQ(unrecorded, "") << sc.name << " lacks documented fields";
  }
}

// The first element of a list value such as "[100,0]", changed by `by`.
std::string Bumped(const std::string& list, int by) {
  const size_t end = list.find_first_of(",]");
  return "[" + std::to_string(std::stoi(list.substr(1, end - 1)) + by) + list.substr(end);
}

// The index of the first frame in which `field` differs from the frame before, both in a
// match, or none.
std::optional<size_t> FirstChange(const Recording& r, const std::string& field) {
  for (size_t f = 1; f < r.frames.size(); ++f) {
    const Frame &now = r.frames[f], &before = r.frames[f - 1];
    if (now.at("loop") == "\"match\"" && before.at("loop") == "\"match\"" &&
        now.at(field) != before.at(field))
      return f;
  }
  return std::nullopt;
}

// The index of the first line of `lines` holding `text`, or none.
std::optional<size_t> FirstLine(const std::vector<std::string>& lines, const std::string& text) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return std::nullopt;
}

// A run that went otherwise than its recording in one documented thing fails, and the
// failure names the first frame and field, or the line, with both values.
TEST(GoldenComparison, NamesTheFirstFrameAndFieldThatChanged) {
  // Blue and red both set pieces, score, and move their cursors here.
  const Recording recorded = ReadRecording("versus");
  ASSERT_FALSE(recorded.frames.empty());
  EXPECT_EQ(Differences(recorded, recorded), "");
  const auto score = FirstChange(recorded, "Score");
  const auto cursor = FirstChange(recorded, "CursorCell");
  const auto setO = FirstLine(recorded.sounds, " play SetO");
  ASSERT_TRUE(score && cursor && setO) << "the versus run no longer scores, moves and sets";
  const std::string scoreFrame = std::to_string(*score + 1),
                    cursorFrame = std::to_string(*cursor + 1);
  const std::string& scored = recorded.frames[*score].at("Score");
  const std::string& moved = recorded.frames[*cursor].at("CursorCell");
  const std::string& unmoved = recorded.frames[*cursor - 1].at("CursorCell");
  const std::string& sound = recorded.sounds[*setO];
  const std::string late = std::to_string(std::stol(sound) + 1) + sound.substr(sound.find(' '));
  const std::string scoreNamed = "trace, frame " + scoreFrame + ", field Score: recorded " +
                                 scored + ", played " + Bumped(scored, 100) + "\n";
  const std::string cursorNamed = "trace, frame " + cursorFrame + ", field CursorCell: recorded " +
                                  moved + ", played " + unmoved + "\n";
  // Both changed: the earlier frame only, or both fields (in the order of their names).
  const std::string earlierNamed = *cursor < *score   ? cursorNamed
                                   : *score < *cursor ? scoreNamed
                                                      : cursorNamed + scoreNamed;
  const size_t hash = recorded.hashes.size() / 2;
  std::string hashed = recorded.hashes[hash];
  hashed.back() = hashed.back() == '0' ? '1' : '0';

  const struct {
    const char* what;
    std::function<void(Recording&)> change;
    std::string named;
  } cases[] = {
      {"a score", [&](Recording& r) { r.frames[*score]["Score"] = Bumped(scored, 100); },
       scoreNamed},
      {"a cursor that did not move",
       [&](Recording& r) { r.frames[*cursor]["CursorCell"] = unmoved; }, cursorNamed},
      {"a score and a cursor: the earlier is named",
       [&](Recording& r) {
         r.frames[*score]["Score"] = Bumped(scored, 100);
         r.frames[*cursor]["CursorCell"] = unmoved;
       },
       earlierNamed},
      {"a field no longer written", [&](Recording& r) { r.frames[*score].erase("Owner"); },
       "trace, frame " + scoreFrame + ", field Owner: recorded " +
           recorded.frames[*score].at("Owner") + ", played (missing)\n"},
      {"a field the recording lacks",
       [&](Recording& r) { r.frames[*score]["Fresh"] = "[0,0,0,0,0,0,0,0,0]"; },
       "trace, frame " + scoreFrame +
           ", field Fresh: recorded (missing), played [0,0,0,0,0,0,0,0,0]\n"},
      {"a frame fewer", [](Recording& r) { r.frames.pop_back(); },
       "trace: recorded " + std::to_string(recorded.frames.size()) + " frames, played " +
           std::to_string(recorded.frames.size() - 1) + "\n"},
      {"a sound a frame late", [&](Recording& r) { r.sounds[*setO] = late; },
       "sound log, line " + std::to_string(*setO + 1) + ": recorded \"" + sound + "\", played \"" +
           late + "\"\n"},
      {"a sound missing", [](Recording& r) { r.sounds.pop_back(); },
       "sound log, line " + std::to_string(recorded.sounds.size()) + ": recorded \"" +
           recorded.sounds.back() + "\", played nothing (the end)\n"},
      {"a picture hash", [&](Recording& r) { r.hashes[hash] = hashed; },
       "picture hashes, line " + std::to_string(hash + 1) + ": recorded \"" +
           recorded.hashes[hash] + "\", played \"" + hashed + "\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recording played = recorded;
    c.change(played);
    EXPECT_EQ(Differences(recorded, played), c.named);
  }
}

}  // namespace
}  // namespace marule
