// The game's texts in the language chosen. The Japanese texts are the keys, as gettext
// has it: the code writes them out where they are drawn, marks each with N_() or hands
// it straight to Texts::tr(), and xgettext extracts them from there into po/marule.pot
// (scripts/update-po; HACKING.md says how to add a text). The English comes from
// po/en.po, which the build compiles with msgfmt into a catalogue linked into the game,
// so the desktop and the browser read the same one and nothing is looked up on the system.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "lang/language.h"

namespace marule {

// Marks a text for extraction where it is not translated at once (a table of texts); the
// code translates it later, with Texts::tr().
constexpr const char* N_(const char* japanese) {
  return japanese;
}

// Japanese texts to their English; looked up with string views.
using Catalogue = std::map<std::string, std::string, std::less<>>;

class Texts {
 public:
  // The game's own catalogue for `language`. Should the built-in one not read (a broken
  // build), the texts stay Japanese and standard error says why.
  explicit Texts(Language language);

  // The text to draw for a Japanese text of the game: the text itself in Japanese; in
  // English its translation, marked to be set in the Latin face (kLatinFaceMark), or the
  // Japanese text where the catalogue has none.
  std::string_view tr(std::string_view japanese) const;

  Language language() const { return language_; }
  // The translations the catalogue holds, by their Japanese text, without the mark.
  const Catalogue& translations() const { return english_; }

  // Reads a catalogue in gettext's MO format into `out` (Japanese to English, the header
  // left out); false with a reason, and `out` left empty, when the bytes are not a whole one.
  static bool ReadCatalogue(std::span<const uint8_t> mo, Catalogue* out, std::string* why);

 private:
  Language language_;
  Catalogue english_;  // unmarked
  Catalogue drawn_;    // marked for the Latin face
};

// The English catalogue, po/en.po as msgfmt compiled it (generated at build time).
std::span<const uint8_t> EnglishCatalogue();

}  // namespace marule
