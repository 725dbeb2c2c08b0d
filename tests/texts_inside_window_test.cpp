// Every text of the match screen at rest, in each language, lies whole between the left and
// right edges of the 480 x 360 picture, as the renderer measures its ink: a text placed for a
// narrower face ("Penalty!" beside the board's right edge) is moved in, not cut. The states
// (text_walk.h) cover a game for one, a match of two and the demonstration, both players' false
// starts, misses and reaction times, and each result. Texts on their way in (a sliding "Ready...",
// a result flying in, a shaking score) are not at rest and may cross an edge. Up and down the texts
// keep their places: the descender of "Ready..." touches the bottom edge as placed.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lang/language.h"
#include "render/screen.h"
#include "text_walk.h"

namespace marule {
namespace {

class TextsInsideTheWindow : public testing::TestWithParam<Language> {};

TEST_P(TextsInsideTheWindow, NoTextRunsPastAnEdge) {
  const test::Walk walk = test::WalkMatchAtRest(GetParam());
  std::set<std::string> outside;
  for (const auto& group : walk.together)
    for (const test::DrawnText& t : group) {
      if (t.width == 0 || t.height == 0) continue;  // no ink: a blank
      // "SET!!" shakes about its place (which lies inside) while the reaction window is open.
      if (t.text == "SET!!") continue;
      const int x0 = t.x + t.left, y0 = t.y + t.top;
      if (x0 >= 0 && x0 + t.width <= kScreenWidth) continue;
      outside.insert("\"" + t.text + "\" at (" + std::to_string(t.x) + ", " + std::to_string(t.y) +
                     ") size " + std::to_string(t.size) + ": ink " + std::to_string(x0) + ".." +
                     std::to_string(x0 + t.width) + " x " + std::to_string(y0) + ".." +
                     std::to_string(y0 + t.height));
    }
  std::string listed;
  for (const std::string& item : outside) listed += "\n  " + item;
  EXPECT_TRUE(outside.empty()) << "texts past the picture's edge:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Languages, TextsInsideTheWindow,
                         testing::Values(Language::Japanese, Language::English),
                         [](const auto& param) {
                           return param.param == Language::Japanese ? "Japanese" : "English";
                         });

}  // namespace
}  // namespace marule
