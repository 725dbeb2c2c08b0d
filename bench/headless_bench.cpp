// The game on the headless platform as fast as the machine goes: the rules demonstration
// against real time, a thousand whole games of the scripted user against the computer,
// with the stack depth and the resident memory over the run, and a key file of a million
// lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "support/key_script.h"
#include "support/process_memory.h"
#include "support/scripted_player.h"

namespace {

using namespace marule;

// "ルール説明" from the title, its 8000 frames, then the close.
void BM_Demonstration(benchmark::State& bench) {
  for (auto _ : bench) {
    HeadlessConfig config;
    // The press in frame 2 moves the cursor one entry down the title menu and the press in frame 4
    // chooses it.
    config.events = {{2, Key::Down, KeyEventKind::Press}, {4, Key::Z, KeyEventKind::Press}};
    // Only a backstop: the callback below schedules the real close when the demonstration's clock
    // reaches its end.
    config.closeAfterFrames = 1000000;
    RecordingMediaDevice media;
    HeadlessPlatform platform(config, media);
    FontText text;
    GameWindow window(platform, MARULE_BUILD_DIR, text);
    uint32_t firstMs = 0, lastMs = 0, frames = 0;
    std::chrono::steady_clock::time_point start, end;
    // Runs inside window.Run(), so everything it captures by reference has to outlive that call.
    // Title frames return early and count in neither the frames nor the times.
    platform.onFrameEnd = [&](uint32_t frame) {
      if (window.loop() != LoopKind::Match || window.state().Mode != MatchMode::Demonstration)
        return;
      // Both clocks start at the end of the first demonstration frame, so n frames are measured
      // over n - 1 intervals and start-up and title stay out.
      if (frames++ == 0) {
        start = std::chrono::steady_clock::now();
        firstMs = window.cadence().LastFrameTime;
      }
      end = std::chrono::steady_clock::now();
      lastMs = window.cadence().LastFrameTime;
      if (window.state().MatchClock == kDemonstrationFrames)
        platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
    };
    window.Run();
    const double wall = std::chrono::duration<double, std::milli>(end - start).count();
    bench.counters["frames"] = frames;
    bench.counters["game_s"] = (lastMs - firstMs) / 1000.0;
    // Game time over wall time, both in milliseconds: 240000 ms of game played in 500 ms gives
    // 480.
    bench.counters["x_real_time"] = (lastMs - firstMs) / wall;
  }
}
// The counters are assigned, not summed, so they describe a single iteration.
BENCHMARK(BM_Demonstration)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Plays all the games in one window and one Run(), so that stack or memory kept from one match to
// the next adds up and shows in the counters.
void BM_ThousandGames(benchmark::State& bench) {
  const int games = static_cast<int>(bench.range(0));
  for (auto _ : bench) {
    HeadlessConfig config;
    config.closeAfterFrames = 0;
    RecordingMediaDevice media;
    HeadlessPlatform platform(config, media);
    FontText text;
    GameWindow window(platform, MARULE_BUILD_DIR, text);
    ScriptedPlayer player(window);
    int played = 0, results[4] = {};
    // Starting from the opposite extremes lets the first sample set both bounds.
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    long residentAtFirst = 0, residentAtTenth = 0;
    LoopKind last = LoopKind::Title;
    platform.onFrameEnd = [&](uint32_t frame) {
      // Matches are counted on the change from Match to MatchClosing, so a closing that lasts many
      // frames counts once. The result is read here, while the state still holds the finished
      // match.
      if (window.loop() == LoopKind::MatchClosing && last == LoopKind::Match) {
        ++results[static_cast<size_t>(window.state().MatchResult)];
        ++played;
        if (played == 1) residentAtFirst = ResidentKb();
        // With 1000 games this samples after game 100, so the last-90% figure covers the 900 games
        // that follow, when early allocations have settled.
        if (played == games / 10) residentAtTenth = ResidentKb();
        if (played == games) platform.Schedule({frame + 1, Key::Esc, KeyEventKind::Close});
        // The recorder would hold every command of the whole run.
        media.Clear();
      }
      if (window.loop() == LoopKind::Match) {
        // The address of a local stands for the stack depth at this point. If each match left 64
        // bytes of frames behind, 1000 games would spread the addresses by 999 * 64 = 63936 bytes;
        // a constant depth gives 0.
        int marker = 0;
        lowest = std::min(lowest, reinterpret_cast<uintptr_t>(&marker));
        highest = std::max(highest, reinterpret_cast<uintptr_t>(&marker));
      }
      // Updated after the comparison above, which needs the previous frame's loop.
      last = window.loop();
      player.OnFrameEnd(platform, frame);
    };
    const auto start = std::chrono::steady_clock::now();
    window.Run();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken while the window, platform and recorder are still alive, so it compares with the
    // samples made during the run.
    const long residentAtEnd = ResidentKb();
    bench.counters["games"] = played;
    bench.counters["user_won"] = results[1];
    bench.counters["computer_won"] = results[2];
    bench.counters["frames"] = platform.frame();
    bench.counters["frames/s"] = platform.frame() / wall;
    bench.counters["stack_spread_B"] = static_cast<double>(highest - lowest);
    bench.counters["rss_first_game_KiB"] = static_cast<double>(residentAtFirst);
    bench.counters["rss_growth_after_first_KiB"] =
        static_cast<double>(residentAtEnd - residentAtFirst);
    bench.counters["rss_growth_last_90pct_KiB"] =
        static_cast<double>(residentAtEnd - residentAtTenth);
  }
}
BENCHMARK(BM_ThousandGames)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A key file of a million lines, as the runner reads it, then 20 000 frames of the title
// with all of them pending: each frame takes its own events, whatever the script holds.
void BM_MillionLineKeyFile(benchmark::State& bench) {
  // The process id keeps runs going on at the same time from writing the same file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("marule-keys-" + std::to_string(::getpid()));
  {
    // The inner scope closes the stream, so the whole file is written out before it is read.
    std::ofstream out(file);
    // The sum is formed before the output, giving frames 1000000 to 1999999. All lie beyond the
    // 20000 frames played, so no event ever comes due.
    for (int i = 0; i < 1000000; ++i) out << 1000000 + i << " Left up\n";
  }
  for (auto _ : bench) {
    HeadlessConfig config;
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    if (!ReadKeyFile(file.string(), &config.events, &why)) bench.SkipWithError(why.c_str());
    const auto read = std::chrono::steady_clock::now();
    config.closeAfterFrames = 20000;
    RecordingMediaDevice media;
    media.Stream([](const RecordingMediaDevice::Entry&) {});
    HeadlessPlatform platform(config, media);
    FontText text;
    GameWindow window(platform, MARULE_BUILD_DIR, text);
    window.Run();
    const auto end = std::chrono::steady_clock::now();
    bench.counters["events"] = static_cast<double>(config.events.size());
    bench.counters["read_ms"] = std::chrono::duration<double, std::milli>(read - start).count();
    // Counted from the end of reading, so building the platform with its million events and the
    // window is part of the time.
    bench.counters["frames/s"] =
        platform.frame() / std::chrono::duration<double>(end - read).count();
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_MillionLineKeyFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
