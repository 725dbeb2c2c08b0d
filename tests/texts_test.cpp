// The texts in the player's language: the catalogue the build compiles from po/en.po, how
// the game reads it and looks texts up in it, and the translation files themselves.
#include <gtest/gtest.h>

#include <regex>

#include "draw/text.h"
#include "lang/texts.h"
#include "test_support.h"

namespace marule {
namespace {

// Checks the built English catalogue from three sides: lookups through Texts, fresh msgfmt
// compilations of po/en.po, and the gettext tools' own verdict on the translation files.
// EnglishCatalogue() is the reference: the byte-order test compares other readings with it, and
// the damage test edits copies of it. The tests share only this path and can run in either order,
// but they need the source tree and the gettext programs at run time.
const std::filesystem::path kSource = MARULE_SOURCE_DIR;

TEST(Texts, JapaneseIsTheTextItselfEnglishItsMarkedTranslation) {
  const Texts ja(Language::Japanese), en(Language::English);
  const std::string_view item = "ゲーム開始";
  EXPECT_EQ(ja.tr(item).data(), item.data());
  EXPECT_EQ(en.tr(item), std::string(kLatinFaceMark) + "Start game");
  EXPECT_EQ(en.tr("画面下部に \"SET!\" と表示されたときに、"),
            std::string(kLatinFaceMark) + "When \"SET!!\" appears at the bottom,");
  // A text the catalogue lacks stays as it is, as do the game's own English texts.
  for (const std::string_view other : {"まだ訳のない文", "ON", "30 FPS", ""})
    EXPECT_EQ(en.tr(other), other);
}

// Compiles po/en.po as the build does, but with `options`.
std::vector<uint8_t> CompiledCatalogue(const test::TempDir& dir, const std::string& options) {
  std::string err;
  const auto mo = dir.path() / "en.mo";
  // A failure here does not end the test, since ASSERT cannot be used in a function that returns a
  // value. With no file written the result is empty, which ReadCatalogue refuses, so the caller's
  // ASSERT_TRUE stops there.
  EXPECT_EQ(test::RunProgram("msgfmt " + options + " -o " + test::Quoted(mo) + " " +
                                 test::Quoted(kSource / "po/en.po"),
                             &err),
            0)
      << err;
  std::ifstream in(mo, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Texts, TheCatalogueReadsInEitherByteOrder) {
  test::TempDir dir;
  Catalogue built, little, big;
  std::string why;
  ASSERT_TRUE(Texts::ReadCatalogue(EnglishCatalogue(), &built, &why)) << why;
  ASSERT_TRUE(Texts::ReadCatalogue(CompiledCatalogue(dir, "--endianness=little"), &little, &why))
      << why;
  ASSERT_TRUE(Texts::ReadCatalogue(CompiledCatalogue(dir, "--endianness=big"), &big, &why)) << why;
  EXPECT_EQ(built, little);
  EXPECT_EQ(built, big);
  EXPECT_EQ(Texts(Language::English).translations(), built);
  EXPECT_EQ(built.at("設定"), "Settings");
}

TEST(Texts, ADamagedCatalogueIsRefusedWithAReason) {
  const std::span<const uint8_t> whole = EnglishCatalogue();
  ASSERT_GT(whole.size(), 100u);
  auto with = [&](auto change) {
    std::vector<uint8_t> bytes(whole.begin(), whole.end());
    change(bytes);
    return bytes;
  };
  // The catalogue's numbers, little-endian as msgfmt writes them here.
  auto u32 = [](std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    // Goes from the highest byte down: 10 27 00 00 (hex) gives 0x2710, which is 10000.
    for (size_t i = 4; i-- > 0;) v = v << 8 | b[at + i];
    return v;
  };
  auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The header holds the revision at 4 (major number in the upper half), the message count at 8,
  // and the offsets of the original and translation tables at 12 and 16. A table entry is 8 bytes,
  // length then offset, so +8 is the second entry's length and +12 its offset. The huge values
  // also catch sums done in 32 bits: 0xFFFFFFF0 + 16 wraps to 0.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a catalogue", with([](auto& b) { b[0] ^= 0xFF; })},
      {"cut inside the header", with([](auto& b) { b.resize(10); })},
      {"of a revision to come", with([&](auto& b) { put(b, 4, 2u << 16); })},
      {"a huge message count", with([&](auto& b) { put(b, 8, 0xFFFFFFFF); })},
      {"tables past the end", with([&](auto& b) { put(b, 12, 0xFFFFFFF0); })},
      {"a text past the end", with([&](auto& b) { put(b, u32(b, 16) + 12, 0xFFFFFFF0); })},
      {"a text run on past its end",
       with([&](auto& b) { put(b, u32(b, 12) + 8, u32(b, u32(b, 12) + 8) + 1); })},
      {"cut short", with([](auto& b) { b.resize(b.size() - 1); })},
  };
  for (const auto& c : cases) {
    // Starts with an entry so that the last check shows a refusal empties the result.
    Catalogue read{{"left", "over"}};
    std::string why;
    EXPECT_FALSE(Texts::ReadCatalogue(c.bytes, &read, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_TRUE(read.empty()) << c.what;
  }
}

// What translators and their tools expect of the files in po/.
TEST(Translations, TheTemplateIsWhatTheSourcesHold) {
  std::string err;
  EXPECT_EQ(test::RunProgram(test::Quoted(kSource / "scripts/update-po") + " --check", &err), 0)
      << err;
}

TEST(Translations, EnglishTranslatesEveryMessageOfTheTemplateNoneFuzzy) {
  std::string err;
  // The order matters: msgcmp takes the translations first, then the template whose messages they
  // must cover.
  EXPECT_EQ(test::RunProgram("msgcmp " + test::Quoted(kSource / "po/en.po") + " " +
                                 test::Quoted(kSource / "po/marule.pot"),
                             &err),
            0)
      << err;
  std::string stats;
  ASSERT_EQ(
      test::RunProgram(
          "msgfmt --check --statistics -o /dev/null " + test::Quoted(kSource / "po/en.po"), &stats),
      0)
      << stats;
  std::smatch m;
  // The whole output must match, so a line that goes on with ", 1 fuzzy translation" fails.
  ASSERT_TRUE(std::regex_match(stats, m, std::regex(R"((\d+) translated messages?\.\n)")))
      << "want every message translated, none fuzzy: " << stats;
  EXPECT_EQ(std::stoul(m[1].str()), Texts(Language::English).translations().size())
      << "the built catalogue holds the translations of po/en.po";
}

}  // namespace
}  // namespace marule
