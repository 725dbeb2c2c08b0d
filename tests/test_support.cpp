/*
 * Runs shell commands with their standard error caught in a temporary file, and plays scripted
 * headless games to capture one frame's picture.
 */
#include "test_support.h"

#include <sys/wait.h>

#include <cstdlib>

namespace marule::test {

int RunProgram(const std::string& command, std::string* err) {
  TempDir dir;
  const auto errFile = dir.path() / "stderr";
  // The redirection binds to the last command only: of "a; b", just b's errors are caught.
  const std::string full = command + " 2>" + errFile.string();
  const int status = std::system(full.c_str());
  std::ifstream in(errFile);
  err->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Surface HeadlessPicture(std::vector<KeyEvent> keys, uint32_t frame) {
  HeadlessConfig config;
  config.events = std::move(keys);
  config.closeAfterFrames = frame;
  Headless h(std::move(config));
  Surface shown;
  h.platform.onFrameEnd = [&](uint32_t f) {
    // If the run ends before this frame, the returned surface stays default-constructed.
    if (f == frame) shown = h.platform.shown();
  };
  h.window.Run();
  h.platform.Finish();
  return shown;
}

}  // namespace marule::test
