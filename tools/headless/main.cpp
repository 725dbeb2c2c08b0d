// marule-headless: the very same game on the headless platform, as fast as the machine
// allows, with scripted keys, a virtual clock, a fixed seed, frame captures, a sound log
// and a state trace. It is what makes every timing rule of the game checkable.
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "draw/ttf/font_glyphs.h"
#include "lang/language.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "support/scripted_player.h"
#include "trace.h"

namespace {

using namespace marule;

constexpr const char* kUsage =
    "usage: marule-headless [--frames N] [--keys FILE] [--seed S] [--clock MS]\n"
    "                       [--lag N:MS]... [--capture N:FILE.png]... [--sound-log FILE]\n"
    "                       [--trace FILE] [--hashes N:FILE] [--extra-unlocked] [--autoplay "
    "LEVEL[:FRAME]]\n"
    "                       [--data DIR] [--lang ja|en]\n"
    "  keys file lines: FRAME KEY down|up|press, KEY one of Left Up Right Down Z Space Esc,\n"
    "                   or FRAME Close\n"
    "  the texts' language: --lang, else the locale as the game reads it (LANGUAGE, LC_ALL,\n"
    "                   LC_MESSAGES, LANG; Japanese under C, POSIX or none)\n";

struct Options {
  HeadlessConfig config;
  std::map<uint32_t, std::string> captures;
  std::string soundLog, trace, data;
  // Every `hashEvery`th frame, a hash of the picture shown then goes to `hashes`.
  uint32_t hashEvery = 0;
  std::string hashes;
  // Starts as if the hard level had been beaten already, so scripts can reach the extra game.
  bool extraUnlocked = false;
  // A scripted user answers what the game shows: a game at each level in turn, from
  // `autoplayLevel` on (-1: no scripted user).
  int autoplayLevel = -1;
  uint32_t autoplayFrom = 0;         // the first frame it answers
  std::optional<Language> language;  // --lang; else the environment's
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

std::optional<Key> KeyNamed(std::string_view name) {
  static constexpr std::pair<const char*, Key> kNames[] = {
      {"Left", Key::Left}, {"Up", Key::Up},       {"Right", Key::Right}, {"Down", Key::Down},
      {"Z", Key::Z},       {"Space", Key::Space}, {"Esc", Key::Esc}};
  for (auto [n, k] : kNames)
    if (name == n) return k;
  return std::nullopt;
}

bool ReadKeys(const std::string& file, std::vector<KeyEvent>* events, std::string* why) {
  std::ifstream in(file);
  if (!in) return *why = "cannot read " + file, false;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string frame, key, kind, extra;
    if (!(words >> frame)) continue;  // blank line
    if (frame[0] == '#') continue;
    KeyEvent e;
    words >> key >> kind >> extra;
    const std::string where = file + ":" + std::to_string(number) + ": ";
    if (!ParseNumber(frame, &e.frame) || e.frame == 0)
      return *why = where + "bad frame number", false;
    if (key == "Close" && kind.empty()) {
      e.kind = KeyEventKind::Close;
    } else {
      auto k = KeyNamed(key);
      if (!k) return *why = where + "unknown key '" + key + "'", false;
      e.key = *k;
      if (kind == "down")
        e.kind = KeyEventKind::Down;
      else if (kind == "up")
        e.kind = KeyEventKind::Up;
      else if (kind == "press")
        e.kind = KeyEventKind::Press;
      else
        return *why = where + "expected down, up or press", false;
    }
    if (!extra.empty()) return *why = where + "too many words", false;
    events->push_back(e);
  }
  return true;
}

bool ParseArgs(int argc, char** argv, Options* o, std::string* why) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--extra-unlocked") {
      o->extraUnlocked = true;
      continue;
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    auto v = value();
    if (!v) return *why = std::string(arg) + " needs a value", false;
    if (arg == "--frames") {
      if (!ParseNumber(*v, &o->config.closeAfterFrames) || o->config.closeAfterFrames == 0)
        return *why = "--frames takes a positive number", false;
    } else if (arg == "--keys") {
      if (!ReadKeys(std::string(*v), &o->config.events, why)) return false;
    } else if (arg == "--seed") {
      int32_t seed;
      if (!ParseNumber(*v, &seed)) return *why = "--seed takes a 32-bit number", false;
      o->config.timeOfDaySeed = static_cast<uint32_t>(seed);
    } else if (arg == "--clock") {
      if (!ParseNumber(*v, &o->config.clockStartMs))
        return *why = "--clock takes a number of ms below 2^32", false;
    } else if (arg == "--lag") {
      uint32_t frame, ms;
      std::string rest;
      if (!ParsePair(*v, &frame, &rest) || !ParseNumber(std::string_view(rest), &ms))
        return *why = "--lag takes N:MS", false;
      o->config.lagMs[frame] += ms;
    } else if (arg == "--capture") {
      uint32_t frame;
      std::string file;
      if (!ParsePair(*v, &frame, &file)) return *why = "--capture takes N:FILE.png", false;
      o->captures[frame] = file;
    } else if (arg == "--autoplay") {
      const std::string_view text = *v;
      const size_t colon = text.find(':');
      if (!ParseNumber(text.substr(0, colon), &o->autoplayLevel) || o->autoplayLevel < 0 ||
          o->autoplayLevel > 2 ||
          (colon != std::string_view::npos &&
           !ParseNumber(text.substr(colon + 1), &o->autoplayFrom)))
        return *why = "--autoplay takes LEVEL (0 to 2), optionally :FRAME", false;
    } else if (arg == "--hashes") {
      std::string rest;
      if (!ParsePair(*v, &o->hashEvery, &rest) || o->hashEvery == 0)
        return *why = "--hashes takes N:FILE", false;
      o->hashes = rest;
    } else if (arg == "--sound-log") {
      o->soundLog = *v;
    } else if (arg == "--trace") {
      o->trace = *v;
    } else if (arg == "--data") {
      o->data = *v;
    } else if (arg == "--lang") {
      o->language = LanguageNamed(*v);
      if (!o->language) return *why = "--lang takes ja or en", false;
    } else {
      return *why = "unknown option " + std::string(arg), false;
    }
  }
  return true;
}

