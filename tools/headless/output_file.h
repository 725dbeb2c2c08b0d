// A file the headless runner writes (trace, sound log, hashes, captures): every failure to
// write it is noticed, so a full disk or a closed standard output ends the run with a
// message and a non-zero exit instead of passing for success.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace marule {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates or empties `file`, which holds `what` ("the trace"), named so in messages;
  // false with a reason.
  bool Open(const std::string& file, std::string what, std::string* why);
  bool is_open() const { return file_ != nullptr; }
  // Written as it comes; a failure is kept for Close to report.
  void Write(std::string_view text);
  // Flushes and closes; false with a reason when any of it did not reach the file.
  bool Close(std::string* why);

 private:
  std::FILE* file_ = nullptr;
  std::string name_, what_;
  int error_ = 0;  // the first write's errno that failed
};

// `bytes` as the whole of `file`, which holds `what`; false with a reason.
bool WriteWholeFile(const std::string& file, std::string what, std::span<const uint8_t> bytes,
                    std::string* why);

// Writes `text` to standard output and checks that it got there; false with a reason.
bool WriteToStandardOutput(std::string_view text, std::string* why);

}  // namespace marule
