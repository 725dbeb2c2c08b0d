// Processes started by the game's own libraries (SDL shows a message box from one) must
// not outlive the game: the way to tie them to it is each system's own
// (child_processes_linux.cpp, ...).
#pragma once

namespace marule {

// From now on every process forked from this one ends when this one does.
void EndChildProcessesWithThisOne();

}  // namespace marule
