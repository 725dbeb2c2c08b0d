// Windows programs under Wine, for the tests of the Windows build (`make windows`), in a
// Wine prefix of the tests' own in the build folder.
#pragma once

#include <filesystem>
#include <string>

namespace marule::test {

// The Windows build's game folder (marule.exe, marule-headless.exe and the data), or empty
// when this build was not given one.
std::filesystem::path WindowsBuild();

// Why Windows programs cannot run here ("Wine is not installed ..."), or empty.
std::string WineMissing();

// What starts a Windows program under Wine, before the program's path: the prefix made
// and its services started first. Wine's background services, started by the first
// program of a session, keep whatever output that program had: a test reading the
// program through a pipe would wait for them forever. They are started here with their
// output sent away, once per test, under a lock, so tests running side by side share them.
std::string WineCommand();

}  // namespace marule::test
