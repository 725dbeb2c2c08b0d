// The data folder on POSIX. The name is walked one step at a time from a descriptor of the
// data folder, each folder opened without following a link (O_NOFOLLOW | O_DIRECTORY)
// and each link read and walked by hand, so that what is judged is what is opened: a
// folder on the way swapped for a link out of the data folder between the two cannot
// lead the read outside, as a check of one resolved path and an open of it would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>

#include "files/data_file.h"
#include "files/data_file_rules.h"

namespace marule {

namespace {

namespace fs = std::filesystem;
using namespace data_file;

bool Fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

// The path with every link resolved, or none with errno set.
std::optional<fs::path> Resolved(const fs::path& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  if (!real) return std::nullopt;
  return fs::path(real.get());
}

// Why a step of a name could not be looked at, in words: a missing file (or a folder on
// the way that is a file) is "not found", a folder that may not be searched is not.
std::string LookUpFailure(int error) {
  if (error == ENOENT || error == ENOTDIR) return kNotFound;
  return std::string("cannot be read: ") + std::strerror(error);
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
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&&) = delete;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The text of the link `name` in the folder `at`, or none with errno set.
std::optional<std::string> LinkText(int at, const char* name, off_t said) {
  std::string text(static_cast<size_t>(said > 0 ? said : 64), '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(at, name, text.data(), text.size());
    if (n < 0) return std::nullopt;
    // A link that grew since it was looked at fills the buffer: read it again, larger.
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

// The steps of `path` after `base`, when `base` (folder by folder) begins it.
std::optional<fs::path> After(const fs::path& base, const fs::path& path) {
  auto b = base.begin();
  auto p = path.begin();
  for (; b != base.end(); ++b, ++p)
    if (p == path.end() || *b != *p) return std::nullopt;
  fs::path rest;
  for (; p != path.end(); ++p) rest /= *p;
  return rest;
}

// One name walked down from the data folder.
class Walk {
 public:
  Walk(Descriptor home, fs::path homePath, fs::path given)
      : homePath_(std::move(homePath)), given_(std::move(given)) {
    folders_.push_back(std::move(home));
  }

  bool Read(const fs::path& file, size_t cap, std::vector<uint8_t>* bytes, std::string* why) {
    Push(file);
    int links = 0, lookedAgain = 0;
    while (!steps_.empty()) {
      const std::string step = steps_.front();
      steps_.pop_front();
      if (step.empty() || step == ".") continue;
      if (step == "..") {
        // Only a link's text brings a step up: the name was refused one before.
        if (folders_.size() == 1) return Fail(why, LeadsOut(Beyond(homePath_ / ".."), link_));
        folders_.pop_back();
        at_.pop_back();
        continue;
      }
      const int folder = folders_.back().get();
      struct stat seen;
      if (::fstatat(folder, step.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(why, LookUpFailure(errno));

      if (S_ISLNK(seen.st_mode)) {
        if (++links > kMaxLinks) return Fail(why, LookUpFailure(ELOOP));
        const std::optional<std::string> text = LinkText(folder, step.c_str(), seen.st_size);
        if (!text) return Fail(why, LookUpFailure(errno));
        link_ = Here() / step;
        const fs::path target = *text;
        if (target.is_absolute()) {
          // Inside only when it names the data folder first, as resolved or as given.
          std::optional<fs::path> inside = After(homePath_, target);
          if (!inside) inside = After(given_, target);
          if (!inside) return Fail(why, LeadsOut(Beyond(target), link_));
          while (folders_.size() > 1) folders_.pop_back();
          at_.clear();
          Push(*inside);
        } else {
          Push(target);
        }
        continue;
      }

      const bool last = steps_.empty();
      if (S_ISDIR(seen.st_mode)) {
        if (last) return Fail(why, kFolder);
        Descriptor next(
            ::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
          // A link or a file put there since it was looked at: look again.
          if ((errno == ELOOP || errno == ENOTDIR) && ++lookedAgain <= kMaxLookAgain) {
            steps_.push_front(step);
            continue;
          }
          return Fail(why, errno == ELOOP || errno == ENOTDIR ? kChanged : LookUpFailure(errno));
        }
        folders_.push_back(std::move(next));
        at_.push_back(step);
        continue;
      }
      // A file as a folder on the way, as the system's own lookup says.
      if (!last) return Fail(why, kNotFound);
      // Judged before it is opened: opening alone can have effects (a device).
      if (!S_ISREG(seen.st_mode))
        return Fail(why, "is not a regular file but " + KindOf(seen.st_mode));
      if (static_cast<uintmax_t>(seen.st_size) > cap)
        return Fail(why, TooLarge(static_cast<uintmax_t>(seen.st_size), cap));
      return ReadFile(folder, step, seen, cap, bytes, why);
    }
    // The name ended on a folder ("." or "snd/..." by way of a link).
    return Fail(why, kFolder);
  }

 private:
  // Puts the steps of `path` before those still to walk.
  void Push(const fs::path& path) {
    std::deque<std::string> front;
    for (const auto& part : path) front.push_back(part.string());
    steps_.insert(steps_.begin(), front.begin(), front.end());
  }
  // Where `base` leads with the steps still to walk after it.
  fs::path Beyond(fs::path base) const {
    for (const std::string& step : steps_)
      if (!step.empty()) base /= step;
    return base;
  }
  // The folder reached, as a name within the data folder.
  fs::path Here() const {
    fs::path here;
    for (const std::string& step : at_) here /= step;
    return here;
  }

  static bool ReadFile(int folder, const std::string& name, const struct stat& seen, size_t cap,
                       std::vector<uint8_t>* bytes, std::string* why) {
    // Not followed should a link have been put there since, and non-blocking, so a pipe
    // put there meanwhile cannot hold the game up; then it must be the file looked at.
    const Descriptor fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ELOOP) return Fail(why, kChanged);
      return Fail(why, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat opened;
    if (::fstat(fd.get(), &opened) != 0)
      return Fail(why, std::string("cannot be read: ") + std::strerror(errno));
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino || !S_ISREG(opened.st_mode))
      return Fail(why, kChanged);
    return ReadWhole(
        static_cast<uintmax_t>(opened.st_size), cap,
        [&](uint8_t* into, size_t count, std::string* error) -> std::ptrdiff_t {
          for (;;) {
            const ssize_t n = ::read(fd.get(), into, count);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) *error = std::strerror(errno);
            return n;
          }
        },
        bytes, why);
  }

  // The folders entered, the data folder first; at_ names those below it.
  std::vector<Descriptor> folders_;
  std::vector<std::string> at_;
  std::deque<std::string> steps_;
  fs::path link_;  // the last link followed, for a message
  const fs::path homePath_, given_;
};

}  // namespace

std::optional<std::vector<uint8_t>> ReadDataFile(const fs::path& folder, const fs::path& file,
                                                 size_t cap, std::string* why) {
  // The name itself stays below the folder: relative, and never a step up.
  if (!IsNameWithinFolder(file)) {
    Fail(why, kNotAName);
    return std::nullopt;
  }
  // The data folder itself is the game's to trust, links to it and all.
  Descriptor home(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (home.get() < 0) {
    Fail(why, LookUpFailure(errno));
    return std::nullopt;
  }
  const std::optional<fs::path> homePath = Resolved(folder);
  if (!homePath) {
    Fail(why, LookUpFailure(errno));
    return std::nullopt;
  }
  std::error_code error;
  const fs::path given = fs::absolute(folder, error).lexically_normal();
  std::vector<uint8_t> bytes;
  if (!Walk(std::move(home), *homePath, given).Read(file, cap, &bytes, why)) return std::nullopt;
  return bytes;
}

}  // namespace marule
