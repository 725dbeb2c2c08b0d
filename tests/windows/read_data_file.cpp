// read_data_file.exe FOLDER NAME CAP: the files layer's ReadDataFile as a Windows program,
// for the tests under Wine. Prints "read N bytes" and ends with 0, or prints why the file
// was refused and ends with 1. Its arguments are taken as the system hands them over,
// wide, so a folder may have any name.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "files/data_file.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: read_data_file FOLDER NAME CAP\n", stderr);
    return 2;
  }
  std::string why;
  const auto bytes =
      marule::ReadDataFile(argv[1], argv[2], std::wcstoull(argv[3], nullptr, 10), &why);
  if (!bytes) {
    std::printf("refused: %s\n", why.c_str());
    return 1;
  }
  std::printf("read %zu bytes\n", bytes->size());
  return 0;
}
