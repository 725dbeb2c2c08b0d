// gen_chara: draws the sprite sheet and writes it as a BMP, and the application icon.
//   gen_chara <chara.bmp> [--preview <preview.png>] [--icon <size>:<icon.png>]...
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "icon.h"
#include "output.h"
#include "sheet.h"

namespace {

struct IconRequest {
  int size = 0;
  std::string path;
};

// "SIZE:FILE", SIZE from 1 to 1024.
bool ParseIcon(std::string_view arg, IconRequest& out) {
  // The first colon splits the argument, so the file name may hold more of them.
  const size_t colon = arg.find(':');
  if (colon == std::string_view::npos || colon + 1 == arg.size()) return false;
  const char* end = arg.data() + colon;
  const auto [ptr, ec] = std::from_chars(arg.data(), end, out.size);
  // from_chars must stop exactly at the colon: "48x:a.png" fails, as do an empty size and a number
  // too large for int.
  if (ec != std::errc() || ptr != end || out.size < 1 || out.size > 1024) return false;
  out.path = arg.substr(colon + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sheetPath, previewPath;
  std::vector<IconRequest> icons;
  bool ok = argc >= 2 && *argv[1];
  if (ok) sheetPath = argv[1];
  for (int i = 2; ok && i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Both options take a value, so a missing or empty one is refused before the option is looked
    // at.
    if (i + 1 >= argc || !*argv[i + 1]) {
      ok = false;
    } else if (arg == "--preview") {
      previewPath = argv[++i];
    } else if (arg == "--icon") {
      // A rejected request leaves its entry in the list, but ok then ends the loop and the program
      // exits before drawing.
      ok = ParseIcon(argv[++i], icons.emplace_back());
    } else {
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr,
                 "usage: gen_chara <chara.bmp> [--preview <preview.png>] "
                 "[--icon <size>:<icon.png>]...\n");
    return 2;
  }
  const marule::Surface sheet = marule::chara::DrawSheet();
  std::string error;
  bool written = marule::chara::SaveBmp(sheet, sheetPath, error) &&
                 (previewPath.empty() || marule::chara::SavePreview(sheet, previewPath, error));
  // After a failure the && skips both drawing and saving, so error still holds the first message.
  for (const IconRequest& icon : icons)
    written = written &&
              marule::chara::SaveIcon(marule::chara::DrawIcon(sheet, icon.size), icon.path, error);
  if (!written) {
    std::fprintf(stderr, "gen_chara: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
