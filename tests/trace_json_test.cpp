// The trace writes every string as a JSON string, so a line stays one valid JSON object
// whatever a name or text holds.
#include <gtest/gtest.h>

#include <string_view>

#include "headless/trace.h"

namespace marule {
namespace {

TEST(TraceJson, StringsAreQuotedWithQuotesBackslashesAndControlCharactersEscaped) {
  const struct {
    std::string_view text, json;
  } cases[] = {
      {"match", R"("match")"},
      {"", R"("")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(snd\x.wav\)", R"("snd\\x.wav\\")"},
      {"line\nnext\ttab\r", R"("line\u000anext\u0009tab\u000d")"},
      {std::string_view("\0\x1f\x20\x7f", 4), "\"\\u0000\\u001f \x7f\""},
      {"ゲーム開始", "\"ゲーム開始\""},  // UTF-8 as it is
  };
  for (const auto& c : cases) EXPECT_EQ(JsonQuoted(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace marule
