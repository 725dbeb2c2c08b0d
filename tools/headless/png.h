// Captures as PNG files, written without an image library so that the runner builds the
// same under emscripten: 8-bit RGB, every row unfiltered, the image data in stored
// (uncompressed) deflate blocks. Larger than a compressed PNG, but any reader takes it.
#pragma once

#include <cstdint>
#include <vector>

namespace marule {

class Surface;

// The PNG file's bytes for the picture.
std::vector<uint8_t> EncodePng(const Surface& picture);

}  // namespace marule
