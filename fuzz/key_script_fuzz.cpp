// Bytes as a key script for the headless game: the game starts at the title as in the
// runner and plays the script's keys and closes for a bounded number of frames, with a
// fixed seed. Each run must end cleanly: exit code 0, the window closed once, nothing
// presented and no sound but the closing ones after the close, and the match state's
// invariants holding in every match frame.
//
// The bytes are first read as the runner reads a key file, whatever they hold: its parser
// must refuse them with a one-line printable reason or give events of real frames. A text
// that gives events is played as they say; any other bytes, three bytes an event.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_window.h"
#include "draw/text.h"
#include "draw/ttf/font_glyphs.h"
#include "files/printable.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"
#include "support/invariants.h"
#include "support/key_script.h"

namespace {

using namespace marule;

// The title hands over to a match 56 frames in at the earliest; 120 frames reach the
// first round. A run costs 10 to 20 ms in the fuzzing build, most of it the window's
// start-up and drawing, so longer runs would put a million out of reach; long play of
// the match itself is soaked by bench/engine_soak_bench.
constexpr uint32_t kMaxFrames = 120;
// Frames played after the script's last event, for its consequences to show.
constexpr uint32_t kTail = 20;

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "key_script_fuzz: %s\n", what.c_str());
  std::abort();
}

// Three bytes an event: frames since the previous event, the key (seven keys, or a
// close), and down, up or press.
HeadlessConfig Binary(const uint8_t* data, size_t size) {
  static constexpr Key kKeys[] = {Key::Left, Key::Up,    Key::Right, Key::Down,
                                  Key::Z,    Key::Space, Key::Esc};
  HeadlessConfig config;
  config.timeOfDaySeed = 1;
  uint32_t frame = 1;
  for (size_t at = 0; at + 3 <= size && frame <= kMaxFrames; at += 3) {
    frame += data[at];
    KeyEvent e;
    e.frame = frame;
    const unsigned key = data[at + 1] % 8;
    if (key == 7) {
      e.kind = KeyEventKind::Close;
    } else {
      e.key = kKeys[key];
      e.kind = static_cast<KeyEventKind>(data[at + 2] % 3);
    }
    config.events.push_back(e);
  }
  config.closeAfterFrames = std::min(kMaxFrames, frame + kTail);
  return config;
}

// The bytes as a key file; none when the runner's parser refuses them or finds no event.
std::optional<HeadlessConfig> Text(const uint8_t* data, size_t size) {
  std::vector<KeyEvent> events;
  std::string why;
  if (!ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &events,
                      &why)) {
    if (why.empty()) Fault("a key file refused without a reason");
    for (const char c : why)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        Fault("a refusal that would put a control byte on the terminal: " + Printable(why));
    return std::nullopt;
  }
  HeadlessConfig config;
  config.timeOfDaySeed = 1;
  uint32_t last = 1;
  for (const KeyEvent& e : events) {
    if (e.frame == 0) Fault("an event for frame 0");
    if (e.frame > kMaxFrames) continue;
    config.events.push_back(e);
    last = std::max(last, e.frame);
  }
  if (config.events.empty()) return std::nullopt;
  config.closeAfterFrames = std::min(kMaxFrames, last + kTail);
  return config;
}

HeadlessConfig Script(const uint8_t* data, size_t size) {
  if (std::optional<HeadlessConfig> text = Text(data, size)) return *std::move(text);
  return Binary(data, size);
}

// Font look-up and rendered strings are most of a window's start-up; one renderer serves
// every run of the process, and its cache holds nothing that depends on a run.
TextRenderer& SharedText() {
  static FontText text;
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HeadlessConfig config = Script(data, size);
  RecordingMediaDevice media;
  HeadlessPlatform platform(config, media);
  platform.onFrameBegin = [&](uint32_t frame) { media.SetFrame(frame); };
  GameWindow window(platform, MARULE_BUILD_DIR, SharedText());

  // A match frame is checked once the next one has begun in the match: the frame that
  // leaves by Esc stops before the result decision, and is not a whole frame.
  InvariantWatch watch;
  MatchState pending;
  bool hasPending = false;
  std::string broken;
  platform.onFrameBegin = [&](uint32_t frame) {
    media.SetFrame(frame);
    // Outside a match the state is what the next match starts from.
    if (window.loop() != LoopKind::Match) watch.Start(window.state());
  };
  platform.onFrameEnd = [&](uint32_t frame) {
    if (window.loop() != LoopKind::Match) {
      hasPending = false;
      return;
    }
    if (hasPending && broken.empty() && !watch.Check(pending))
      broken = "frame " + std::to_string(frame - 1) + ": " + watch.Failure();
    hasPending = !window.quitRequested();
    if (hasPending) pending = window.state();
  };

  const int code = window.Run();
  platform.Finish();
  if (code != 0) Fault("the run ended with " + std::to_string(code));
  if (!broken.empty()) Fault("invariant broken in " + broken);
  if (!window.quitRequested() || !window.unloaded()) Fault("the run ended without a close");
  if (platform.frame() > config.closeAfterFrames + 1)
    Fault("frames went on after the close: " + std::to_string(platform.frame()));
  if (platform.presentedAfterClose()) Fault("a picture presented after the close");
  for (const auto& entry : media.Entries())
    if (entry.frame >= platform.frame() && !entry.command.starts_with("close"))
      Fault("'" + entry.command + "' sent after the close");
  return 0;
}
