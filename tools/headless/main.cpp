// marule-headless: the very same game on the headless platform, as fast as the machine
// allows, with scripted keys, a virtual clock, a fixed seed, frame captures, a sound log
// and a state trace. It is what makes every timing rule of the game checkable. The same
// source builds with emscripten into a runner for node (see host.h), which must give the
// very same runs.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "files/printable.h"
#include "files/utf8_path.h"
#include "host.h"
#include "lang/language.h"
#include "output_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "png.h"
#include "support/key_script.h"
#include "support/scripted_player.h"
#include "trace.h"

namespace {

using namespace marule;

constexpr const char* kUsage =
    "usage: marule-headless [--frames N] [--keys FILE] [--seed S] [--clock MS]\n"
    "                       [--lag N:MS]... [--capture N:FILE.png]... [--sound-log FILE]\n"
    "                       [--trace FILE [--trace-full]] [--hashes N:FILE] [--extra-unlocked]\n"
    "                       [--autoplay LEVEL[:FRAME]] [--versus BLUE:RED] [--data DIR]\n"
    "                       [--lang ja|en] [--help]\n"
    "  the trace: a JSON line a frame with what a player can observe (the fields of the\n"
    "                   golden runs); --trace-full adds the rest of the state, for diagnosis\n"
    "  keys file lines: FRAME KEY down|up|press, KEY one of Left Up Right Down Z Space Esc,\n"
    "                   for two players BlueLeft BlueUp BlueRight BlueDown BlueAction\n"
    "                   (W A S D, left Shift) and RedLeft RedUp RedRight RedDown RedAction\n"
    "                   (the cursor keys, right Shift; RedAction on the level select joins);\n"
    "                   or FRAME Close\n"
    "  the texts' language: --lang, else the locale as the game reads it (LANGUAGE, LC_ALL,\n"
    "                   LC_MESSAGES, LANG; Japanese under C, POSIX or none)\n";

struct Options {
  HeadlessConfig config;
  // Every file asked for a frame's picture; one frame may go to several.
  std::map<uint32_t, std::vector<std::string>> captures;
  std::string soundLog, trace, data;
  TraceFields traceFields = TraceFields::Observable;  // --trace-full: Full
  // Every `hashEvery`th frame, a hash of the picture shown then goes to `hashes`.
  uint32_t hashEvery = 0;
  std::string hashes;
  // Starts as if the hard level had been beaten already, so scripts can reach the extra game.
  bool extraUnlocked = false;
  // A scripted user answers what the game shows: a game at each level in turn, from
  // `autoplayLevel` on (-1: no scripted user).
  int autoplayLevel = -1;
  uint32_t autoplayFrom = 0;  // the first frame it answers
  // Two scripted people play each other (--versus BLUE:RED): each side's press, in frames
  // after "SET!!", negative for a false start.
  std::optional<std::pair<int, int>> versus;
  std::optional<Language> language;  // --lang; else the environment's
  bool help = false;
};

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

// "N:REST" with N a frame number.
bool ParsePair(std::string_view text, uint32_t* frame, std::string* rest) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  *rest = std::string(text.substr(colon + 1));
  return ParseNumber(text.substr(0, colon), frame) && !rest->empty();
}

bool Fail(std::string* why, std::string reason) {
  *why = std::move(reason);
  return false;
}

// The options that take a value; the others are flags.
constexpr std::string_view kValueOptions[] = {
    "--frames", "--keys",      "--seed",  "--clock", "--lag",  "--capture", "--autoplay",
    "--hashes", "--sound-log", "--trace", "--lang",  "--data", "--versus"};

