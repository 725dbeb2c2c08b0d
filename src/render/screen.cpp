#include "render/screen.h"

#include <algorithm>

#include "lang/texts.h"
#include "match/rule_numbers.h"

namespace marule {

void DrawShadedEdges(Surface& s) {
  FillBox(s, 0, 0, kScreenWidth, kScreenHeight, RGB(230, 230, 230));
  for (int i = 0; i <= 100; ++i) {
    const int m = i % 2;  // odd columns are tinted: blue on the left, red on the right
    Line(s, i, 0, i, kScreenHeight, RGB(130 + i - 5 * m, 130 + i - 5 * m, 130 + i + 5 * m));
    Line(s, kScreenWidth - i, 0, kScreenWidth - i, kScreenHeight,
         RGB(130 + i + 5 * m, 130 + i - 5 * m, 130 + i - 5 * m));
  }
}

namespace {

// On PicBack itself or on a frame recorded for it.
template <typename Target>
void CurtainOn(Target& back, const Surface& curtain, int width) {
  width = width < 0 ? 0 : width > 255 ? 255 : width;  // a byte, as the strip width always is
  BlockCopy(back, 0, 0, width, kScreenHeight, curtain, 0, 0);
  BlockCopy(back, kScreenWidth - width, 0, width, kScreenHeight, curtain, kScreenWidth - width, 0);
}

}  // namespace

void DrawCurtain(Surfaces& pics, int width) {
  CurtainOn(pics.PicBack, pics.PicCurtain, width);
}

void DrawCurtain(DisplayList& frame, const Surface& curtain, int width) {
  CurtainOn(frame, curtain, width);
}

int MoveInside(TextRenderer& text, std::string_view s, int size, int x, int spread) {
  const TextMetrics m = text.Measure(s, size);
  if (m.width == 0) return 0;  // no ink to keep in
  const int from = x + m.left, to = from + m.width + spread;
  if (to > kScreenWidth) return kScreenWidth - to;
  if (from < 0) return -from;
  return 0;
}

std::string_view LevelName(int level) {
  static constexpr std::string_view kNames[kLevels] = {N_("易しい"), N_("普通"), N_("難しい")};
  return kNames[std::clamp(level, 0, kLevels - 1)];
}

}  // namespace marule
