// The headless platform's scripted events and the recorder's streamed log, on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/headless/recording_media.h"

namespace marule {
namespace {

// A script's events arrive at their frames whatever order its lines are in, and the
// events of one frame in the order they were written: Z down then up in frame 5 leaves
// it up from frame 6 on, up then down leaves it down.
TEST(HeadlessPlatform, EventsArriveAtTheirFramesInTheirWrittenOrder) {
  const struct {
    const char* name;
    std::vector<KeyEvent> events;
    bool downAtFrame6;
  } cases[] = {
      {"down, then up",
       {{9, Key::Left, KeyEventKind::Press},
        {5, Key::Z, KeyEventKind::Down},
        {5, Key::Z, KeyEventKind::Up}},
       false},
      {"up, then down",
       {{9, Key::Left, KeyEventKind::Press},
        {5, Key::Z, KeyEventKind::Up},
        {5, Key::Z, KeyEventKind::Down}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConfig config;
    config.events = c.events;
    RecordingMediaDevice media;
    HeadlessPlatform platform(config, media);
    std::vector<uint32_t> leftDown;
    for (uint32_t frame = 1; frame <= 10; ++frame) {
      platform.BeginFrameWait();
      platform.PumpMessages();
      // Queried every frame, as the game does: frame 5's press is spent there.
      const bool z = platform.KeyDown(Key::Z);
      if (frame == 6) {
        EXPECT_EQ(z, c.downAtFrame6);
      }
      if (platform.KeyDown(Key::Left)) leftDown.push_back(frame);
    }
    EXPECT_EQ(leftDown, std::vector<uint32_t>{9});  // written first, for a later frame
  }
}

// Streamed, the log goes out entry by entry and is not kept.
TEST(RecordingMedia, AStreamedLogIsNotKept) {
  RecordingMediaDevice media;
  std::vector<RecordingMediaDevice::Entry> streamed;
  media.Stream([&](const RecordingMediaDevice::Entry& e) { streamed.push_back(e); });
  media.SetFrame(3);
  media.Open({1, "SetO"}, "snd/seto.wav");
  media.Play({1, "SetO"});
  EXPECT_EQ(streamed, (std::vector<RecordingMediaDevice::Entry>{{3, "open snd/seto.wav alias SetO"},
                                                                {3, "play SetO notify from 0"}}));
  EXPECT_TRUE(media.Entries().empty());
}

}  // namespace
}  // namespace marule