bool ParseArgs(int argc, char** argv, Options* o, std::string* why) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      o->help = true;
      return true;
    }
    if (arg == "--extra-unlocked") {
      o->extraUnlocked = true;
      continue;
    }
    if (arg == "--trace-full") {
      o->traceFields = TraceFields::Full;
      continue;
    }
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), arg) ==
        std::end(kValueOptions))
      return Fail(why, "unknown option '" + Printable(arg) + "'");
    if (i + 1 >= argc) return Fail(why, std::string(arg) + " needs a value");
    const std::string_view v = argv[++i];
    if (arg == "--frames") {
      if (!ParseNumber(v, &o->config.closeAfterFrames) || o->config.closeAfterFrames == 0)
        return Fail(why, "--frames takes a positive number");
    } else if (arg == "--keys") {
      if (!ReadKeyFile(std::string(v), &o->config.events, why)) return false;
    } else if (arg == "--seed") {
      int32_t seed;
      if (!ParseNumber(v, &seed)) return Fail(why, "--seed takes a 32-bit number");
      o->config.timeOfDaySeed = static_cast<uint32_t>(seed);
    } else if (arg == "--clock") {
      if (!ParseNumber(v, &o->config.clockStartMs))
        return Fail(why, "--clock takes a number of ms below 2^32");
    } else if (arg == "--lag") {
      uint32_t frame, ms;
      std::string rest;
      if (!ParsePair(v, &frame, &rest) || !ParseNumber(std::string_view(rest), &ms))
        return Fail(why, "--lag takes N:MS");
      // Several lags of one frame add up, and must stay a lag the clock can hold.
      uint32_t& lag = o->config.lagMs[frame];
      if (ms > UINT32_MAX - lag)
        return Fail(why, "--lag: the lags of frame " + std::to_string(frame) +
                             " add up to more than 4294967295 ms");
      lag += ms;
    } else if (arg == "--capture") {
      uint32_t frame;
      std::string file;
      if (!ParsePair(v, &frame, &file)) return Fail(why, "--capture takes N:FILE.png");
      if (frame == 0) return Fail(why, "--capture: frames count from 1, there is no frame 0");
      o->captures[frame].push_back(file);
    } else if (arg == "--autoplay") {
      const size_t colon = v.find(':');
      if (!ParseNumber(v.substr(0, colon), &o->autoplayLevel) || o->autoplayLevel < 0 ||
          o->autoplayLevel > 2 ||
          (colon != std::string_view::npos && !ParseNumber(v.substr(colon + 1), &o->autoplayFrom)))
        return Fail(why, "--autoplay takes LEVEL (0 to 2), optionally :FRAME");
    } else if (arg == "--versus") {
      const size_t colon = v.find(':');
      int blue = 0, red = 0;
      if (colon == std::string_view::npos || !ParseNumber(v.substr(0, colon), &blue) ||
          !ParseNumber(v.substr(colon + 1), &red) || blue < -100 || blue > 100 || red < -100 ||
          red > 100)
        return Fail(
            why, "--versus takes BLUE:RED, each a press in frames after \"SET!!\" (-100 to 100)");
      o->versus = std::pair{blue, red};
    } else if (arg == "--hashes") {
      std::string rest;
      if (!ParsePair(v, &o->hashEvery, &rest) || o->hashEvery == 0)
        return Fail(why, "--hashes takes N:FILE");
      o->hashes = rest;
    } else if (arg == "--sound-log") {
      o->soundLog = v;
    } else if (arg == "--trace") {
      o->trace = v;
    } else if (arg == "--lang") {
      o->language = LanguageNamed(v);
      if (!o->language) return Fail(why, "--lang takes ja or en");
    } else {
      o->data = v;
    }
  }
  if (o->traceFields == TraceFields::Full && o->trace.empty())
    return Fail(why, "--trace-full needs --trace FILE, the file it fills");
  return true;
}

