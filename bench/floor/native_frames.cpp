// What the browser's match frame is measured against (bench/web_bench.py): the same game,
// native, in its real window (a private Xvfb when there is no display, SDL's dummy audio),
// playing a key script of the headless runner's frame for frame, its keys read as the
// keyboard's. For each frame of a range it notes the main thread's work: from the end of
// one frame wait's sleep to the first sleep of the next (the logic, the drawing, presenting
// and the pumps between), as the page measures the same in wasm.
//
// Usage: native_frames KEYS FIRST COUNT. Prints one line of JSON, {"work_us": [...]}, the
// work of those of frames FIRST to FIRST + COUNT - 1 that slept, and ends the game after
// them.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"
#include "support/forwarding_platform.h"
#include "support/key_script.h"
#include "xvfb.h"

namespace {

using namespace marule;
using Clock = std::chrono::steady_clock;

class FrameRecorder final : public ForwardingPlatform {
 public:
  FrameRecorder(SdlPlatform& inner, std::vector<KeyEvent> keys, uint32_t first, uint32_t count)
      : ForwardingPlatform(inner),
        keys_(std::move(keys)),
        first_(first),
        last_(first + count - 1) {}

  void BeginFrameWait() override {
    ++frame_;
    slept_ = false;
    if (frame_ == last_ + 2) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    // The keys of this frame's lines, down before its logic reads them.
    for (const KeyEvent& e : keys_) {
      if (e.frame != frame_) continue;
      held_.set(static_cast<size_t>(e.key), e.kind != KeyEventKind::Up);
    }
    inner_.BeginFrameWait();
  }
  void WaitForMessagesUntil(uint32_t deadlineMs) override {
    // Frame N's work ends where wait N + 1 first sleeps, as the page counts it.
    if (!slept_ && frame_ >= first_ + 1 && frame_ <= last_ + 1)
      workUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - woke_).count());
    slept_ = true;
    inner_.WaitForMessagesUntil(deadlineMs);
    woke_ = Clock::now();
  }
  void Present(const Surface& picture) override {
    if (frame_ >= first_ && frame_ <= last_) ++presents;
    inner_.Present(picture);
  }
  bool KeyDown(Key key) override {
    return held_.test(static_cast<size_t>(key)) || inner_.KeyDown(key);
  }

  std::vector<double> workUs;
  uint32_t presents = 0;  // in the frames measured

 private:
  std::vector<KeyEvent> keys_;
  const uint32_t first_, last_;
  uint32_t frame_ = 0;  // frame waits begun, numbered as the runner numbers them
  bool slept_ = false;  // in this frame wait
  KeySet held_;
  Clock::time_point woke_;
};

}  // namespace

int main(int argc, char** argv) {
  SDL_SetMainReady();
  if (argc != 4 || std::atoi(argv[2]) <= 0 || std::atoi(argv[3]) <= 0) {
    std::fprintf(stderr, "usage: native_frames KEYS FIRST COUNT\n");
    return 2;
  }
  std::vector<KeyEvent> keys;
  std::string why;
  if (!ReadKeyFile(argv[1], &keys, &why)) {
    std::fprintf(stderr, "native_frames: %s\n", why.c_str());
    return 2;
  }
  test::PrivateDisplay display;
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // the mixer runs, wherever its output goes
  std::vector<double> work;
  uint32_t presents = 0;
  int code;
  {
    SdlMediaDevice media(MARULE_BUILD_DIR);
    SdlPlatform sdl(media);
    FrameRecorder platform(sdl, std::move(keys), static_cast<uint32_t>(std::atoi(argv[2])),
                           static_cast<uint32_t>(std::atoi(argv[3])));
    FontText text;
    GameWindow window(platform, MARULE_BUILD_DIR, text);
    code = window.Run();
    work = std::move(platform.workUs);
    presents = platform.presents;
  }
  SDL_Quit();
  // A frame that began late never sleeps, so its work is not told apart from the next
  // one's: on a busy machine a few frames give no figure, as in the page.
  const uint32_t count = static_cast<uint32_t>(std::atoi(argv[3]));
  if (code != 0 || work.empty()) {
    std::fprintf(stderr, "native_frames: no frame of the range was measured (exit %d)\n", code);
    return 1;
  }
  // At "60 FPS" every frame is drawn: the script has chosen it, as the page's does.
  if (presents != count) {
    std::fprintf(stderr, "native_frames: %u of the %u frames were drawn, not all\n", presents,
                 count);
    return 1;
  }
  std::printf("{\"work_us\": [");
  for (size_t i = 0; i < work.size(); ++i) std::printf("%s%.1f", i ? ", " : "", work[i]);
  std::printf("]}\n");
  return 0;
}
