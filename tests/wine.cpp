#include "wine.h"

#include <cstdlib>

#include "test_support.h"

namespace marule::test {

namespace {

std::filesystem::path Prefix() {
  return BuildDir() / "wine";
}

// The environment every Wine program of the tests runs in: the tests' prefix, none of
// Wine's own debugging chatter, and neither its .NET nor its HTML engine, which the
// prefix would otherwise offer to download.
std::string WineEnvironment() {
  return "env WINEPREFIX=" + Quoted(Prefix()) + " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ";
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

std::string WineCommand() {
  const std::string env = WineEnvironment();
  const std::string start = env + "flock -o " + Quoted(BuildDir() / "wine.lock") +
                            " sh -c 'wineserver -p; wineboot -i' </dev/null >/dev/null 2>&1";
  std::system(start.c_str());
  return env + "wine ";
}

}  // namespace marule::test