// FNV-1a over the pixels: enough to tell two pictures apart in a golden run.
uint64_t PictureHash(const Surface& picture) {
  uint64_t h = 14695981039346656037ull;
  const uint32_t* p = picture.data();
  const size_t n = static_cast<size_t>(picture.width()) * static_cast<size_t>(picture.height());
  for (size_t i = 0; i < n; ++i) {
    for (int b = 0; b < 32; b += 8) {
      h ^= (p[i] >> b) & 0xFFu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

void Report(const std::string& message) {
  std::fprintf(stderr, "marule-headless: %s\n", message.c_str());
}

// The run, its arguments in UTF-8 on every system.
int Run(int argc, char** argv) {
  Options options;
  std::string why;
  if (!ParseArgs(argc, argv, &options, &why)) {
    std::fprintf(stderr, "marule-headless: %s\n%s", why.c_str(), kUsage);
    return 2;
  }
  if (options.help) {
    if (WriteToStandardOutput(kUsage, &why)) return 0;
    Report(why);
    return 1;
  }
  // Each output is written as the run goes, so a long run keeps none of it in memory.
  OutputFile soundFile, traceFile, hashFile;
  const struct {
    OutputFile* file;
    const std::string& name;
    const char* what;
  } outputs[] = {{&hashFile, options.hashes, "the picture hashes"},
                 {&soundFile, options.soundLog, "the sound log"},
                 {&traceFile, options.trace, "the trace"}};
  for (const auto& out : outputs)
    if (!out.name.empty() && !out.file->Open(out.name, out.what, &why)) return Report(why), 2;
  std::error_code ec;
  const std::filesystem::path data =
      options.data.empty() ? FindDataDir(RunnerExecutable(), std::filesystem::current_path(ec))
                           : PathFromUtf8(options.data);
  const std::unique_ptr<TextRenderer> text = OpenRunnerText(data, &why);
  if (!text) return Report(why), 2;

  RecordingMediaDevice media;
  // Each line: the last frame wait before the command, then the command.
  media.Stream([&](const RecordingMediaDevice::Entry& entry) {
    if (soundFile.is_open())
      soundFile.Write(std::to_string(entry.frame) + ' ' + entry.command + '\n');
  });
  HeadlessPlatform platform(options.config, media);
  platform.onFrameBegin = [&](uint32_t frame) { media.SetFrame(frame); };
  int code;
  bool outputFailed = false;
  {
    GameWindow window(platform, data, *text,
                      options.language.value_or(ChooseLanguage(LocaleVariablesFromEnvironment())));
    if (options.extraUnlocked) window.UnlockExtraGame();
    ScriptedPlayer player(window, 14, options.autoplayLevel < 0 ? 0 : options.autoplayLevel);
    ScriptedPair pair(window, options.versus ? options.versus->first : 0,
                      options.versus ? options.versus->second : 0);
    platform.onFrameEnd = [&](uint32_t frame) {
      if (traceFile.is_open())
        traceFile.Write(TraceLine(window, frame, options.traceFields) + '\n');
      if (hashFile.is_open() && frame % options.hashEvery == 0) {
        char line[32];
        std::snprintf(line, sizeof line, "%u %016llx\n", frame,
                      static_cast<unsigned long long>(PictureHash(platform.shown())));
        hashFile.Write(line);
      }
      if (options.autoplayLevel >= 0 && frame >= options.autoplayFrom)
        player.OnFrameEnd(platform, frame);
      if (options.versus) pair.OnFrameEnd(platform, frame);
      const auto it = options.captures.find(frame);
      if (it == options.captures.end()) return;
      const std::vector<uint8_t> png = EncodePng(platform.shown());
      const std::string what = "the capture of frame " + std::to_string(frame);
      for (const std::string& file : it->second) {
        std::string failure;
        if (WriteWholeFile(file, what, png, &failure)) continue;
        Report(failure);
        outputFailed = true;
      }
    };
    code = window.Run();
    platform.Finish();
  }
  // A capture of a frame the run never reached writes nothing: that is no success either.
  for (auto it = options.captures.upper_bound(platform.frame()); it != options.captures.end(); ++it)
    for (const std::string& file : it->second) {
      Report("--capture " + std::to_string(it->first) + ":" + Printable(file) +
             ": the run ended after frame " + std::to_string(platform.frame()) +
             ", so nothing was written");
      outputFailed = true;
    }
  for (const auto& out : outputs)
    if (!out.file->Close(&why)) {
      Report(why);
      outputFailed = true;
    }
  return outputFailed && code == 0 ? 2 : code;
}

}  // namespace

#ifdef _WIN32
// Windows hands a program its arguments wide; the narrow ones its C library makes of them
// lose whatever the ANSI code page cannot write, such as a folder named in Japanese.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromPath(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return Run(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  return Run(argc, argv);
}
#endif
