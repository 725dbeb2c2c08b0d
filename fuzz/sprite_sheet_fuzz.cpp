// Bytes as chara.bmp, through the load path the game uses: the data folder's read (the
// file checks and the capped read), the header check, our BMP decoder and the copy into
// the sprite sheet. No window is needed. The file lives in build-fuzz/sheet-fuzz/<pid>/
// while the fuzzer runs: the read judges where a file really lies, so it must be a file
// in a folder (an in-memory file's /proc/self/fd link leads nowhere it would accept).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "draw/sprite_sheet.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "sprite_sheet_fuzz: %s\n", what.c_str());
  std::abort();
}

// A data folder of this process's own (the soak runs several at once).
struct Folder {
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code error;
    fs::remove_all(path, error);
  }
  fs::path path = fs::path(MARULE_BUILD_DIR) / "sheet-fuzz" / std::to_string(::getpid());
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folder folder;
  // A new file each time: ext4 writes a file emptied and written again out to the disk
  // at its close, which would make the disk, not the code, the measure of a run.
  std::error_code error;
  fs::remove(folder.path / "chara.bmp", error);
  std::ofstream out(folder.path / "chara.bmp", std::ios::binary);
  if (!out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)) ||
      !out.flush())
    Fault("cannot write the sheet's file");
  out.close();
  marule::Surface sheet;
  std::string why;
  const bool loaded = marule::LoadSpriteSheet(folder.path, "chara.bmp", sheet, &why);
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