bool SavePng(const Surface& picture, const std::string& file) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.data()),
                                                      picture.width(), picture.height(), 32,
                                                      picture.width() * 4, SDL_PIXELFORMAT_RGB888);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string why;
  if (!ParseArgs(argc, argv, &options, &why)) {
    std::cerr << "marule-headless: " << why << "\n" << kUsage;
    return 2;
  }
  std::ofstream soundFile, traceFile, hashFile;
  if (!options.hashes.empty()) {
    hashFile.open(options.hashes);
    if (!hashFile)
      return std::cerr << "marule-headless: cannot write " << options.hashes << "\n", 2;
  }
  if (!options.soundLog.empty()) {
    soundFile.open(options.soundLog);
    if (!soundFile)
      return std::cerr << "marule-headless: cannot write " << options.soundLog << "\n", 2;
  }
  if (!options.trace.empty()) {
    traceFile.open(options.trace);
    if (!traceFile)
      return std::cerr << "marule-headless: cannot write " << options.trace << "\n", 2;
  }
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path data = options.data.empty()
                                         ? FindDataDir(exe, std::filesystem::current_path(ec))
                                         : std::filesystem::path(options.data);

  RecordingMediaDevice media;
  HeadlessPlatform platform(options.config, media);
  platform.onFrameBegin = [&](uint32_t frame) { media.SetFrame(frame); };
  int code;
  {
    FontText text;
    GameWindow window(platform, data, text,
                      options.language.value_or(ChooseLanguage(LocaleVariablesFromEnvironment())));
    if (options.extraUnlocked) window.Settings.ExtraUnlocked = 1;
    ScriptedPlayer player(window, 14, options.autoplayLevel < 0 ? 0 : options.autoplayLevel);
    bool captureFailed = false;
    platform.onFrameEnd = [&](uint32_t frame) {
      if (traceFile.is_open()) traceFile << TraceLine(window, frame) << '\n';
      if (hashFile.is_open() && frame % options.hashEvery == 0) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(PictureHash(platform.shown())));
        hashFile << frame << ' ' << hex << '\n';
      }
      if (options.autoplayLevel >= 0 && frame >= options.autoplayFrom)
        player.OnFrameEnd(platform, frame);
      if (auto it = options.captures.find(frame); it != options.captures.end())
        if (!SavePng(platform.shown(), it->second)) {
          std::cerr << "marule-headless: cannot write " << it->second << "\n";
          captureFailed = true;
        }
    };
    code = window.Run();
    platform.Finish();
    // Each line: the last frame wait before the command, then the command.
    for (const auto& entry : media.Entries())
      if (soundFile.is_open()) soundFile << entry.frame << ' ' << entry.command << '\n';
    if (captureFailed && code == 0) code = 2;
  }
  SDL_Quit();
  return code;
}
