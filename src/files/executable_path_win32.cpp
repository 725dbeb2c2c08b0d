#include "files/executable_path.h"

#include <windows.h>

#include <string>

namespace marule {

std::filesystem::path ExecutablePath() {
  // The system names the running module in UTF-16, any Unicode name, any length: the
  // buffer grows until the whole name fits (a cut name fills it exactly).
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) return std::filesystem::path(name.substr(0, n));
    name.resize(name.size() * 2);
  }
}

}  // namespace marule
