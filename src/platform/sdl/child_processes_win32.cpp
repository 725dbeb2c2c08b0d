#include "platform/sdl/child_processes.h"

namespace marule {

void EndChildProcessesWithThisOne() {
  // SDL shows its boxes on Windows from the game's own process, through the system's
  // dialogs: there is no child to tie to the game.
}

}  // namespace marule
