// The real game in a real X window (a private Xvfb when there is no display): start-up
// time to the first presented picture, then one whole easy game of the scripted user
// against the computer at 60 frames a second, with the error of every frame period, the
// processor share it cost and the peak resident memory of the process.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/sdl/sdl_media.h"
#include "platform/sdl/sdl_platform.h"
#include "support/forwarding_platform.h"
#include "support/process_memory.h"
#include "support/scripted_player.h"
#include "xvfb.h"

namespace {

using namespace marule;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The real platform with a recorder in front: when each frame wait ends, when the first
// picture is presented, and the scripted user's keys alongside the keyboard's.
class ProbePlatform final : public ForwardingPlatform {
 public:
  struct Wait {
    Clock::time_point end;
    double cpuAtEnd;  // the process's processor seconds by then
    int period;
    bool inMatch;
  };

  explicit ProbePlatform(SdlPlatform& inner) : ForwardingPlatform(inner) {}
  void Attach(GameWindow& window) {
    window_ = &window;
    player_.emplace(window);
  }

  void BeginFrameWait() override {
    // The wait before this one ended with its last pump.
    if (!waits.empty()) {
      waits.back().end = lastPump_;
      waits.back().cpuAtEnd = lastPumpCpu_;
    }
    // "60 FPS" as the settings would choose it (start-up picks 30): every frame drawn.
    if (++frame_ == 1) window_->MatchScreen().Settings.HalfFrameRate = FrameRate::Fps60;
    pressed_ = player_->KeyAfter(frame_ - 1);
    if (window_->loop() == LoopKind::Match) sawMatch = true;
    if (sawMatch && window_->loop() == LoopKind::Title && !closing_) {
      closing_ = true;  // back on the title after the game: the player closes the window
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    waits.push_back({{}, 0, window_->FramePeriod(), window_->loop() == LoopKind::Match});
    inner_.BeginFrameWait();
  }
  void PumpMessages() override {
    inner_.PumpMessages();
    lastPump_ = Clock::now();
    lastPumpCpu_ = CpuSeconds();
  }
  void Present(const Surface& picture) override {
    inner_.Present(picture);
    if (!firstPresent) firstPresent = Clock::now();
    if (!firstFramePresent && frame_ > 0) firstFramePresent = Clock::now();
  }
  bool KeyDown(Key key) override { return pressed_ == key || inner_.KeyDown(key); }

  std::vector<Wait> waits;
  std::optional<Clock::time_point> firstPresent, firstFramePresent;
  bool sawMatch = false;

 private:
  GameWindow* window_ = nullptr;
  std::optional<ScriptedPlayer> player_;
  std::optional<Key> pressed_;
  Clock::time_point lastPump_;
  double lastPumpCpu_ = 0;
  uint32_t frame_ = 0;
  bool closing_ = false;
};

void BM_RealWindowGame(benchmark::State& bench) {
  test::PrivateDisplay display;
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // the mixer runs, wherever its output goes
  for (auto _ : bench) {
    const auto start = Clock::now();
    int code;
    {
      SdlMediaDevice media(MARULE_BUILD_DIR);
      SdlPlatform sdl(media);
      ProbePlatform platform(sdl);
      FontText text;
      GameWindow window(platform, MARULE_BUILD_DIR, text);
      platform.Attach(window);
      code = window.Run();
      if (code != 0 || !platform.sawMatch) {
        bench.SkipWithError("the game did not run (no display?)");
        break;
      }
      // Match waits only; the first is measured from the pause before it.
      std::vector<double> errors;
      const ProbePlatform::Wait* first = nullptr;
      const ProbePlatform::Wait* last = nullptr;
      for (size_t i = 1; i < platform.waits.size(); ++i) {
        const auto& w = platform.waits[i];
        if (!w.inMatch || !platform.waits[i - 1].inMatch) continue;
        if (!first) first = &platform.waits[i - 1];
        last = &w;
        errors.push_back(std::abs(Ms(w.end - platform.waits[i - 1].end) - w.period));
      }
      std::sort(errors.begin(), errors.end());
      const double matchSeconds = Ms(last->end - first->end) / 1000.0;
      bench.counters["startup_ms"] = Ms(*platform.firstPresent - start);
      bench.counters["first_title_frame_ms"] = Ms(*platform.firstFramePresent - start);
      bench.counters["match_frames"] = static_cast<double>(errors.size());
      bench.counters["median_err_ms"] = errors[errors.size() / 2];
      bench.counters["p99_err_ms"] = errors[errors.size() * 99 / 100];
      // Drawing, presenting, the mixer and the waits of the match, on one core.
      bench.counters["cpu_share_pct"] = 100.0 * (last->cpuAtEnd - first->cpuAtEnd) / matchSeconds;
      bench.counters["match_s"] = matchSeconds;
      bench.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKb()) / 1024.0;
    }
  }
  SDL_Quit();
}
BENCHMARK(BM_RealWindowGame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
