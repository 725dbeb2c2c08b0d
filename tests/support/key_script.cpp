#include "support/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "files/printable.h"
#include "files/utf8_path.h"

namespace marule {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Words are quoted in messages up to this length, so a line of garbage stays one line.
constexpr size_t kQuotedWordBytes = 40;

// The index in kKeyNames is cast straight to Key, so the table must keep the order of the enum.
std::optional<Key> KeyNamed(std::string_view name) {
  // Every key by the name the engine gives it, red's and blue's for two players among them.
  for (size_t k = 0; k < kKeyNames.size(); ++k)
    if (name == kKeyNames[k]) return static_cast<Key>(k);
  return std::nullopt;
}

// The cut counts raw bytes, before Printable: a word of 40 bytes is quoted whole, one of 41 loses
// its last byte to the dots.
std::string Quoted(std::string_view word) {
  if (word.size() <= kQuotedWordBytes) return "'" + Printable(word) + "'";
  return "'" + Printable(word.substr(0, kQuotedWordBytes)) + "...'";
}

// The line's words, split at blanks (a CR before the newline is one too).
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line's own memory and are valid only as long as that memory is.
  constexpr std::string_view kBlanks = " \t\r\v\f";
  std::vector<std::string_view> words;
  for (size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;) {
    // Without a further blank the search gives npos; min turns that into the line's end, so the
    // last word gets its true length and the next search ends the loop.
    const size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
    words.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(kBlanks, end);
  }
  return words;
}

bool Fail(std::string* why, std::string reason) {
  *why = std::move(reason);
  return false;
}

}  // namespace

bool KeyScriptParser::Line(std::string_view line, std::string* why) {
  ++number_;
  if (number_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || words[0][0] == '#') return true;  // blank, or a comment
  // Only a failure needs the line's place, a million good lines do not.
  const auto where = [&] { return Printable(name_) + ":" + std::to_string(number_) + ": "; };
  KeyEvent e;
  const std::string_view frame = words[0];
  const auto [end, ec] = std::from_chars(frame.data(), frame.data() + frame.size(), e.frame);
  if (ec != std::errc() || end != frame.data() + frame.size() || e.frame == 0)
    return Fail(why, where() + "bad frame number " + Quoted(frame) + " (frames count from 1)");
  if (words.size() < 2) return Fail(why, where() + "a key or Close must follow the frame number");
  const std::string_view key = words[1];
  if (key == "Close") {
    if (words.size() > 2)
      return Fail(why, where() + "nothing may follow Close, found " + Quoted(words[2]));
    e.kind = KeyEventKind::Close;
    events_.push_back(e);
    return true;
  }
  const std::optional<Key> k = KeyNamed(key);
  if (!k) {
    // Every name a script may give, so that a slip of case ("blueleft") shows its fix.
    std::string names;
    for (const std::string_view name : kKeyNames) (names += ' ') += name;
    return Fail(why, where() + "unknown key " + Quoted(key) + " (one of" + names + ", or Close)");
  }
  e.key = *k;
  const std::string_view kind = words.size() > 2 ? words[2] : std::string_view();
  if (kind == "down")
    e.kind = KeyEventKind::Down;
  else if (kind == "up")
    e.kind = KeyEventKind::Up;
  else if (kind == "press")
    e.kind = KeyEventKind::Press;
  else
    return Fail(why, where() + "expected down, up or press after the key" +
                         (kind.empty() ? std::string() : ", found " + Quoted(kind)));
  if (words.size() > 3) return Fail(why, where() + "too many words, from " + Quoted(words[3]));
  events_.push_back(e);
  return true;
}

bool KeyScriptParser::Feed(std::string_view bytes, std::string* why) {
  total_ += bytes.size();
  if (total_ > kMaxKeyFileBytes)
    return Fail(why, Printable(name_) + ": longer than " + std::to_string(kMaxKeyFileBytes) +
                         " bytes, more than any key file needs");
  while (!bytes.empty()) {
    const size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    // Tested before the piece is copied, which keeps partial_ within the limit. The line in hand
    // has not been through Line yet, hence number_ + 1.
    if (partial_.size() + piece.size() > kMaxKeyLineBytes)
      return Fail(why, Printable(name_) + ":" + std::to_string(number_ + 1) +
                           ": a line longer than " + std::to_string(kMaxKeyLineBytes) + " bytes");
    if (newline == std::string_view::npos) {
      partial_ += piece;
      return true;
    }
    bool ok;
    // A line lying wholly in these bytes is parsed in place. One split between calls, such as "5 Z
    // do" and then "wn", is joined in partial_ first, which is cleared only after Line has
    // finished with its views into it.
    if (partial_.empty()) {
      ok = Line(piece, why);
    } else {
      partial_ += piece;
      ok = Line(partial_, why);
      partial_.clear();
    }
    if (!ok) return false;
    bytes.remove_prefix(newline + 1);
  }
  return true;
}

bool KeyScriptParser::Finish(std::string* why) {
  // Text that ends in a newline leaves nothing here, so no extra line is counted.
  if (partial_.empty()) return true;
  const std::string last = std::move(partial_);
  partial_.clear();
  return Line(last, why);
}

bool ParseKeyScript(std::string_view text, const std::string& name, std::vector<KeyEvent>* events,
                    std::string* why) {
  KeyScriptParser parser(name);
  // On success the caller's list is replaced, whereas ReadKeyFile adds to it.
  if (!parser.Feed(text, why) || !parser.Finish(why)) return false;
  *events = std::move(parser.events());
  return true;
}

bool ReadKeyFile(const std::string& file, std::vector<KeyEvent>* events, std::string* why) {
  const std::string name = Printable(file);
  // Blocking: a pipe's writer may take its time.
#ifdef _WIN32
  // Windows' C library reads text mode unless told, and its descriptors are not inherited.
  // The name is UTF-8, which only the wide call takes whole.
  const int fd = ::_wopen(PathFromUtf8(file).c_str(), O_RDONLY | O_BINARY);
#else
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) return Fail(why, "cannot read " + name + ": " + std::strerror(errno));
  struct stat st;
  std::string reason;
  if (::fstat(fd, &st) != 0)
    reason = std::string(std::strerror(errno));
  else if (S_ISDIR(st.st_mode))
    reason = "it is a folder, not a file";
  else if (S_ISBLK(st.st_mode))
    reason = "it is a block device, not a key file";
  if (!reason.empty()) {
    ::close(fd);
    return Fail(why, "cannot read " + name + ": " + reason);
  }
  KeyScriptParser parser(file);
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = Fail(why, "cannot read " + name + ": " + std::strerror(errno));
      break;
    }
    if (n == 0) {
      ok = parser.Finish(why);
      break;
    }
    if (!parser.Feed(std::string_view(buffer, static_cast<size_t>(n)), why)) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  if (!ok) return false;
  events->insert(events->end(), parser.events().begin(), parser.events().end());
  return true;
}

}  // namespace marule
