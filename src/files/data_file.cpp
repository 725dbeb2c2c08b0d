#include "files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace marule {

namespace {

bool Fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// The path with every link resolved, or none with errno set.
std::optional<std::filesystem::path> Resolved(const std::filesystem::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return std::filesystem::path(real.get());
}

// Why a path could not be looked at, in words: a missing file (or a folder on the way
// that is a file) is "not found", a folder that may not be searched is not.
std::string LookUpFailure(int error) {
  if (error == ENOENT || error == ENOTDIR) return "not found";
  return std::string("cannot be read: ") + std::strerror(error);
}

// True when `path` lies strictly below `folder`; both resolved.
bool Below(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end() && p != path.end();
}

std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool Judge(const std::filesystem::path& folder, const std::filesystem::path& file, size_t cap,
           std::vector<uint8_t>* bytes, std::string* why) {
  // The name itself stays below the folder: relative, and never a step up.
  if (file.empty() || file.has_root_path())
    return Fail(why, "is not a name within the data folder");
  for (const auto& part : file)
    if (part == "..") return Fail(why, "is not a name within the data folder");
  const std::optional<std::filesystem::path> home = Resolved(folder);
  if (!home) return Fail(why, LookUpFailure(errno));
  const std::optional<std::filesystem::path> real = Resolved(folder / file);
  if (!real) return Fail(why, LookUpFailure(errno));
  if (*real == *home) return Fail(why, "is a folder, not a file");
  // Judged before anything is opened: opening alone can have effects (a device).
  if (!Below(*home, *real)) return Fail(why, "leads out of the data folder, to " + real->string());

  struct stat judged;
  if (::stat(real->c_str(), &judged) != 0) return Fail(why, LookUpFailure(errno));
  if (S_ISDIR(judged.st_mode)) return Fail(why, "is a folder, not a file");
  if (!S_ISREG(judged.st_mode))
    return Fail(why, "is not a regular file but " + KindOf(judged.st_mode));
  if (static_cast<uintmax_t>(judged.st_size) > cap)
    return Fail(why, "is too large: " + std::to_string(judged.st_size) + " bytes, at most " +
                         std::to_string(cap));

  // The resolved path has no link left in it. Should one appear there after all, the last
  // step is not followed, and the file opened must be the one judged. Non-blocking, so a
  // pipe put there meanwhile cannot hold the game up.
  const Descriptor fd(::open(real->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return Fail(why, std::string("cannot be opened: ") + std::strerror(errno));
  struct stat opened;
  if (::fstat(fd.get(), &opened) != 0)
    return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
  if (opened.st_dev != judged.st_dev || opened.st_ino != judged.st_ino || !S_ISREG(opened.st_mode))
    return Fail(why, "changed while it was opened");

  // Up to one byte past the cap, so a file that grew since is still caught.
  bytes->resize(std::min(cap, static_cast<size_t>(opened.st_size)) + 1);
  size_t got = 0;
  while (got < bytes->size()) {
    const ssize_t n = ::read(fd.get(), bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
    if (got == bytes->size() && got <= cap) bytes->resize(std::min(cap + 1, got * 2));
  }
  if (got > cap) return Fail(why, "grew past " + std::to_string(cap) + " bytes while it was read");
  bytes->resize(got);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadDataFile(const std::filesystem::path& folder,
                                                 const std::filesystem::path& file, size_t cap,
                                                 std::string* why) {
  std::vector<uint8_t> bytes;
  if (!Judge(folder, file, cap, &bytes, why)) return std::nullopt;
  return bytes;
}

}  // namespace marule
