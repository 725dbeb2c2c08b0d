#include "files/data_file_rules.h"

#include <algorithm>

namespace marule::data_file {

std::string LeadsOut(const std::filesystem::path& to, const std::filesystem::path& link) {
  return "leads out of the data folder, to " + to.lexically_normal().string() + " (by the link " +
         link.string() + ")";
}

std::string TooLarge(uintmax_t bytes, size_t cap) {
  return "is too large: " + std::to_string(bytes) + " bytes, at most " + std::to_string(cap);
}

bool IsNameWithinFolder(const std::filesystem::path& file) {
  if (file.empty() || file.has_root_path()) return false;
  return std::none_of(file.begin(), file.end(), [](const auto& part) { return part == ".."; });
}

bool ReadWhole(uintmax_t expected, size_t cap,
               const std::function<std::ptrdiff_t(uint8_t*, size_t, std::string* error)>& read,
               std::vector<uint8_t>* bytes, std::string* why) {
  // Up to one byte past the cap, so a file that grew since is still caught.
  bytes->resize(static_cast<size_t>(std::min<uintmax_t>(cap, expected)) + 1);
  size_t got = 0;
  while (got < bytes->size()) {
    std::string error;
    const std::ptrdiff_t n = read(bytes->data() + got, bytes->size() - got, &error);
    if (n < 0) {
      if (why) *why = "cannot be read: " + error;
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got == bytes->size() && got <= cap) bytes->resize(std::min(cap + 1, got * 2));
  }
  if (got > cap) {
    if (why) *why = "grew past " + std::to_string(cap) + " bytes while it was read";
    return false;
  }
  bytes->resize(got);
  return true;
}

}  // namespace marule::data_file
