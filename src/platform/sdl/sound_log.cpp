/*
 * Routes FluidSynth's and SDL's log callbacks, along with the program's own sound complaints, to
 * standard error under fixed limits. Both callbacks end in FromLibrary, which either keeps a
 * message for a living Quiet, drops it or prints it escaped. One mutex guards the counters, the
 * keys already said and the Quiet pointer, so messages may come from different threads.
 */
#include "platform/sdl/sound_log.h"

#include <fluidsynth.h>

#include <array>
#include <cstdio>

namespace marule {

namespace {

// FluidSynth's levels that reach the terminal; its debugging messages never do.
constexpr std::array kFluidLevels = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO};

// Printable ASCII as it is, everything else as \xNN.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Through unsigned char, a byte from 0x80 up stays two hex digits instead of sign-extending;
    // 0x1B becomes \x1B, four characters and the terminator.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

std::string Quoted(std::string_view text) {
  return "'" + Printable(text) + "'";
}

SoundLog::SoundLog() {
  for (int level : kFluidLevels) fluid_set_log_function(level, &SoundLog::FromFluidSynth, this);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  SDL_LogGetOutputFunction(&sdlBefore_, &sdlBeforeData_);
  SDL_LogSetOutputFunction(&SoundLog::FromSdl, this);
}

// Both libraries hold `this` as callback data, so they are unhooked before the members go.
SoundLog::~SoundLog() {
  // FluidSynth's own handler takes no data.
  for (int level : kFluidLevels) fluid_set_log_function(level, fluid_default_log_function, nullptr);
  fluid_set_log_function(FLUID_DBG, fluid_default_log_function, nullptr);
  SDL_LogSetOutputFunction(sdlBefore_, sdlBeforeData_);
}

void SoundLog::Once(const std::string& key, const std::string& line) {
  const std::lock_guard lock(mutex_);
  // The key is remembered even when nothing is printed. Of the distinct keys, the first 32 print
  // their lines, the 33rd prints the closing notice, and later ones are silent.
  if (!said_.insert(key).second || ownLines_ > kOwnLines) return;
  if (++ownLines_ > kOwnLines) {
    std::fputs("marule: more trouble with the sound files; not shown\n", stderr);
    return;
  }
  std::fprintf(stderr, "marule: %s\n", line.c_str());
}

void SoundLog::HushFluidSynth() {
  const std::lock_guard lock(mutex_);
  fluidSynthHushed_ = true;
}

void SoundLog::FromFluidSynth(int level, const char* message, void* self) {
  static_cast<SoundLog*>(self)->FromLibrary(Library::kFluidSynth, message,
                                            level == FLUID_PANIC || level == FLUID_ERR);
}

void SoundLog::FromSdl(void* self, int, SDL_LogPriority, const char* message) {
  static_cast<SoundLog*>(self)->FromLibrary(Library::kSdl, message, false);
}

void SoundLog::FromLibrary(Library library, const char* message, bool error) {
  const std::lock_guard lock(mutex_);
  const bool fluidSynth = library == Library::kFluidSynth;
  if (fluidSynth && quiet_) {
    // Escaped here because Once prints its line as given. Messages caught by a Quiet return before
    // the count, so they use up none of the libraries' 20 lines.
    if (error && quiet_->first_.empty() && message) quiet_->first_ = Printable(message);
    return;
  }
  // Hushing stops FluidSynth alone; SDL's messages still print and count.
  if ((fluidSynth && fluidSynthHushed_) || libraryLines_ > kLibraryLines) return;
  if (++libraryLines_ > kLibraryLines) {
    std::fputs("marule: more messages from the sound libraries; not shown\n", stderr);
    return;
  }
  std::fprintf(stderr, "marule: %s: %s\n", fluidSynth ? "FluidSynth" : "SDL",
               Printable(message ? message : "").c_str());
}

SoundLog::Quiet::Quiet(SoundLog& log) : log_(log) {
  const std::lock_guard lock(log_.mutex_);
  log_.quiet_ = this;
}

SoundLog::Quiet::~Quiet() {
  const std::lock_guard lock(log_.mutex_);
  // Clears the pointer rather than restoring an earlier one, so Quiets must not be nested.
  log_.quiet_ = nullptr;
}

std::string SoundLog::Quiet::FirstError(const char* otherwise) const {
  const std::lock_guard lock(log_.mutex_);
  return first_.empty() ? otherwise : first_;
}

}  // namespace marule
