// What the real game costs on each of its screens, next to the floor: a program that does
// nothing but show a full new 480 x 360 picture at the same rate through the same
// presenting path (bench/floor/present_floor.cpp). Everything runs under one private Xvfb
// with SDL's dummy audio driver; the game is the real `marule`, driven from its title to
// each screen by XTEST key presses as a player would type them.
//
// For every screen (title, an easy match with the user idle, the rules demonstration) at
// 30 and 60 frames a second, where the tune plays with it from its recording (the
// default), synthesised live (the game's own sound font named in SDL_SOUNDFONTS) and
// without it (music off in the settings), side by side from the same rounds: the processor
// share of one core over a window after a warm-up (utime + stime of the whole process from
// /proc/PID/stat, in ticks of 10 ms: 0.05 % of a core in a 20 s window), the same of the
// main thread alone, the ratio to the floor of the same rate (each round's game against
// that round's floor), and wake-ups a second (voluntary context switches from
// /proc/PID/task/*/status, summed over the threads, and the main thread's alone). Each
// figure is the median of several rounds, each round measuring everything once, so slow
// drift of the machine touches all rows alike; then the demonstration's ratios with the
// tune, live against recorded. Then the peak resident memory (VmHWM) of the game playing
// the tune with each General MIDI sound font installed, named in SDL_SOUNDFONTS, and with
// none named (the recording).
//
// MARULE_SCREEN_ROUNDS (default 3) and MARULE_SCREEN_WINDOW_S (default 20) shorten a run
// while working on it.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound_font.h"
#include "x11_support.h"

namespace {

using namespace marule;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path kBuild = MARULE_BUILD_DIR;

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// --- What /proc says about a process ------------------------------------------------

// utime + stime of a /proc/.../stat line, in seconds.
double StatCpuSeconds(const fs::path& stat) {
  std::ifstream in(stat);
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  // Fields after the name start at 3 (state); utime and stime are 14 and 15.
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long StatusValue(const fs::path& status, const std::string& key) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

struct Sample {
  Clock::time_point at;
  double cpu = 0;      // the whole process
  double mainCpu = 0;  // its main thread
  long wakeups = 0;    // voluntary context switches, all threads now alive
  long mainWakeups = 0;
};

Sample Take(pid_t pid) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  Sample s;
  s.at = Clock::now();
  s.cpu = StatCpuSeconds(proc / "stat");
  s.mainCpu = StatCpuSeconds(proc / "task" / std::to_string(pid) / "stat");
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
    const long n = StatusValue(task.path() / "status", "voluntary_ctxt_switches");
    s.wakeups += n;
    if (task.path().filename() == std::to_string(pid)) s.mainWakeups = n;
  }
  return s;
}

struct Figures {
  double cpuPct = 0, mainPct = 0, wakeups = 0, mainWakeups = 0;
};

// The process's figures over `seconds`, after `warmupSeconds` of letting it settle.
Figures Measure(pid_t pid, int warmupSeconds, int seconds) {
  test::SleepMs(warmupSeconds * 1000);
  const Sample a = Take(pid);
  test::SleepMs(seconds * 1000);
  const Sample b = Take(pid);
  const double wall = std::chrono::duration<double>(b.at - a.at).count();
  return {100 * (b.cpu - a.cpu) / wall, 100 * (b.mainCpu - a.mainCpu) / wall,
          static_cast<double>(b.wakeups - a.wakeups) / wall,
          static_cast<double>(b.mainWakeups - a.mainWakeups) / wall};
}

double PeakRssMiB(pid_t pid) {
  return static_cast<double>(StatusValue("/proc/" + std::to_string(pid) + "/status", "VmHWM")) /
         1024.0;
}

// --- Driving the game ---------------------------------------------------------------

constexpr Rgb kBar = RGB(180, 180, 180);

