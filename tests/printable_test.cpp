// Names from outside as a message shows them: what a terminal would obey or hide is
// written as \xNN, everything that shows is kept as it is.
#include <gtest/gtest.h>

#include "files/printable.h"

namespace marule {
namespace {

TEST(Printable, KeepsWhatShowsAndEscapesWhatATerminalObeysOrHides) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"chara.bmp", "chara.bmp"},
      {"\xE3\x83\x9E\xE3\x83\xAB", "\xE3\x83\x9E\xE3\x83\xAB"},  // Japanese stays
      {"\xC2\xA0", "\xC2\xA0"},                                  // no-break space shows
      {"\x1B[2J", "\\x1b[2J"},
      {"a\x7F", "a\\x7f"},
      {"\xC2\x9B", "\\xc2\\x9b"},  // a C1 control
      {"\xFF", "\\xff"},           // no UTF-8
      {"\xC0\xAF", "\\xc0\\xaf"},  // an overlong slash
      // The marks that reorder what follows them, and the invisible byte-order mark.
      {"evil\xE2\x80\xAEvaw.exe", "evil\\xe2\\x80\\xaevaw.exe"},  // U+202E
      {"\xE2\x80\xAA", "\\xe2\\x80\\xaa"},                        // U+202A
      {"\xE2\x80\xAB", "\\xe2\\x80\\xab"},                        // U+202B
      {"\xE2\x80\xAC", "\\xe2\\x80\\xac"},                        // U+202C
      {"\xE2\x80\xAD", "\\xe2\\x80\\xad"},                        // U+202D
      {"\xE2\x81\xA6", "\\xe2\\x81\\xa6"},                        // U+2066
      {"\xE2\x81\xA9", "\\xe2\\x81\\xa9"},                        // U+2069
      {"\xE2\x80\x8E", "\\xe2\\x80\\x8e"},                        // U+200E
      {"\xE2\x80\x8F", "\\xe2\\x80\\x8f"},                        // U+200F
      {"\xD8\x9C", "\\xd8\\x9c"},                                 // U+061C
      {"\xEF\xBB\xBFkeys", "\\xef\\xbb\\xbfkeys"},                // U+FEFF
      // Their neighbours show.
      {"\xE2\x80\xAF", "\xE2\x80\xAF"},  // U+202F, a narrow no-break space
      {"\xE2\x81\xA5", "\xE2\x81\xA5"},  // U+2065, unassigned but no mark
      {"\xD8\x9B", "\xD8\x9B"},          // U+061B, the Arabic semicolon
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace marule
