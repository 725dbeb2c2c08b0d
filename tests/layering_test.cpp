// The folders of src/ are layers: the graph of which folder's files include which other
// folder's headers must have no cycle. (The build enforces the finer rule, which folder
// may include which; this guards the shape of the whole.)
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

}  // namespace
}  // namespace marule