bool ShowsMainMenu(const Surface& s) {
  return s.At(200, 220) == kBar;  // the bar under "ゲーム開始"
}
bool ShowsBoard(const Surface& s) {
  return s.At(117, 250) == RGB(100, 100, 100);  // the bottom row's grid box
}
// The settings screen with its cursor on `row` (0 music, 1 effects, 2 frame rate,
// 3 "完了"): the bar reaches further right there than on any other screen.
std::function<bool(const Surface&)> ShowsSettingsAt(int row) {
  return [row](const Surface& s) {
    for (int r = 0; r < 4; ++r)
      if ((s.At(420, 216 + 30 * r) == kBar) != (r == row)) return false;
    return !ShowsMainMenu(s);
  };
}

class Game {
 public:
  Game(Display* d, const std::string& display, const std::vector<std::string>& env) : d_(d) {
    std::vector<std::string> all = {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy"};
    all.insert(all.end(), env.begin(), env.end());
    child_.emplace(std::vector<std::string>{(kBuild / "marule").string()}, all);
    if (auto w = test::WaitForWindow(d_, "marule", 10000)) window_ = w->id;
  }
  ~Game() {
    if (window_) test::RequestClose(d_, window_);
    if (child_ && !child_->Wait(10000)) std::fprintf(stderr, "the game did not end\n");
  }
  bool ok() const { return window_ != 0; }
  pid_t pid() const { return child_->pid(); }

  bool WaitFor(const std::function<bool(const Surface&)>& what, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
      if (what(test::Capture(d_, window_, 480, 360))) return true;
      test::SleepMs(50);
    }
    return false;
  }
  // One key, then a pause so the game sees it go up before the next.
  void Type(const char* key) {
    test::TypeKey(d_, key);
    test::SleepMs(150);
  }

  // From the main menu: the settings, flip what is asked, back to the main menu.
  bool Configure(bool sixty, bool music) {
    if (sixty == false && music) return true;
    Type("Down");
    Type("Down");
    Type("z");
    if (!WaitFor(ShowsSettingsAt(3), 3000)) return false;
    Type("Up");
    if (!WaitFor(ShowsSettingsAt(2), 3000)) return false;
    if (sixty) Type("z");
    Type("Up");
    Type("Up");
    if (!WaitFor(ShowsSettingsAt(0), 3000)) return false;
    if (!music) Type("z");
    Type("Up");
    if (!WaitFor(ShowsSettingsAt(3), 3000)) return false;
    Type("z");
    return WaitFor(ShowsMainMenu, 3000);
  }
  // From the main menu into an easy game, or into the rules demonstration.
  bool StartEasyMatch() {
    Type("z");
    test::SleepMs(300);
    Type("z");
    return WaitFor(ShowsBoard, 10000);
  }
  bool StartDemonstration() {
    Type("Down");
    Type("z");
    return WaitFor(ShowsBoard, 10000);
  }
  bool BackToTitle() {
    Type("Escape");
    return WaitFor(ShowsMainMenu, 8000);
  }

 private:
  Display* d_;
  std::optional<test::Child> child_;
  unsigned long window_ = 0;
};

// --- The plan -------------------------------------------------------------------------

enum class Screen { Title, Match, Demonstration };
const char* Name(Screen s) {
  return s == Screen::Title ? "title" : s == Screen::Match ? "easy match" : "rules demonstration";
}

// How the tune is heard, if at all.
enum class Tune { Recording, Live, Off };
const char* Name(Tune t) {
  return t == Tune::Recording ? "recording" : t == Tune::Live ? "live synthesis" : "off";
}

