#include "output_file.h"

#include <cerrno>
#include <cstring>

#include "files/printable.h"
#include "files/utf8_path.h"

namespace marule {

namespace {

std::string Reason(const std::string& what, const std::string& name, int error) {
  return "cannot write " + what + " to " + Printable(name) + ": " +
         (error ? std::strerror(error) : "the output failed");
}

}  // namespace

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

bool OutputFile::Open(const std::string& file, std::string what, std::string* why) {
  name_ = file;
  what_ = std::move(what);
  error_ = 0;
#ifdef _WIN32
  file_ = _wfopen(PathFromUtf8(file).c_str(), L"wb");
#else
  file_ = std::fopen(file.c_str(), "wb");
#endif
  if (!file_) return *why = Reason(what_, name_, errno), false;
  return true;
}

void OutputFile::Write(std::string_view text) {
  if (!file_ || error_) return;
  // A short fwrite need not set errno: clearing it keeps out a stale value, and EIO stands in so
  // that error_ is nonzero after a failure.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno ? errno : EIO;
}

bool OutputFile::Close(std::string* why) {
  if (!file_) return true;
  errno = 0;
  if (!error_ && (std::fflush(file_) != 0 || std::ferror(file_))) error_ = errno ? errno : EIO;
  errno = 0;
  // Closed even after an earlier error, whose number is kept; clearing file_ stops the destructor
  // from closing the stream again.
  if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
  file_ = nullptr;
  if (error_) return *why = Reason(what_, name_, error_), false;
  return true;
}

bool WriteWholeFile(const std::string& file, std::string what, std::span<const uint8_t> bytes,
                    std::string* why) {
  OutputFile out;
  if (!out.Open(file, std::move(what), why)) return false;
  out.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return out.Close(why);
}

bool WriteToStandardOutput(std::string_view text, std::string* why) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 &&
      !std::ferror(stdout))
    return true;
  *why = std::string("cannot write to standard output: ") +
         (errno ? std::strerror(errno) : "the output failed");
  return false;
}

}  // namespace marule
