// Shared by the game's tests: a headless game on the generated data, with a media
// device that records what it is told and in which frame.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/game_window.h"
#include "app/match_loop.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"

namespace marule::test {

// Sets an environment variable, or removes it for nullopt, for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline std::filesystem::path BuildDir() {
  return MARULE_BUILD_DIR;
}

// A headless game, not yet started: the platform (scripted keys, virtual clock, the
// picture shown), a media device that records every command with its frame, the text,
// and the window. Tests read the game as the trace does, through the window's const
// accessors (window.state(), window.loop(), ...), and set one up through the contexts the
// window hands its loops, before the run or between frames.
struct Headless {
  explicit Headless(HeadlessConfig config = {}, std::filesystem::path data = BuildDir())
      : platform(std::move(config), media), window(platform, std::move(data), text) {
    platform.onFrameBegin = [this](uint32_t frame) { media.SetFrame(frame); };
  }
  // What the match loop is handed: its state, settings, surfaces, display, sound.
  MatchContext match() { return window.MatchScreen(); }
  // What the title loop is handed.
  TitleContext title() { return window.TitleScreen(); }

  RecordingMediaDevice media;
  HeadlessPlatform platform;
  FontText text;
  GameWindow window;
};

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marule-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

// A path quoted for the shell that test::RunProgram starts.
inline std::string Quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

// A whole text file; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// How often `part` occurs in `text`, overlaps counted.
inline size_t Occurrences(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Runs a program, returns its exit code; its standard error goes to *err.
int RunProgram(const std::string& command, std::string* err);

// The picture the headless game shows once frame `frame` is over, after `keys`: what the
// real window shows at the same point of the same walk, pixel for pixel.
Surface HeadlessPicture(std::vector<KeyEvent> keys, uint32_t frame);

}  // namespace marule::test
