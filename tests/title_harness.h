// A title run on the headless platform: scripted keys, every media command with its frame,
// and what the title showed and held at the end of every frame.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "title/title.h"

namespace marule::title_test {

// A folder with a plain 400 x 160 sprite sheet, removed again afterwards.
class DataDir {
 public:
  DataDir() {
    char pattern[] = "/tmp/marule-title-XXXXXX";
    if (!mkdtemp(pattern)) ADD_FAILURE() << "cannot make a temporary folder";
    path_ = pattern;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 400, 160, 24, SDL_PIXELFORMAT_BGR24);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 40, 120, 200));
    if (SDL_SaveBMP(s, (path_ / "chara.bmp").c_str()) != 0) ADD_FAILURE() << SDL_GetError();
    SDL_FreeSurface(s);
  }
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// What the window held when a frame's iteration was over.
struct FrameRecord {
  LoopKind loop;
  int screen, cursor;
  uint8_t keyDelay;
  uint32_t presents;
};

inline KeyEvent Press(uint32_t frame, Key key) {
  return {frame, key, KeyEventKind::Press};
}
inline KeyEvent Down(uint32_t frame, Key key) {
  return {frame, key, KeyEventKind::Down};
}
inline KeyEvent Up(uint32_t frame, Key key) {
  return {frame, key, KeyEventKind::Up};
}
inline KeyEvent Close(uint32_t frame) {
  return {frame, Key::Esc, KeyEventKind::Close};
}

class TitleRun {
 public:
  // Frames are counted from the first frame wait of the title, which is frame 1.
  // stopAfter closes the window after that many frames, so a run always ends.
  explicit TitleRun(std::vector<KeyEvent> events, uint32_t stopAfter = 400)
      : platform(Config(std::move(events), stopAfter), media), window(platform, data.path(), text) {
    platform.onFrameBegin = [this](uint32_t frame) { media.SetFrame(frame); };
    platform.onFrameEnd = [this](uint32_t frame) {
      records[frame] = {window.loop(), window.title().Screen, window.title().Cursor,
                        window.title().Chosen.KeyDelay, platform.presents()};
      if (onFrame) onFrame(frame);
    };
  }

  // Start-up, then `setup` on what the title is handed, then one title run from `from`
  // (until a match would start or the end), which hands over `chosen`.
  void RunOnce(const std::function<void(TitleContext&)>& setup = {}) {
    window.OnLoad();
    startupCommands = media.Entries().size();
    TitleContext title = window.TitleScreen();
    if (setup) setup(title);
    chosen = RunTitle(title, from);
    platform.Finish();
  }

  const FrameRecord& At(uint32_t frame) const {
    static const FrameRecord none{};
    auto it = records.find(frame);
    EXPECT_NE(it, records.end()) << "no record of frame " << frame;
    return it == records.end() ? none : it->second;
  }
  // The first frame at whose end the title had left its menus.
  uint32_t LeftMenusAt() const {
    for (const auto& [frame, r] : records)
      if (r.loop != LoopKind::Title) return frame;
    return 0;
  }
  // The commands sent during `frame`.
  std::vector<std::string> SentIn(uint32_t frame) const {
    std::vector<std::string> out;
    for (const auto& s : media.Entries())
      if (s.frame == frame) out.push_back(s.command);
    return out;
  }

  DataDir data;
  RecordingMediaDevice media;
  HeadlessPlatform platform;
  FontText text;
  GameWindow window;
  std::map<uint32_t, FrameRecord> records;
  std::function<void(uint32_t)> onFrame;
  size_t startupCommands = 0;
  Handover from;    // what the title starts from, as a match before would hand it back
  Handover chosen;  // what the title handed over

 private:
  static HeadlessConfig Config(std::vector<KeyEvent> events, uint32_t stopAfter) {
    HeadlessConfig c;
    c.events = std::move(events);
    c.closeAfterFrames = stopAfter;
    return c;
  }
};

// True when some pixel of the region differs between the two pictures: ink on the ground.
inline bool InkIn(const Surface& shown, const Surface& ground, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (shown.At(x, y) != ground.At(x, y)) return true;
  return false;
}

}  // namespace marule::title_test
