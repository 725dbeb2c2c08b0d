// What the sound side says on standard error. The game plays on whatever becomes of its
// sound files, so a file it cannot use is worth one line, once per start, naming the file
// and why. FluidSynth's and SDL's own messages come through here too: a hostile file can
// make them endless, so only the first few are printed.
#pragma once

#include <SDL_log.h>

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace marule {

// `text` between single quotes, with control and other unprintable bytes as \xNN: what a
// file name or a library's message holds cannot steer the terminal.
std::string Quoted(std::string_view text);

class SoundLog {
 public:
  // Our lines, and the libraries' lines, that one start prints at most.
  static constexpr int kOwnLines = 32;
  static constexpr int kLibraryLines = 20;

  // From here on FluidSynth's and SDL's messages come through this log, and go back to
  // their own handlers when it goes. Both libraries have one log per process: one at a
  // time.
  SoundLog();
  ~SoundLog();
  SoundLog(const SoundLog&) = delete;
  SoundLog& operator=(const SoundLog&) = delete;

  // Prints "marule: <line>" unless a line was printed under `key` already. Any thread.
  void Once(const std::string& key, const std::string& line);
  // Prints no more of FluidSynth's messages: after a line of ours has said that a font
  // broke, they would only say it again for every sample it held.
  void HushFluidSynth();

  // While one lives, FluidSynth's messages are not printed: the first error among them
  // is kept as the reason a line of ours gives for what failed.
  class Quiet {
   public:
    explicit Quiet(SoundLog& log);
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    // FluidSynth's first error while this lived, or `otherwise` if it gave none.
    std::string FirstError(const char* otherwise) const;

   private:
    friend class SoundLog;
    SoundLog& log_;
    std::string first_;
  };

 private:
  static void FromFluidSynth(int level, const char* message, void* self);
  static void FromSdl(void* self, int category, SDL_LogPriority priority, const char* message);
  enum class Library { kFluidSynth, kSdl };
  void FromLibrary(Library library, const char* message, bool error);

  std::mutex mutex_;
  std::set<std::string> said_;
  int ownLines_ = 0;
  int libraryLines_ = 0;
  Quiet* quiet_ = nullptr;
  bool fluidSynthHushed_ = false;
  SDL_LogOutputFunction sdlBefore_ = nullptr;
  void* sdlBeforeData_ = nullptr;
};

}  // namespace marule
