// A match of two in the headless runner: two scripted people (--versus) walk in from the
// title, red joining on the level select, and play to each result. The trace shows both
// judged by the same rules: red's false starts, red's removals, red's reaction times.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace marule {
namespace {

// One trace line's numbers: scalars by name, lists as their elements.
struct TraceFrame {
  std::map<std::string, std::vector<long>> fields;
  std::string loop;
  long at(const std::string& name, size_t i = 0) const { return fields.at(name).at(i); }
  // The cells that hold a piece of `player`.
  long PiecesOf(int player) const {
    const std::vector<long>& owners = fields.at("Owner");
    return std::count(owners.begin(), owners.end(), player + 1);
  }
};

std::vector<TraceFrame> ReadTrace(const std::filesystem::path& file) {
  std::vector<TraceFrame> frames;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    TraceFrame f;
    for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at)) {
      const size_t end = line.find('"', at + 1);
      const std::string name = line.substr(at + 1, end - at - 1);
      size_t v = end + 2;
      if (line[v] == '"') {  // a string value: only the loop's matters here
        const size_t close = line.find('"', v + 1);
        if (name == "loop") f.loop = line.substr(v + 1, close - v - 1);
        at = close + 1;
        continue;
      }
      std::vector<long> values;
      const bool list = line[v] == '[';
      if (list) ++v;
      while (v < line.size() && line[v] != ']' && line[v] != '}' && line[v] != '"') {
        size_t used = 0;
        values.push_back(std::stol(line.substr(v), &used));
        v += used;
        if (!list || line[v] != ',') break;
        ++v;
      }
      f.fields[name] = values;
      at = line.find_first_of(",}", v);
      if (at == std::string::npos) break;
    }
    frames.push_back(std::move(f));
  }
  return frames;
}

struct VersusRun {
  std::vector<TraceFrame> trace;
  std::vector<std::string> sounds;
};

VersusRun Play(const std::string& reactions, int frames = 6000) {
  test::TempDir dir;
  const auto trace = dir.path() / "trace", sounds = dir.path() / "sounds";
  std::string err;
  EXPECT_EQ(test::RunProgram((test::BuildDir() / "marule-headless").string() + " --versus " +
                                 reactions + " --seed 5 --frames " + std::to_string(frames) +
                                 " --trace " + trace.string() + " --sound-log " + sounds.string(),
                             &err),
            0)
      << err;
  VersusRun run{ReadTrace(trace), {}};
  std::ifstream in(sounds);
  for (std::string line; std::getline(in, line);) run.sounds.push_back(line);
  return run;
}

// The frame on which the first match's result is decided, or none.
const TraceFrame* ResultFrame(const VersusRun& run) {
  for (const TraceFrame& f : run.trace)
    if (f.loop == "match" && f.at("MatchResult") != 0) return &f;
  return nullptr;
}

bool Played(const VersusRun& run, const std::string& alias, long frame) {
  const std::string line = std::to_string(frame) + " play " + alias;
  for (const std::string& s : run.sounds)
    if (s.rfind(line, 0) == 0) return true;
  return false;
}

int CountPlayed(const VersusRun& run, const std::string& alias) {
  int n = 0;
  for (const std::string& s : run.sounds) n += s.find(" play " + alias) != std::string::npos;
  return n;
}

TEST(VersusRunner, PlaysToEachResultWithTheWinnersJingle) {
  const struct {
    const char* reactions;  // BLUE:RED, frames after "SET!!"
    long result;            // MatchResult
    const char* jingle;     // or none
  } cases[] = {
      {"12:-8", 1, "WinO"},  // red false-starts every round
      {"-8:12", 2, "WinX"},  // blue does
      {"15:15", 3, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reactions);
    const VersusRun run = Play(c.reactions);
    const TraceFrame* result = ResultFrame(run);
    ASSERT_NE(result, nullptr) << "no result within 6000 frames";
    EXPECT_EQ(result->at("MatchResult"), c.result);
    EXPECT_EQ(result->at("TargetScore"), 5000);
    for (const TraceFrame& f : run.trace)
      if (f.loop == "match") {
        ASSERT_EQ(f.at("IsComputer", 0), 0);
        ASSERT_EQ(f.at("IsComputer", 1), 0) << "red is played by a person";
      }
    // The jingle at the twelfth frame of the result, of the winner only.
    const long jingleFrame = result->at("frame") + 11;
    EXPECT_EQ(Played(run, "WinO", jingleFrame), c.jingle && std::string(c.jingle) == "WinO");
    EXPECT_EQ(Played(run, "WinX", jingleFrame), c.jingle && std::string(c.jingle) == "WinX");
    if (!c.jingle) {
      EXPECT_EQ(CountPlayed(run, "WinO") + CountPlayed(run, "WinX"), 0);
    }
  }
}

