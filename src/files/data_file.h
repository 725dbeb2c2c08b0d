// Reading the game's data folder (chara.bmp, snd/, the browser's text.bake). A name is
// walked down from the folder one step at a time, links and all, and each step is judged
// before it is opened: a link that stays inside the folder is followed, one that leads
// out of it (snd/bgm.mid to /etc/shadow) is refused, so the game reads nothing but its own
// data, even while a folder on the way is swapped for a link. Only a plain file
// is read, and only up to a size the caller names: a folder, a pipe or a device under
// that name is refused without opening it, so nothing blocks and nothing grows.
//
// src/files/ is a bottom layer: the standard library and the system's calls only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marule {

// The whole of `file` (relative to `folder`, "snd/seto.wav"), or none when it lies outside
// the folder, is no plain file, cannot be read or holds more than `cap` bytes; `why` (if
// given) then says which, in words for a message ("not found", "is a folder, not a file").
std::optional<std::vector<uint8_t>> ReadDataFile(const std::filesystem::path& folder,
                                                 const std::filesystem::path& file, size_t cap,
                                                 std::string* why = nullptr);

}  // namespace marule
