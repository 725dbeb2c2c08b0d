// File names given as text in UTF-8, as the headless runner takes them from its command
// line. Windows reads a narrow file name in its ANSI code page, where a folder named in
// Japanese does not fit: there the name is made wide from its UTF-8. Linux names are bytes,
// taken as they are.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace marule {

inline std::filesystem::path PathFromUtf8(std::string_view name) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
  return std::filesystem::path(name);
#endif
}

// The other way: a path's name in UTF-8 on Windows, its bytes elsewhere.
inline std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
#else
  return path.string();
#endif
}

}  // namespace marule
