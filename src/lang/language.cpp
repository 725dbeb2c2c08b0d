#include "lang/language.h"

#include <cstdlib>

namespace marule {

namespace {

// The language part of a tag or locale name: "ja" of "ja_JP.UTF-8@mod" and of "ja-JP",
// lower-cased.
std::string LanguagePart(std::string_view tag) {
  std::string part;
  for (const char c : tag) {
    if (c == '_' || c == '-' || c == '.' || c == '@') break;
    part += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return part;
}

std::optional<Language> Spoken(std::string_view tag) {
  const std::string part = LanguagePart(tag);
  if (part == "ja") return Language::Japanese;
  if (part == "en") return Language::English;
  return std::nullopt;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string_view LanguageCode(Language language) {
  return language == Language::English ? "en" : "ja";
}

std::optional<Language> LanguageNamed(std::string_view code) {
  if (code == "ja") return Language::Japanese;
  if (code == "en") return Language::English;
  return std::nullopt;
}

LocaleVariables LocaleVariablesFromEnvironment() {
  return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

Language FirstSpokenLanguage(std::string_view list, char separator) {
  while (!list.empty()) {
    const size_t end = list.find(separator);
    if (const auto language = Spoken(list.substr(0, end))) return *language;
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return Language::English;
}

Language ChooseLanguage(const LocaleVariables& v) {
  const std::string& locale = !v.lcAll.empty()        ? v.lcAll
                              : !v.lcMessages.empty() ? v.lcMessages
                                                      : v.lang;
  if (locale.empty() || locale == "C" || locale == "POSIX") return Language::Japanese;
  if (!v.language.empty()) {
    // An empty list (LANGUAGE=":") names nothing: the locale decides, as in gettext.
    if (v.language.find_first_not_of(':') != std::string::npos)
      return FirstSpokenLanguage(v.language, ':');
  }
  // "C.UTF-8" and its kin name no language: the game's own, as under "C".
  if (LanguagePart(locale) == "c") return Language::Japanese;
  // One locale's name, never a list: only LANGUAGE is one ("de_DE:ja" is German's).
  return Spoken(locale).value_or(Language::English);
}

}  // namespace marule