struct Row {
  Screen screen;
  int fps;
  Tune tune;
  friend bool operator<(const Row& a, const Row& b) {
    return std::tie(a.screen, a.fps, a.tune) < std::tie(b.screen, b.fps, b.tune);
  }
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Collected {
  std::vector<Figures> runs;
  std::vector<double> ratios;
};

std::vector<fs::path> InstalledSoundFonts() {
  std::set<fs::path> seen;
  std::vector<fs::path> fonts;
  for (const char* dir : {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3"}) {
    std::error_code ec;
    std::vector<fs::path> here;
    for (const auto& e : fs::directory_iterator(dir, ec)) here.push_back(e.path());
    std::sort(here.begin(), here.end());
    for (const auto& p : here) {
      const fs::path real = fs::canonical(p, ec);
      if (ec || !fs::is_regular_file(real) || !seen.insert(real).second) continue;
      fonts.push_back(real);
    }
  }
  return fonts;
}

// `--hold SCREEN FPS TUNE SECONDS` (title|match|demonstration, 30|60, on|live|off): brings
// one game to that screen, prints its process id and keeps it there, for a profiler to
// attach (perf record -g -p PID).
int Hold(test::XServer& x, char** argv) {
  const std::string screen = argv[0];
  const int fps = std::atoi(argv[1]);
  const std::string tune = argv[2];
  const bool music = tune != "off";
  std::vector<std::string> env;
  if (tune == "live") env.push_back("SDL_SOUNDFONTS=" + GeneralMidiSoundFont().string());
  Game game(x.display(), x.name(), env);
  bool ok = game.ok() && game.WaitFor(ShowsMainMenu, 10000) && game.Configure(fps == 60, music);
  if (ok && screen == "match") ok = game.StartEasyMatch();
  if (ok && screen == "demonstration") ok = game.StartDemonstration();
  if (!ok) {
    std::fprintf(stderr, "could not bring the game to the %s\n", screen.c_str());
    return 1;
  }
  std::printf("%d\n", game.pid());
  std::fflush(stdout);
  test::SleepMs(std::atoi(argv[3]) * 1000);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Only what this program sets reaches the game and the floor.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                        "SDL_SOUNDFONTS", "SDL_RENDER_DRIVER"})
    unsetenv(v);
  const int rounds = EnvInt("MARULE_SCREEN_ROUNDS", 3);
  const int window = EnvInt("MARULE_SCREEN_WINDOW_S", 20);
  constexpr int kWarmup = 3;
  // Live synthesis with the very font the recording was made with.
  const fs::path font = GeneralMidiSoundFont();
  std::vector<Tune> tunes = {Tune::Recording, Tune::Off};
  if (!font.empty()) tunes.insert(tunes.begin() + 1, Tune::Live);

  test::XServer x;
  if (!x.ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  if (argc == 6 && std::string(argv[1]) == "--hold") return Hold(x, argv + 2);
  std::printf("screen costs: %d rounds, %d s windows after %d s of warm-up, one private Xvfb\n",
              rounds, window, kWarmup);
  if (font.empty())
    std::printf("no General MIDI sound font: no live synthesis to compare\n");
  else
    std::printf("live synthesis: SDL_SOUNDFONTS=%s\n", font.c_str());
  std::fflush(stdout);

  std::map<int, std::vector<Figures>> floors;
  std::map<Row, Collected> rows;
  std::vector<double> sessionPeak;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    std::map<int, double> floorNow;
    for (int fps : {30, 60}) {
      test::Child floor({(kBuild / "bench" / "present_floor").string(), std::to_string(fps)},
                        {"DISPLAY=" + x.name()});
      const auto w = test::WaitForWindow(x.display(), "marule floor", 10000);
      if (!w) {
        std::fprintf(stderr, "the floor's window did not appear\n");
        return 1;
      }
      const Figures f = Measure(floor.pid(), kWarmup, window);
      floorNow[fps] = f.cpuPct;
      floors[fps].push_back(f);
      test::RequestClose(x.display(), w->id);
      floor.Wait(10000);
    }
    // One game per setting: its title (once: the title never plays the tune), then a
    // match, then the demonstration.
    for (int fps : {30, 60}) {
      for (Tune tune : tunes) {
        std::vector<std::string> env;
        if (tune == Tune::Live) env.push_back("SDL_SOUNDFONTS=" + font.string());
        Game game(x.display(), x.name(), env);
        const bool ready = game.ok() && game.WaitFor(ShowsMainMenu, 10000) &&
                           game.Configure(fps == 60, tune != Tune::Off);
        if (!ready) {
          std::fprintf(stderr, "could not set the game up for %d FPS, tune %s\n", fps, Name(tune));
          failed = true;
          break;
        }
        auto record = [&](Screen screen) {
          const Row row{screen, fps, tune};
          const Figures f = Measure(game.pid(), kWarmup, window);
          rows[row].runs.push_back(f);
          rows[row].ratios.push_back(f.cpuPct / floorNow[fps]);
        };
        if (tune == Tune::Recording) record(Screen::Title);
        if (!game.StartEasyMatch()) {
          std::fprintf(stderr, "no match\n");
          failed = true;
          break;
        }
        record(Screen::Match);
        if (!game.BackToTitle() || !game.StartDemonstration()) {
          std::fprintf(stderr, "no demonstration\n");
          failed = true;
          break;
        }
        record(Screen::Demonstration);
        sessionPeak.push_back(PeakRssMiB(game.pid()));
      }
      if (failed) break;
    }
    std::fprintf(stderr, "round %d of %d done\n", round + 1, rounds);
  }
  if (failed) return 1;

