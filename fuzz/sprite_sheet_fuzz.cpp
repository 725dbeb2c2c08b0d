// Bytes as chara.bmp, through the load path the game uses: the file checks, the header
// check, our BMP decoder and the copy into the sprite sheet. The bytes go through an
// in-memory file, so nothing touches the disk and no window is needed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw/sprite_sheet.h"

namespace {

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "sprite_sheet_fuzz: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("chara.bmp", 0);
  if (fd < 0) Fault("cannot create an in-memory file");
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size))
    Fault("cannot write the in-memory file");
  marule::Surface sheet;
  std::string why;
  const bool loaded = marule::LoadSpriteSheet("/proc/self/fd/" + std::to_string(fd), sheet, &why);
  close(fd);
  if (loaded && (sheet.width() != 400 || sheet.height() != 160))
    Fault("a loaded sheet is " + std::to_string(sheet.width()) + " x " +
          std::to_string(sheet.height()));
  if (!loaded && why.empty()) Fault("a refusal without a reason");
  if (loaded) {
    // The sheet holds colours only: the top byte, which the blits ignore, stays clear.
    for (int y = 0; y < sheet.height(); ++y)
      for (int x = 0; x < sheet.width(); ++x)
        if (sheet.Row(y)[x] >> 24) Fault("a pixel with alpha bits");
  }
  return 0;
}
