// marule-web-probe: a small program on the web backend that proves the page, its glue
// and the browser tests end to end, before the whole game runs there: a fixed test
// picture, the keys it sees (logged, and shown as white boxes while they count as down),
// a sound on Z and the tune on space, the page's message when its data file is missing
// or is no bitmap, and an end on Esc. Its frames are paced as the game paces them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/surface.h"
#include "platform/web/web_media.h"
#include "platform/web/web_platform.h"

namespace {

using namespace marule;

constexpr int kWidth = 480;
constexpr int kHeight = 360;
constexpr MediaChannel kTune{0, "BGM"};
constexpr MediaChannel kEffect{1, "SetO"};

// Every pixel different from its neighbours in every channel: a picture that shows any
// scaling, shift, swapped channel or lost bit.
Rgb TestColour(int x, int y) {
  return RGB(x & 255, y & 255, (x + 2 * y) & 255);
}

class Probe final : public WindowEvents {
 public:
  Probe(Platform& platform, WebMediaDevice& media) : platform_(platform), media_(media) {
    platform_.SetEventHandler(this);
  }
  ~Probe() override { platform_.SetEventHandler(nullptr); }

  void OnCloseRequest() override { quit_ = true; }
  void OnUnload() override {
    media_.Close(kTune);
    media_.Close(kEffect);
  }

  int Run() {
    std::string why;
    if (!CheckSheet(std::string(kWebDataFolder) + "/chara.bmp", &why)) {
      platform_.ShowFatalError("marule: cannot load the sprite sheet chara.bmp: " + why);
      return 1;
    }
    platform_.OpenWindow("marule", kWidth, kHeight, &why);
    picture_.Resize(kWidth, kHeight);
    media_.Open(kTune, "snd/bgm.mid");
    media_.Open(kEffect, "snd/seto.wav");
    bool wasDown[kKeyCount] = {};
    uint8_t framePhase = 0;
    while (!quit_) {
      WaitFrame(17 - framePhase / 2);
      if (quit_) break;
      framePhase = static_cast<uint8_t>((framePhase + 1) % 3);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) picture_.Set(x, y, TestColour(x, y));
      for (int k = 0; k < kKeyCount; ++k) {
        const bool down = platform_.KeyDown(static_cast<Key>(k));
        if (down != wasDown[k]) {
          const std::string_view name = kKeyNames[static_cast<size_t>(k)];
          std::printf("key %.*s %s\n", static_cast<int>(name.size()), name.data(),
                      down ? "down" : "up");
        }
        if (down && !wasDown[k]) Pressed(static_cast<Key>(k));
        wasDown[k] = down;
        if (down) FillBox(picture_, 20 * k, 0, 20 * k + 15, 15, RGB(255, 255, 255));
      }
      if (quit_) break;
      platform_.Present(picture_);
    }
    return 0;
  }

 private:
  // The frame wait of the game: from the end of the previous wait, no catch-up.
  void WaitFrame(uint32_t period) {
    platform_.BeginFrameWait();
    const uint32_t prev = last_;
    last_ = platform_.NowMs();
    while (last_ - prev < period) {
      platform_.PumpMessages();
      platform_.WaitForMessagesUntil(prev + period);
      last_ = platform_.NowMs();
    }
    platform_.PumpMessages();
  }

  void Pressed(Key key) {
    if (key == Key::Z) media_.Play(kEffect);
    if (key == Key::Space) media_.Play(kTune);
    if (key == Key::Esc) platform_.CloseWindow();
  }

  static bool CheckSheet(const std::string& file, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return *why = "cannot be opened", false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return *why = "not a BMP", false;
    return true;
  }

  Platform& platform_;
  WebMediaDevice& media_;
  Surface picture_;
  uint32_t last_ = 0;
  bool quit_ = false;
};

}  // namespace

int main() {
  WebMediaDevice media;
  WebPlatform platform(media);
  Probe probe(platform, media);
  return probe.Run();
}
