// The folders of src/ are layers: the graph of which folder's files include which other
// folder's headers must have no cycle. The build enforces the finer rule, which folder
// may include which, and says so in words (cmake/check-includes); this guards the shape
// of the whole, and the words.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace marule {
namespace {

namespace fs = std::filesystem;
using Graph = std::map<std::string, std::set<std::string>>;

// Folder (relative to root, "platform/sdl") to the folders whose headers its files include.
Graph IncludeGraph(const fs::path& root) {
  Graph graph;
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string from = fs::relative(entry.path().parent_path(), root).generic_string();
    graph[from];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const fs::path header = root / m[1].str();
      if (!fs::exists(header)) continue;  // a system header or one of the same folder's
      const std::string to = fs::path(m[1].str()).parent_path().generic_string();
      if (to != from) graph[from].insert(to);
    }
  }
  return graph;
}

// A cycle as its folders in order, or empty.
std::vector<std::string> FindCycle(const Graph& graph) {
  std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path, cycle;
  std::function<bool(const std::string&)> visit = [&](const std::string& node) {
    state[node] = 1;
    path.push_back(node);
    if (const auto it = graph.find(node); it != graph.end())
      for (const auto& next : it->second) {
        if (state[next] == 1) {
          cycle.assign(std::find(path.begin(), path.end(), next), path.end());
          cycle.push_back(next);
          return true;
        }
        if (state[next] == 0 && visit(next)) return true;
      }
    path.pop_back();
    state[node] = 2;
    return false;
  };
  for (const auto& [node, edges] : graph)
    if (state[node] == 0 && visit(node)) return cycle;
  return {};
}

std::string Joined(const std::vector<std::string>& folders) {
  std::string s;
  for (const auto& f : folders) s += (s.empty() ? "" : " -> ") + f;
  return s;
}

TEST(Layering, TheFoldersOfSrcIncludeEachOtherWithoutACycle) {
  const Graph graph = IncludeGraph(fs::path(MARULE_SOURCE_DIR) / "src");
  ASSERT_TRUE(graph.count("match") && graph.count("draw") && graph.count("app"));
  EXPECT_EQ(Joined(FindCycle(graph)), "");
  // The bottom layers stand on nothing of the game; drawing reads its sheet through files.
  EXPECT_TRUE(graph.at("match").empty());
  EXPECT_TRUE(graph.at("files").empty());
  EXPECT_EQ(graph.at("draw"), std::set<std::string>{"files"});
}

TEST(Layering, OneIncludeUpwardsIsACycle) {
  // The real tree, copied, with the drawing layer made to include the window.
  test::TempDir dir;
  fs::copy(fs::path(MARULE_SOURCE_DIR) / "src", dir.path() / "src", fs::copy_options::recursive);
  EXPECT_EQ(Joined(FindCycle(IncludeGraph(dir.path() / "src"))), "");
  std::ofstream(dir.path() / "src/draw/surface.cpp", std::ios::app)
      << "\n#include \"app/game_window.h\"\n";
  const auto cycle = FindCycle(IncludeGraph(dir.path() / "src"));
  ASSERT_FALSE(cycle.empty());
  EXPECT_EQ(cycle.front(), cycle.back()) << Joined(cycle);
  EXPECT_NE(std::find(cycle.begin(), cycle.end(), "draw"), cycle.end()) << Joined(cycle);
}

// One include added to a file of a small tree, and what the build's check says of it.
struct WallCase {
  const char* name;
  const char* file;     // under src/
  const char* include;  // the line added
  const char* said;     // what the check reports; null: nothing, it passes
};

const WallCase kWalls[] = {
    {"across a wall", "render/screen.cpp", "#include \"title/title.h\"",
     "render/screen.cpp:2: render may not include title (\"title/title.h\"): render may "
     "include draw, match, lang"},
    {"from a header", "render/screen.h", "  #  include \"app/game_window.h\"",
     "render may not include app"},
    {"a layer it uses", "render/screen.cpp", "#include \"draw/surface.h\"", nullptr},
    {"the layer under drawing", "draw/text.cpp", "#include \"files/data_file.h\"", nullptr},
    {"its own folder", "render/screen.cpp", "#include \"render/screen.h\"", nullptr},
    {"beside the file", "render/screen.cpp", "#include \"screen.h\"", nullptr},
    {"a system header", "render/screen.cpp", "#include <SDL2/SDL.h>", nullptr},
    {"a library header in quotes", "render/screen.cpp", "#include \"SDL2/SDL.h\"", nullptr},
    {"commented out", "render/screen.cpp", "// #include \"title/title.h\"", nullptr},
    // The compiler finds a folder beside the file before it looks in its view of src/.
    {"a folder beside the file", "draw/text.cpp", "#include \"ttf/font_glyphs.h\"",
     "draw may not include draw/ttf"},
    {"a backend from its interface", "platform/platform.h",
     "#include \"platform/sdl/sdl_platform.h\"", "platform may not include platform/sdl"},
    {"the bottom layer", "match/round.cpp", "#include \"draw/surface.h\"",
     "match may include nothing of the game outside itself"},
};

TEST(Layering, AnIncludeAcrossAWallIsNamedInWords) {
  const fs::path check = fs::path(MARULE_SOURCE_DIR) / "cmake/check-includes";
  // The layers' USES as the game's CMake lists give them, for the folders these cases touch.
  const std::map<std::string, std::string> uses = {{"render", "draw match lang"},
                                                   {"draw", "files"},
                                                   {"platform", "draw match files"},
                                                   {"match", ""}};
  for (const WallCase& c : kWalls) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path src = dir.path() / "src";
    for (const char* folder :
         {"render", "draw/ttf", "title", "app", "platform/sdl", "match", "files", "lang"})
      fs::create_directories(src / folder);
    for (const char* header : {"render/screen.h", "draw/surface.h", "draw/ttf/font_glyphs.h",
                               "title/title.h", "app/game_window.h", "platform/platform.h",
                               "platform/sdl/sdl_platform.h", "match/keys.h", "files/data_file.h"})
      std::ofstream(src / header) << "#pragma once\n";
    std::ofstream(src / c.file) << "// a file of the layer\n" << c.include << "\n";
    const std::string layer = fs::path(c.file).parent_path().string();
    std::string command =
        test::Quoted(check) + " " + test::Quoted(src) + " " + layer + " " + uses.at(layer) + " --";
    for (const auto& entry : fs::directory_iterator(src / layer))
      if (entry.is_regular_file()) command += " " + test::Quoted(entry.path());
    std::string said;
    const int code = test::RunProgram(command, &said);
    if (!c.said) {
      EXPECT_EQ(code, 0) << said;
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(code, 1) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

}  // namespace
}  // namespace marule
