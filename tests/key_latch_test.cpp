#include "platform/key_latch.h"

#include <gtest/gtest.h>

namespace marule {
namespace {

TEST(KeyLatch, DownNowOrPressedSinceTheLastQueryOfThatKey) {
  KeyLatch keys;
  EXPECT_FALSE(keys.Query(Key::Z));

  // A tap between two polls is seen once.
  keys.Press(Key::Z);
  keys.Release(Key::Z);
  EXPECT_TRUE(keys.Query(Key::Z));
  EXPECT_FALSE(keys.Query(Key::Z));

  // A held key is seen on every query until it is released.
  keys.Press(Key::Left);
  EXPECT_TRUE(keys.Query(Key::Left));
  EXPECT_TRUE(keys.Query(Key::Left));
  keys.Release(Key::Left);
  EXPECT_FALSE(keys.Query(Key::Left));

  // Querying one key leaves the latch of another alone.
  keys.Press(Key::Space);
  keys.Release(Key::Space);
  EXPECT_FALSE(keys.Query(Key::Z));
  EXPECT_TRUE(keys.Query(Key::Space));

  // Losing the keyboard releases held keys, but a press not yet polled still counts.
  keys.Press(Key::Up);
  keys.ReleaseAll();
  EXPECT_TRUE(keys.Query(Key::Up));
  EXPECT_FALSE(keys.Query(Key::Up));
}

}  // namespace
}  // namespace marule
