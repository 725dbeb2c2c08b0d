// The runner on Windows: its text from the bake (host_baked_text.cpp), as under node.
#include "files/executable_path.h"
#include "host.h"

namespace marule {

std::filesystem::path RunnerExecutable() {
  return ExecutablePath();
}

}  // namespace marule