// Red's presses go through the rules blue's do: a press before "SET!!" is a false start
// that ends red's round, a press after it sets with its reaction time, and from three of
// blue's pieces on red takes one.
TEST(VersusRunner, RedIsJudgedByTheSameRules) {
  const VersusRun falseStarts = Play("12:-8");
  int redPenalties = 0;
  for (size_t i = 1; i < falseStarts.trace.size(); ++i) {
    const TraceFrame &f = falseStarts.trace[i], &before = falseStarts.trace[i - 1];
    if (f.loop != "match" || f.at("MatchResult") != 0) continue;
    if (f.at("PressState", 1) == 1 && before.at("PressState", 1) == 0) {
      ++redPenalties;
      EXPECT_EQ(f.at("Countdown"), 120 + 8) << "at frame " << f.at("frame");
      EXPECT_TRUE(Played(falseStarts, "Penalty", f.at("frame")));
    }
    EXPECT_EQ(f.at("Score", 1), 0);
  }
  EXPECT_GT(redPenalties, 5);

  const VersusRun even = Play("15:15");
  int redSets = 0, redRemovals = 0;
  for (size_t i = 1; i < even.trace.size(); ++i) {
    const TraceFrame &f = even.trace[i], &before = even.trace[i - 1];
    if (f.loop != "match" || f.at("MatchResult") != 0) continue;
    if (f.at("PressState", 1) != 2 || before.at("PressState", 1) != 0) continue;
    EXPECT_EQ(f.at("ReactionFrames", 1), 15) << "at frame " << f.at("frame");
    if (f.PiecesOf(0) < before.PiecesOf(0)) {
      ++redRemovals;
      EXPECT_TRUE(Played(even, "Attack", f.at("frame")));
      EXPECT_GE(before.PiecesOf(0), 3);
    } else {
      ++redSets;
      EXPECT_TRUE(Played(even, "SetX", f.at("frame")));
    }
  }
  EXPECT_GT(redSets, 5);
  EXPECT_GT(redRemovals, 0);
}

// The second person joins once, on the first level select, and stays at the keyboard: the
// title that comes back after the result starts the next match of two at once, and red's
// keys are a person's there as in the first (red false-starts, as this red always does).
TEST(VersusRunner, RedJoinsOnceAndPlaysTheNextMatchToo) {
  const VersusRun run = Play("12:-8", 8000);
  std::vector<std::vector<const TraceFrame*>> matches;
  std::string before;
  for (const TraceFrame& f : run.trace) {
    if (f.loop == "match" && before != "match") matches.emplace_back();
    if (f.loop == "match") matches.back().push_back(&f);
    before = f.loop;
  }
  ASSERT_GE(matches.size(), 2u) << "no second match started within 8000 frames";
  for (size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE("match " + std::to_string(m + 1));
    int redFalseStarts = 0;
    long pressBefore = 0;
    for (const TraceFrame* f : matches[m]) {
      ASSERT_EQ(f->at("IsComputer", 0), 0) << "at frame " << f->at("frame");
      ASSERT_EQ(f->at("IsComputer", 1), 0) << "red is still a person, at frame " << f->at("frame");
      redFalseStarts += f->at("PressState", 1) == 1 && pressBefore == 0;
      pressBefore = f->at("PressState", 1);
    }
    EXPECT_GT(redFalseStarts, 0) << "red's key made no false start";
  }
}

}  // namespace
}  // namespace marule
