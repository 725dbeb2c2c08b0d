// The language the game speaks: its own Japanese, or English. The desktop chooses it as
// gettext does, from the locale's environment; the browser from the page's languages.
// The choosing is pure: it reads only the values it is handed.
//
// src/lang/ includes the drawing layer only (for the mark that sets a text in the Latin
// face, draw/text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marule {

enum class Language : uint8_t { Japanese, English };

// "ja" or "en".
std::string_view LanguageCode(Language language);
// "ja" or "en" (as --lang and ?lang= take them); nothing for anything else.
std::optional<Language> LanguageNamed(std::string_view code);

// The environment variables gettext reads for the messages' language, as they are set
// (empty when unset).
struct LocaleVariables {
  std::string language;    // LANGUAGE
  std::string lcAll;       // LC_ALL
  std::string lcMessages;  // LC_MESSAGES
  std::string lang;        // LANG
};
LocaleVariables LocaleVariablesFromEnvironment();

// As gettext reads them: the locale is the first of LC_ALL, LC_MESSAGES and LANG that is
// set. Under "C", "POSIX" or no locale at all the game speaks its own Japanese, and
// LANGUAGE is not looked at (gettext ignores it there too). Otherwise LANGUAGE, a list
// separated by colons, names the languages in the order the player prefers them, else the
// locale names one. The first of them the game speaks decides; a list that names none of
// them, or another language alone, gives English. The locale need not be generated on the
// machine: its name is all that counts.
Language ChooseLanguage(const LocaleVariables& locale);

// The first language the game speaks in a list of language tags ("de-CH", "ja", "en_GB",
// "ja_JP.UTF-8@mod"), `separator` between them; English when none is Japanese or English.
// The browser's navigator.languages are read the same way.
Language FirstSpokenLanguage(std::string_view list, char separator);

}  // namespace marule
