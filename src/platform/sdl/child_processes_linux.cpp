#include "platform/sdl/child_processes.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <csignal>

namespace marule {

void EndChildProcessesWithThisOne() {
  // A fork handler is the one way into a library's own fork: each child asks the kernel
  // for SIGKILL when its parent ends.
  pthread_atfork(nullptr, nullptr, [] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

}  // namespace marule
