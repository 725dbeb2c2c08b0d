// web_constants: writes the numbers the page's JavaScript shares with the game (the
// picture's size, the key numbers, the web backend's input and gamepad encoding, the data
// folder) into a script the page loads before its own, straight from the game's headers,
// so that no copy of them is kept by hand.
//
// usage: web_constants OUT_FILE
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "match/keys.h"
#include "platform/gamepad.h"
#include "platform/web/web_host.h"
#include "platform/web/web_platform.h"
#include "render/screen.h"

namespace {

// A JavaScript string literal.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::string Script() {
  using namespace marule;
  std::ostringstream js;
  js << "// Written at build time by tools/web_constants from the game's headers: change them\n"
        "// there. The page (page/*.js) and its glue (library.js) read these.\n"
        "'use strict';\n"
        "const maruleConstants = Object.freeze({\n"
        "  // The picture's size in px (render/screen.h).\n"
        "  width: "
     << kScreenWidth << ",\n  height: " << kScreenHeight
     << ",\n"
        "  // The game's numbers for its keys (match/keys.h).\n"
        "  keys: Object.freeze({";
  for (size_t k = 0; k < kKeyNames.size(); ++k) js << (k ? ", " : "") << kKeyNames[k] << ": " << k;
  js << "}),\n"
        "  // The input event for \"the keyboard let go of every key\" (platform/web/web_host.h).\n"
        "  letGo: "
     << kWebLetGo
     << ",\n"
        "  // Added to an input event from the on-screen controls (platform/web/web_host.h).\n"
        "  touchInput: "
     << kWebTouchInput
     << ",\n"
        "  // Values per gamepad slot (platform/web/web_host.h), the left stick's full lean\n"
        "  // (platform/gamepad.h).\n"
        "  padValues: "
     << kWebPadValues << ",\n  stickFullLean: " << kStickFullLean
     << ",\n"
        "  // Where the data files go before the program starts (platform/web/web_platform.h).\n"
        "  dataFolder: "
     << Quoted(kWebDataFolder) << ",\n});\n";
  return js.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_constants OUT_FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << Script();
  out.close();
  if (!out) {
    std::fprintf(stderr, "web_constants: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