  std::printf(
      "\n| screen | drawn/s | tune | marule %% of a core (rounds' range) | main thread %% | "
      "floor %% | ratio to floor | wake-ups/s (main thread) | floor wake-ups/s |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  auto median = [](const std::vector<Figures>& runs, double Figures::*field) {
    std::vector<double> v;
    for (const Figures& f : runs) v.push_back(f.*field);
    return Median(v);
  };
  for (const auto& [row, c] : rows) {
    const char* tune = row.screen == Screen::Title ? "none plays" : Name(row.tune);
    const auto [low, high] =
        std::minmax_element(c.runs.begin(), c.runs.end(),
                            [](const Figures& a, const Figures& b) { return a.cpuPct < b.cpuPct; });
    std::printf("| %s | %d | %s | %.2f (%.2f-%.2f) | %.2f | %.2f | %.2fx | %.0f (%.0f) | %.0f |\n",
                Name(row.screen), row.fps, tune, median(c.runs, &Figures::cpuPct), low->cpuPct,
                high->cpuPct, median(c.runs, &Figures::mainPct),
                median(floors[row.fps], &Figures::cpuPct), Median(c.ratios),
                median(c.runs, &Figures::wakeups), median(c.runs, &Figures::mainWakeups),
                median(floors[row.fps], &Figures::wakeups));
  }
  // The demonstration with the tune, live and recorded, from the same rounds.
  std::printf(
      "\n| rules demonstration with the tune | drawn/s | ratio to floor |\n|---|---|---|\n");
  for (int fps : {30, 60}) {
    for (Tune tune : tunes) {
      if (tune == Tune::Off) continue;
      std::printf("| %s | %d | %.2fx |\n", Name(tune), fps,
                  Median(rows[Row{Screen::Demonstration, fps, tune}].ratios));
    }
  }

  std::printf(
      "\npeak resident memory of those games (start-up, title, a match, the demonstration):"
      " %.1f to %.1f MiB\n",
      *std::min_element(sessionPeak.begin(), sessionPeak.end()),
      *std::max_element(sessionPeak.begin(), sessionPeak.end()));

  // Peak memory by sound font: the demonstration with its tune for a while.
  std::printf("\n| General MIDI font | peak resident memory, MiB |\n|---|---|\n");
  std::vector<std::optional<fs::path>> fonts = {std::nullopt};
  for (const auto& f : InstalledSoundFonts()) fonts.push_back(f);
  for (const auto& named : fonts) {
    std::vector<std::string> env;
    if (named) env.push_back("SDL_SOUNDFONTS=" + named->string());
    Game game(x.display(), x.name(), env);
    if (!game.ok() || !game.WaitFor(ShowsMainMenu, 10000) || !game.StartDemonstration()) {
      std::fprintf(stderr, "no demonstration\n");
      return 1;
    }
    test::SleepMs(window * 1000);
    std::printf(
        "| %s | %.1f |\n",
        named ? ("SDL_SOUNDFONTS=" + named->string()).c_str() : "none named (the recording)",
        PeakRssMiB(game.pid()));
  }
  return 0;
}
