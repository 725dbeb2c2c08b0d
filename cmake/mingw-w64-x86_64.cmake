# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The posix thread model's
# compilers: the win32 one's libstdc++ has no std::thread or std::mutex in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MARULE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARULE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARULE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MARULE_MINGW}-windres)
# The cross-built libraries' prefix (CMAKE_PREFIX_PATH) and mingw-w64's own root are searched
# for headers and libraries, never the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${MARULE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The folder of the cross-built libraries (scripts/build-windows-deps), searched as a root
# of its own; CMake's test projects see it too.
if(MARULE_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MARULE_WINDOWS_DEPS})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARULE_WINDOWS_DEPS)
