// A private Xvfb on a display number it picks itself (-displayfd), for the real-window
// tests and benchmarks. Needs no X library: the callers connect however they like.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace marule::test {

class Xvfb {
 public:
  explicit Xvfb(const std::string& screen = "800x600x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Xvfb on a display number of its own choosing, only when no display is set: the
// benchmarks' real windows then open there, and DISPLAY is unset again at the end.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    if (std::getenv("DISPLAY")) return;
    server_.emplace();
    if (!server_->name().empty()) setenv("DISPLAY", server_->name().c_str(), 1);
  }
  ~PrivateDisplay() {
    if (server_) unsetenv("DISPLAY");
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

 private:
  std::optional<Xvfb> server_;
};

}  // namespace marule::test
