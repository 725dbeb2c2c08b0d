// The headless runner's key files: one event a line, "FRAME KEY down|up|press" with KEY one
// of Left Up Right Down Z Space Esc, or "FRAME Close"; blank lines and lines whose first
// word starts with '#' are skipped, a UTF-8 byte-order mark before the first line too.
//
// A key file comes from outside and may be anything: a line is read up to kMaxKeyLineBytes
// and a file up to kMaxKeyFileBytes, so neither an endless line (/dev/zero) nor an endless
// file costs more memory than the events it holds. A plain file, a pipe (/dev/stdin) or a
// terminal is read; a folder or a block device is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace marule {

constexpr size_t kMaxKeyLineBytes = 4096;
// Room for millions of events, a hundred thousand times the longest script of the tests.
constexpr size_t kMaxKeyFileBytes = 64u << 20;

// Turns the text of a key file, piece by piece as it is read, into events. A failure says
// where and why ("keys:3: unknown key 'Q' ..."), with what it quotes made printable.
class KeyScriptParser {
 public:
  // `name` heads every message.
  explicit KeyScriptParser(std::string name) : name_(std::move(name)) {}

  // The next bytes of the file; false with a reason once the text is wrong or too long.
  bool Feed(std::string_view bytes, std::string* why);
  // The end of the file: a last line without its newline counts too.
  bool Finish(std::string* why);

  std::vector<KeyEvent>& events() { return events_; }

 private:
  bool Line(std::string_view line, std::string* why);

  std::string name_;
  std::string partial_;  // the line read so far, at most kMaxKeyLineBytes
  size_t total_ = 0;
  int number_ = 0;  // of the last whole line
  std::vector<KeyEvent> events_;
};

// The text of a whole key file as events; false with a reason.
bool ParseKeyScript(std::string_view text, const std::string& name, std::vector<KeyEvent>* events,
                    std::string* why);

// Reads the key file `file` and appends its events; false with a reason.
bool ReadKeyFile(const std::string& file, std::vector<KeyEvent>* events, std::string* why);

}  // namespace marule
