// sound_font FILE: writes into FILE the path of the General MIDI sound font the desktop
// game plays its tune with (an empty line when there is none), for the browser build,
// which renders the tune with the same font.
#include <cstdio>
#include <fstream>

#include "platform/sound_font.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_font FILE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << marule::GeneralMidiSoundFont().string() << '\n';
  out.close();
  return out ? 0 : 1;
}
