// Names and words that came from outside (arguments, file names, lines of a file) as they
// may be shown on a terminal or in a message box: an escape byte in them must not reach
// the terminal, where it could recolour, retitle or rewrite what the player sees.
#pragma once

#include <string>
#include <string_view>

namespace marule {

// `text` with printable characters and well-formed UTF-8 (Japanese names included) as
// they are, and every other byte, control characters such as ESC, DEL, the C1 controls,
// the marks that reorder text (U+202E and its kin, U+FEFF) and bytes that are no UTF-8,
// written as \xNN.
std::string Printable(std::string_view text);

}  // namespace marule
