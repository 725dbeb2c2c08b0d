// The language chosen from the locale's variables, as gettext reads them, and from a list
// of language tags as the browser gives them.
#include <gtest/gtest.h>

#include "lang/language.h"

namespace marule {
namespace {

constexpr Language ja = Language::Japanese, en = Language::English;

TEST(Language, ChosenAsGettextReadsTheLocale) {
  const struct {
    LocaleVariables locale;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
    Language want;
  } cases[] = {
      // No locale, C and POSIX: the game's own Japanese, whatever LANGUAGE says (gettext
      // ignores it there).
      {{"", "", "", ""}, ja},
      {{"", "", "", "C"}, ja},
      {{"", "", "", "POSIX"}, ja},
      {{"en", "", "", ""}, ja},
      {{"en", "C", "", "en_US.UTF-8"}, ja},
      {{"", "", "", "C.UTF-8"}, ja},
      // A locale named, generated on the machine or not.
      {{"", "", "", "ja_JP.UTF-8"}, ja},
      {{"", "", "", "ja_JP.eucJP"}, ja},
      {{"", "", "", "ja"}, ja},
      {{"", "", "", "en_US.UTF-8"}, en},
      {{"", "", "", "en_GB"}, en},
      {{"", "", "", "de_DE.UTF-8"}, en},
      {{"", "", "", "fr_FR@euro"}, en},
      // A locale is one name: only LANGUAGE is a list.
      {{"", "", "", "de_DE:ja"}, en},
      {{"", "", "de_DE.UTF-8:ja_JP.UTF-8", "ja_JP.UTF-8"}, en},
      // LC_ALL before LC_MESSAGES before LANG.
      {{"", "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, ja},
      {{"", "", "ja_JP.UTF-8", "en_US.UTF-8"}, ja},
      {{"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, en},
      {{"", "", "C", "en_US.UTF-8"}, ja},
      // LANGUAGE before them all once a locale is set (C.UTF-8 counts, as in gettext):
      // the first language of the list the game speaks, English when it names none.
      {{"en", "", "", "ja_JP.UTF-8"}, en},
      {{"ja", "", "", "en_US.UTF-8"}, ja},
      {{"en", "", "", "C.UTF-8"}, en},
      {{"de:ja:en", "", "", "de_DE.UTF-8"}, ja},
      {{"de:en_GB:ja", "", "", "de_DE.UTF-8"}, en},
      {{"de:fr", "", "", "ja_JP.UTF-8"}, en},
      {{"ja_JP", "", "", "en_US.UTF-8"}, ja},
      {{":", "", "", "ja_JP.UTF-8"}, ja},  // a list of nothing: the locale decides
      {{"::en", "", "", "ja_JP.UTF-8"}, en},
  };
  for (const auto& c : cases) {
    const LocaleVariables& v = c.locale;
    EXPECT_EQ(ChooseLanguage(v), c.want) << "LANGUAGE=" << v.language << " LC_ALL=" << v.lcAll
                                         << " LC_MESSAGES=" << v.lcMessages << " LANG=" << v.lang;
  }
}

TEST(Language, TheBrowsersListIsReadTheSameWay) {
  const struct {
    const char* list;
    Language want;
  } cases[] = {
      {"ja", ja},    {"ja-JP", ja}, {"JA-jp", ja},          {"en-US", en},  {"fr-FR,ja,en", ja},
      {"fr,de", en}, {"", en},      {"de-CH,en-GB,ja", en}, {"jam,ja", ja},  // Jamaican Creole is
                                                                             // not Japanese
  };
  for (const auto& c : cases) EXPECT_EQ(FirstSpokenLanguage(c.list, ','), c.want) << c.list;
}

TEST(Language, NamedOnlyByItsTwoLetters) {
  EXPECT_EQ(LanguageNamed("ja"), ja);
  EXPECT_EQ(LanguageNamed("en"), en);
  for (const char* other : {"", "EN", "english", "ja_JP", "fr"})
    EXPECT_EQ(LanguageNamed(other), std::nullopt) << other;
  EXPECT_EQ(LanguageCode(ja), "ja");
  EXPECT_EQ(LanguageCode(en), "en");
}

}  // namespace
}  // namespace marule
