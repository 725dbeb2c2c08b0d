// The match music: an upbeat General MIDI tune of about 190 seconds.
#pragma once

#include <cstdint>
#include <vector>

namespace gen {

// The Standard MIDI File bytes of the tune; the same every time.
std::vector<uint8_t> ComposeTune();

}  // namespace gen
