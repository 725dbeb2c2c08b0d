// The generated sprite sheet keeps the contract the match screen draws by: masks OR-ed onto
// the screen, then images AND-ed over them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Loads the built chara.bmp afresh for each test and measures its tiles pixel by pixel. The
// fixture's SetUp flattens the picture into an array of 24-bit colours, which the tests read by
// sheet coordinates through At and Opaque. One test holds each sprite's image tile against the
// mask tile below it; the other compares two cell backgrounds and the overlap of the two cursors.
// Both count over whole tiles and judge the totals.
constexpr int kTile = 80;
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

class CharaSheet : public testing::Test {
 protected:
  void SetUp() override {
    SDL_Surface* raw = SDL_LoadBMP(MARULE_BUILD_DIR "/chara.bmp");
    ASSERT_NE(raw, nullptr) << SDL_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(rgb, nullptr) << SDL_GetError();
    width_ = rgb->w;
    height_ = rgb->h;
    // Index(0, height_) equals width_ * height_, the full pixel count, so both sizes must be set
    // before this.
    pixels_.resize(Index(0, height_));
    for (int y = 0; y < height_; ++y) {
      // Rows are stepped in bytes, since the pitch may include padding beyond the pixels.
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                          y * rgb->pitch);
      // Dropping the unused top byte lets pixels compare equal to kWhite and kBlack.
      for (int x = 0; x < width_; ++x) pixels_[Index(x, y)] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(rgb);
    // At checks no bounds, so the tests rely on this exact size; a fatal failure here keeps the
    // test body from running.
    ASSERT_EQ(width_, 400);
    ASSERT_EQ(height_, 160);
  }

  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
  }
  uint32_t At(int x, int y) const { return pixels_[Index(x, y)]; }
  // Image tile of column x at (x, 0), its mask at (x, 80).
  bool Opaque(int column, int x, int y) const { return At(column + x, kTile + y) == kWhite; }

  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

TEST_F(CharaSheet, MaskedSpritesAreCleanCutouts) {
  struct Sprite {
    const char* name;
    int column;
    bool frame;  // a cursor: must leave the cell's middle see-through for the piece below
  };
  const Sprite sprites[] = {
      {"blue cursor", 0, true},
      {"red cursor", 80, true},
      {"O piece", 160, false},
      {"X piece", 240, false},
  };
  for (const Sprite& s : sprites) {
    SCOPED_TRACE(s.name);
    int opaque = 0, coloured = 0, stray = 0, grey = 0;
    for (int y = 0; y < kTile; ++y) {
      for (int x = 0; x < kTile; ++x) {
        const uint32_t mask = At(s.column + x, kTile + y);
        const uint32_t image = At(s.column + x, y);
        if (mask != kWhite && mask != kBlack) ++grey;
        if (mask == kWhite) {
          ++opaque;
          if (image != kWhite) ++coloured;
        } else if (image != kWhite) {
          // AND with white leaves the screen as it is, so the image must be white wherever the
          // mask is not.
          ++stray;
        }
      }
    }
    EXPECT_EQ(grey, 0) << "mask pixels neither black nor white";
    EXPECT_EQ(stray, 0) << "image pixels that would darken the screen outside the sprite";
    // Of a tile's 6400 pixels, more than 640 and fewer than 4800 must be opaque.
    EXPECT_GT(opaque, kTile * kTile / 10) << "sprite too small to read";
    EXPECT_LT(opaque, kTile * kTile * 3 / 4) << "sprite would hide most of its cell";
    EXPECT_GT(coloured, opaque * 9 / 10) << "opaque pixels without the sprite's colour";

    if (s.frame) {
      bool middleClear = true;
      for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x) middleClear = middleClear && !Opaque(s.column, x, y);
      EXPECT_TRUE(middleClear) << "cursor covers the middle of the cell";
    }
  }
}

TEST_F(CharaSheet, ThingsSharingACellStayDistinguishable) {
  // Free (320, 0) against unusable (320, 80): by brightness and pixel by pixel.
  long freeLight = 0, unusableLight = 0, difference = 0;
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const uint32_t a = At(320 + x, y), b = At(320 + x, kTile + y);
      for (int shift : {16, 8, 0}) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        freeLight += ca;
        unusableLight += cb;
        difference += std::abs(ca - cb);
      }
    }
  }
  // Three channels of 6400 pixels give 19200 samples, so the limits below ask for an average gap
  // above 80 of 255 steps per channel.
  const long samples = 3L * kTile * kTile;
  EXPECT_GT(freeLight - unusableLight, 80 * samples) << "the unusable cell is not much darker";
  EXPECT_GT(difference, 80 * samples);

  // The red cursor is drawn over the blue one on a shared cell: most of blue must show.
  int blue = 0, blueShowing = 0;
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      if (!Opaque(0, x, y)) continue;
      ++blue;
      if (!Opaque(80, x, y)) ++blueShowing;
    }
  }
  // With 1000 blue pixels at least 751 must show; an empty blue cursor fails too, as 0 is not
  // above 0.
  EXPECT_GT(blueShowing, blue * 3 / 4);
}

}  // namespace
