#include "files/executable_path.h"

#include <system_error>

namespace marule {

std::filesystem::path ExecutablePath() {
  // The kernel's link to the running program's file: the file itself, wherever it was
  // started from and through whatever link.
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}

}  // namespace marule
