// The runner under node: its text from the bake (host_baked_text.cpp).
#include "host.h"

namespace marule {

// Under node the program is a script run by node: /proc/self/exe would name node itself.
std::filesystem::path RunnerExecutable() {
  return {};
}

}  // namespace marule
