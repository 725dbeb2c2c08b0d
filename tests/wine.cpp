#include "wine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "test_support.h"

namespace marule::test {

namespace {

std::string EnvCommand(const std::vector<std::string>& variables) {
  std::string env = "env";
  for (const std::string& v : variables) env += " " + Quoted(v);
  return env;
}

std::filesystem::path DesktopPrefix() {
  return BuildDir() / "wine-desktop";
}

}  // namespace

std::filesystem::path WindowsBuild() {
#ifdef MARULE_WINDOWS_BUILD
  return MARULE_WINDOWS_BUILD;
#else
  return {};
#endif
}

std::string WineMissing() {
  if (std::system("command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1") != 0)
    return "Wine is not installed (scripts/install-deps windows installs it): the Windows build "
           "is not tested here";
  return {};
}

std::filesystem::path SharedWinePrefix() {
  return BuildDir() / "wine";
}

std::vector<std::string> WineVariables(const std::filesystem::path& prefix) {
  return {"WINEPREFIX=" + prefix.string(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

void StartWine(const std::vector<std::string>& variables) {
  // flock -o: the services started must not hold the lock after it. The server stays for
  // a while after its last program (in seconds), for the next test, and then ends, so the
  // suite leaves nothing running.
  const std::string start = EnvCommand(variables) + " flock -o " +
                            Quoted(BuildDir() / "wine.lock") +
                            " sh -c 'wineserver -p30; wineboot -i' </dev/null >/dev/null 2>&1";
  std::system(start.c_str());
}

std::string WineCommand() {
  StartWine();
  return EnvCommand(WineVariables()) + " wine ";
}

WineDesktop::WineDesktop(const std::string& display, const std::string& locale) {
  lock_ = ::open((BuildDir() / "wine-desktop.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX);
  variables_ = WineVariables(DesktopPrefix());
  variables_.push_back("DISPLAY=" + display);
  variables_.push_back("LC_ALL=" + locale);
  StartWine(variables_);
}

WineDesktop::~WineDesktop() {
  const std::string stop = EnvCommand(variables_) + " wineserver -k </dev/null >/dev/null 2>&1";
  std::system(stop.c_str());
  // Until the server has gone, the next test's programs would still find it.
  const std::string wait = EnvCommand(variables_) + " wineserver -w </dev/null >/dev/null 2>&1";
  std::system(wait.c_str());
  if (lock_ >= 0) ::close(lock_);
}

}  // namespace marule::test
