// gen_chara: draws the sprite sheet and writes it as a BMP.
//   gen_chara <chara.bmp> [--preview <preview.png>]
#include <cstdio>
#include <string>
#include <string_view>

#include "output.h"
#include "sheet.h"

int main(int argc, char** argv) {
  const bool preview = argc == 4 && std::string_view(argv[2]) == "--preview";
  if ((argc != 2 && !preview) || !*argv[1] || (preview && !*argv[3])) {
    std::fprintf(stderr, "usage: gen_chara <chara.bmp> [--preview <preview.png>]\n");
    return 2;
  }
  const marule::Surface sheet = marule::chara::DrawSheet();
  std::string error;
  if (!marule::chara::SaveBmp(sheet, argv[1], error) ||
      (preview && !marule::chara::SavePreview(sheet, argv[3], error))) {
    std::fprintf(stderr, "gen_chara: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
