// How much memory this process holds, for the long-play checks and the benchmarks that
// print it. Linux only: both read /proc/self; 0 where it cannot be read.
#pragma once

#include <unistd.h>

#include <cstdio>

namespace marule {

// Resident memory now, in KiB.
inline long ResidentKb() {
  long size = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The most resident memory the process has held so far, in KiB.
inline long PeakResidentKb() {
  long kb = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
    std::fclose(f);
  }
  return kb;
}

}  // namespace marule
