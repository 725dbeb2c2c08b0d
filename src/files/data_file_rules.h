// What every way of reading the data folder shares, whatever system it runs on: which
// names may be asked for, the words a refusal gives, and reading a file no further than
// its cap. The system's own code (data_file.cpp on POSIX, data_file_win32.cpp on Windows)
// walks the folders and opens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace marule::data_file {

// Links followed in one name before it is given up as a loop, as many as Linux's own
// lookup follows.
constexpr int kMaxLinks = 40;
// Times one step of a name is looked at again when it changed between being looked at and
// being opened (a folder swapped for a link meanwhile), before the read is refused.
constexpr int kMaxLookAgain = 8;

// Reasons, in words for a message ("cannot play 'snd/x.wav': not found").
inline constexpr const char* kNotAName = "is not a name within the data folder";
inline constexpr const char* kNotFound = "not found";
inline constexpr const char* kFolder = "is a folder, not a file";
inline constexpr const char* kChanged = "changed while it was opened";
// A link that leads out: where it leads (`to`, the rest of the name after it included),
// and which link it was, as named within the folder.
std::string LeadsOut(const std::filesystem::path& to, const std::filesystem::path& link);
std::string TooLarge(uintmax_t bytes, size_t cap);

// True for a name that stays below the folder by its letters alone: relative, not empty,
// and no step up. Links within it are judged as they are walked.
bool IsNameWithinFolder(const std::filesystem::path& file);

// Reads a file of `expected` bytes whole into `bytes` through `read` (which fills up to
// the given count and returns how many, 0 at the end, -1 on an error with `error` set to
// its words), no further than one byte past `cap`, so that a file which grew since it was
// looked at is refused rather than read on.
bool ReadWhole(uintmax_t expected, size_t cap,
               const std::function<std::ptrdiff_t(uint8_t*, size_t, std::string* error)>& read,
               std::vector<uint8_t>* bytes, std::string* why);

}  // namespace marule::data_file
