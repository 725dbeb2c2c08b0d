// A sound font held open from start-up on, for FluidSynth to read through.
//
// FluidSynth reads an instrument's samples only once the tune selects it, and opens the
// font again by its name to do so. Had the file been deleted, made unreadable or cut short
// in between, that open failed and FluidSynth went on to play samples it had never read,
// and the audio thread crashed. Loaded through one of these instead, FluidSynth reads the
// file we opened at start-up, so whatever later happens to the name does not matter, and
// reads the font's tables (everything but the samples, which every reopen reads again)
// from a copy in memory, so a font cut short fails only the reads of samples that are no
// longer there. FluidSynth leaves the instruments whose samples it could not read silent,
// and one line says that the font broke.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _fluid_sfloader_t fluid_sfloader_t;

namespace marule {

class SoundLog;

class HeldSoundFont {
 public:
  // The font's tables are copied, and no font whose tables are larger is held.
  static constexpr uint64_t kMaxTableBytes = 64u << 20;

  // Opens the file at `path`: null when it cannot be opened or is not a regular file, and
  // then `why` says so. A font that breaks later is reported to `log`, which must outlive
  // this.
  static std::unique_ptr<HeldSoundFont> Open(const std::string& path, SoundLog& log,
                                             std::string* why);
  // Copies the font's tables, before it is loaded (and only once it is sure to be: a font
  // named twice is opened twice but read once). False when they cannot be read, and then
  // `why` says so. Any other kind of file than a SoundFont 2 one (a DLS set, or no font at
  // all) is left to be loaded by its path: FluidSynth judges it.
  bool ReadTables(std::string* why);
  ~HeldSoundFont();
  HeldSoundFont(const HeldSoundFont&) = delete;
  HeldSoundFont& operator=(const HeldSoundFont&) = delete;

  // The name to hand fluid_synth_sfload once the tables are read: one that the callbacks
  // of ReadThrough read from this object for a SoundFont 2 file, the path for any other.
  const std::string& LoadName() const { return loadName_; }
  const std::string& Path() const { return path_; }
  // The same file, however it was named (links, "..", several names in SDL_SOUNDFONTS).
  bool SameFileAs(const HeldSoundFont& other) const;

  // Makes `loader` read held fonts through these objects, and any other name from its
  // path as FluidSynth itself would.
  static void ReadThrough(fluid_sfloader_t* loader);

 private:
  struct Piece {
    uint64_t begin = 0, end = 0;
    std::vector<uint8_t> bytes;  // empty for samples, read from the file when asked
    bool samples = false;
  };
  struct Handle;

  HeldSoundFont(std::string path, SoundLog& log) : path_(std::move(path)), log_(log) {}
  bool Read(uint64_t at, uint8_t* to, uint64_t count) const;
  void Broke(const std::string& reason) const;

  static void* OpenCallback(const char* name);
  static int ReadCallback(void* buffer, long long count, void* handle);
  static int SeekCallback(void* handle, long long offset, int origin);
  static long long TellCallback(void* handle);
  static int CloseCallback(void* handle);

  std::string path_, loadName_;
  SoundLog& log_;
  int fd_ = -1;
  uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<Piece> pieces_;  // in file order, covering [0, size_)
  mutable std::atomic<bool> broken_{false};
};

}  // namespace marule
