#include "platform/sdl/held_sound_font.h"

#include <fcntl.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/sdl/sound_log.h"

namespace marule {

namespace {

// Names of held fonts start with this; every path we load by is absolute, so none of them
// can be taken for one.
constexpr std::string_view kHeldPrefix = "marule-held-font@";

// A SoundFont 2 file has three lists at its top and the samples in one of them: a walk that
// has not found them after this many chunks is in no font FluidSynth would load.
constexpr int kMaxChunks = 64;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
bool Tag(const uint8_t* p, const char* tag) {
  return std::memcmp(p, tag, 4) == 0;
}

// Reads exactly `count` bytes at `at`: 0 when they were all there, else errno, or -1 for
// the end of the file coming first.
int ReadAt(int fd, uint8_t* to, uint64_t count, uint64_t at) {
  while (count > 0) {
    const ssize_t got = ::pread(fd, to, count, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return -1;
    to += got;
    at += static_cast<uint64_t>(got);
    count -= static_cast<uint64_t>(got);
  }
  return 0;
}

std::string ReadError(int error) {
  return error < 0 ? "it has been cut short" : std::strerror(error);
}

}  // namespace

struct HeldSoundFont::Handle {
  const HeldSoundFont* font;  // null: a file opened by its path, `fd` is ours to close
  int fd;
  uint64_t size;
  uint64_t at = 0;
};

std::unique_ptr<HeldSoundFont> HeldSoundFont::Open(const std::string& path, SoundLog& log,
                                                   std::string* why) {
  std::unique_ptr<HeldSoundFont> font(new HeldSoundFont(path, log));
  // Without blocking: a pipe under the font's name would wait for a writer for ever.
  font->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (font->fd_ < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(font->fd_, &st) != 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    return nullptr;
  }
  font->size_ = static_cast<uint64_t>(st.st_size);
  font->device_ = st.st_dev;
  font->inode_ = st.st_ino;
  return font;
}

HeldSoundFont::~HeldSoundFont() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldSoundFont::SameFileAs(const HeldSoundFont& other) const {
  return device_ == other.device_ && inode_ == other.inode_;
}

bool HeldSoundFont::ReadTables(std::string* why) {
  // RIFF "sfbk": a list "INFO", a list "sdta" holding the samples ("smpl", and "sm24" for
  // 24-bit ones), a list "pdta" holding the tables.
  uint8_t head[12];
  if (size_ < 12 || ReadAt(fd_, head, 12, 0) != 0 || !Tag(head, "RIFF") || !Tag(head + 8, "sfbk")) {
    // Not ours to read: FluidSynth's other loaders may know it, by its path.
    std::error_code error;
    loadName_ = std::filesystem::absolute(path_, error).string();
    if (error) loadName_ = path_;
    return true;
  }
  const uint64_t riffEnd = std::min<uint64_t>(uint64_t{Le32(head + 4)} + 8, size_);
  std::vector<std::pair<uint64_t, uint64_t>> samples;
  uint64_t at = 12;
  for (int chunks = 0; at + 12 <= riffEnd && chunks < kMaxChunks; ++chunks) {
    if (ReadAt(fd_, head, 12, at) != 0) break;
    const uint64_t length = Le32(head + 4);
    if (Tag(head, "LIST") && Tag(head + 8, "sdta")) {
      const uint64_t listEnd = std::min(at + 8 + length, riffEnd);
      uint64_t sub = at + 12;
      for (int inner = 0; sub + 8 <= listEnd && inner < kMaxChunks; ++inner) {
        if (ReadAt(fd_, head, 8, sub) != 0) break;
        const uint64_t subLength = Le32(head + 4);
        if (Tag(head, "smpl") || Tag(head, "sm24"))
          samples.emplace_back(sub + 8, std::min(sub + 8 + subLength, listEnd));
        sub += 8 + subLength + (subLength & 1);
      }
    }
    at += 8 + length + (length & 1);
  }
  // Everything between the samples is copied.
  std::sort(samples.begin(), samples.end());
  uint64_t covered = 0, tableBytes = 0;
  const auto table = [&](uint64_t end) {
    if (end > covered) {
      pieces_.push_back({covered, end, {}, false});
      tableBytes += end - covered;
    }
  };
  for (auto [begin, end] : samples) {
    begin = std::max(begin, covered);
    if (end <= begin) continue;
    table(begin);
    pieces_.push_back({begin, end, {}, true});
    covered = end;
  }
  table(size_);
  if (tableBytes > kMaxTableBytes) {
    *why = "its tables take more than " + std::to_string(kMaxTableBytes >> 20) + " MiB";
    return false;
  }
  for (Piece& piece : pieces_) {
    if (piece.samples) continue;
    piece.bytes.resize(piece.end - piece.begin);
    if (const int error = ReadAt(fd_, piece.bytes.data(), piece.bytes.size(), piece.begin)) {
      *why = ReadError(error);
      return false;
    }
  }
  char address[2 * sizeof(uintptr_t) + 1];
  const auto done =
      std::to_chars(address, address + sizeof address - 1, reinterpret_cast<uintptr_t>(this), 16);
  loadName_ = std::string(kHeldPrefix) + std::string(address, done.ptr);
  return true;
}

bool HeldSoundFont::Read(uint64_t at, uint8_t* to, uint64_t count) const {
  if (at > size_ || count > size_ - at) return false;
  for (const Piece& piece : pieces_) {
    if (count == 0) break;
    if (piece.end <= at) continue;
    const uint64_t n = std::min(count, piece.end - at);
    if (!piece.samples) {
      std::memcpy(to, piece.bytes.data() + (at - piece.begin), n);
    } else if (const int error = ReadAt(fd_, to, n, at)) {
      Broke(ReadError(error));
      return false;
    }
    to += n;
    at += n;
    count -= n;
  }
  return count == 0;
}

void HeldSoundFont::Broke(const std::string& reason) const {
  if (broken_.exchange(true)) return;
  log_.Once("font broke " + path_, "the sound font " + Quoted(path_) + " can no longer be read (" +
                                       reason +
                                       "): what the tune had not read from it stays silent");
  log_.HushFluidSynth();
}

void HeldSoundFont::ReadThrough(fluid_sfloader_t* loader) {
  fluid_sfloader_set_callbacks(loader, &OpenCallback, &ReadCallback, &SeekCallback, &TellCallback,
                               &CloseCallback);
}

void* HeldSoundFont::OpenCallback(const char* name) {
  const std::string_view view = name;
  if (view.starts_with(kHeldPrefix)) {
    uintptr_t address = 0;
    const char* digits = name + kHeldPrefix.size();
    std::from_chars(digits, name + view.size(), address, 16);
    const auto* font = reinterpret_cast<const HeldSoundFont*>(address);
    return new Handle{font, font->fd_, font->size_};
  }
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return new Handle{nullptr, fd, static_cast<uint64_t>(st.st_size)};
}

int HeldSoundFont::ReadCallback(void* buffer, long long count, void* handle) {
  auto* h = static_cast<Handle*>(handle);
  if (count < 0) return FLUID_FAILED;
  const auto n = static_cast<uint64_t>(count);
  auto* to = static_cast<uint8_t*>(buffer);
  const bool read = h->font ? h->font->Read(h->at, to, n) : ReadAt(h->fd, to, n, h->at) == 0;
  if (!read) return FLUID_FAILED;
  h->at += n;
  return FLUID_OK;
}

int HeldSoundFont::SeekCallback(void* handle, long long offset, int origin) {
  auto* h = static_cast<Handle*>(handle);
  long long base = 0;
  if (origin == SEEK_CUR)
    base = static_cast<long long>(h->at);
  else if (origin == SEEK_END)
    base = static_cast<long long>(h->size);
  else if (origin != SEEK_SET)
    return FLUID_FAILED;
  const long long to = base + offset;
  if (to < 0 || static_cast<uint64_t>(to) > h->size) return FLUID_FAILED;
  h->at = static_cast<uint64_t>(to);
  return FLUID_OK;
}

long long HeldSoundFont::TellCallback(void* handle) {
  return static_cast<long long>(static_cast<Handle*>(handle)->at);
}

int HeldSoundFont::CloseCallback(void* handle) {
  auto* h = static_cast<Handle*>(handle);
  if (!h->font) ::close(h->fd);
  delete h;
  return FLUID_OK;
}

}  // namespace marule
