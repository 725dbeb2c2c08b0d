// Windows programs under Wine, for the tests of the Windows build (`make windows`), in Wine
// prefixes of the tests' own in the build folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace marule::test {

// The Windows build's game folder (marule.exe, marule-headless.exe and the data), or empty
// when this build was not given one.
std::filesystem::path WindowsBuild();

// Why Windows programs cannot run here ("Wine is not installed ..."), or empty.
std::string WineMissing();

// The prefix programs without a window share, run side by side.
std::filesystem::path SharedWinePrefix();

// The environment a Windows program runs in under the tests ("NAME=VALUE" each): the
// prefix, none of Wine's debugging chatter, and neither its .NET nor its HTML engine,
// which a new prefix would otherwise offer to download.
std::vector<std::string> WineVariables(const std::filesystem::path& prefix = SharedWinePrefix());

// Makes the prefix and starts Wine's services in it, in the environment given. Wine's
// background services, started by the first program of a session, keep whatever output
// that program had: a test reading the program through a pipe would wait for them
// forever. They are started here with their output sent away, under a lock, so tests
// running side by side share them.
void StartWine(const std::vector<std::string>& variables = WineVariables());

// What starts a Windows program under Wine from a shell, before the program's path, in the
// shared prefix, Wine started first.
std::string WineCommand();

// Wine with a desktop on the X display `display`, for one test at a time, in the locale
// `locale` (LC_ALL). Wine's desktop lives in a process of the prefix that outlasts the
// program which started it, on that program's display: one test's desktop would be gone
// with its X server when the next opened a window. Wine also fixes the user's display
// languages when its server starts, from LC_ALL. So the window tests take turns in a
// prefix of their own, and each ends its Wine, desktop and all, when it is done.
class WineDesktop {
 public:
  WineDesktop(const std::string& display, const std::string& locale);
  ~WineDesktop();
  WineDesktop(const WineDesktop&) = delete;
  WineDesktop& operator=(const WineDesktop&) = delete;
  // The environment of a program on this desktop.
  const std::vector<std::string>& variables() const { return variables_; }

 private:
  int lock_ = -1;
  std::vector<std::string> variables_;
};

}  // namespace marule::test
