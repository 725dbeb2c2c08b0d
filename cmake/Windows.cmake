# The Windows build (`make windows`): the game and the headless runner cross-compiled with
# mingw-w64 (cmake/mingw-w64-x86_64.cmake), against the libraries scripts/build-windows-deps
# cross-builds from Debian's sources. Every executable is linked statically, so the game
# folder holds the executables and the data and nothing else. The data (chara.bmp, the text
# bake, snd/) comes from the native build, whose tools draw, render and compose it, as the
# browser build's does; the text is drawn from the bake here too, so no font library is
# needed.
set(MARULE_NATIVE_BUILD "" CACHE PATH "the native build folder whose data the game ships")
if(NOT EXISTS "${MARULE_NATIVE_BUILD}/text.bake")
  message(FATAL_ERROR "MARULE_NATIVE_BUILD must name a built native folder (make build)")
endif()
# The tune's recording (Ogg Vorbis), which plays where the desktop may synthesise
# snd/bgm.mid live: the native build's snd/bgm.ogg, which Linux and the browser play too.
if(NOT EXISTS "${MARULE_NATIVE_BUILD}/snd/bgm.ogg")
  message(FATAL_ERROR "the native build in ${MARULE_NATIVE_BUILD} has no snd/bgm.ogg")
endif()

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# No DLL beside the game: the C and C++ runtimes and the threads library are linked in;
# no symbols, which only a debugger would read; no link time in the header, so the same
# sources give the same bytes.
add_link_options(-static -static-libgcc -static-libstdc++ -s -Wl,--no-insert-timestamp)
# Windows' headers without their min and max macros, the rarely used parts and GDI (SDL
# draws; its RGB macro would hide the game's own); the wide versions of every call.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN NOGDI UNICODE _UNICODE)
# Optimised as the native build is (-O2): at -O3 GCC 12 warns of overlapping copies inside
# libstdc++'s own strings that cannot happen (GCC bug 105329).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

include(cmake/Layers.cmake)
include(cmake/GameLayers.cmake)
marule_layer(platform/headless USES platform draw match)
target_compile_definitions(marule_app PRIVATE MARULE_DATADIR_FROM_BINDIR=".")
set_source_files_properties(src/draw/surface.cpp src/draw/text.cpp PROPERTIES
  COMPILE_OPTIONS -O3)

# The SDL backend without what only the Linux desktop has: FluidSynth, ALSA, its media
# device on them (windows_media_win32.cpp plays the tune's recording instead).
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
marule_layer(platform/sdl USES platform draw match files
  EXCEPT sdl_media.cpp tune_synth.cpp held_sound_font.cpp sound_log.cpp
  LIBS SDL2::SDL2-static SDL2_mixer::SDL2_mixer-static)

# The game: a program with a window (no console of its own), its timer resolution from
# winmm.
# Its icon is drawn by the native build (gen_chara's PNGs), put together here; the
# resources are compiled by windres directly, which takes none of the compilers' options.
set(MARULE_ICO ${CMAKE_BINARY_DIR}/marule.ico)
set(ICON_PNGS)
foreach(size 16 24 32 48 64 256)
  list(APPEND ICON_PNGS ${MARULE_NATIVE_BUILD}/icons/${size}x${size}/io.github.marule.Marule.png)
endforeach()
add_custom_command(OUTPUT ${MARULE_ICO}
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/windows/make-ico ${MARULE_ICO} ${ICON_PNGS}
  DEPENDS ${ICON_PNGS} ${CMAKE_SOURCE_DIR}/tools/windows/make-ico)
configure_file(data/windows/marule.rc.in ${CMAKE_BINARY_DIR}/marule.rc @ONLY)
set(MARULE_RES ${CMAKE_BINARY_DIR}/marule-resources.o)
add_custom_command(OUTPUT ${MARULE_RES}
  COMMAND ${CMAKE_RC_COMPILER} -O coff ${CMAKE_BINARY_DIR}/marule.rc ${MARULE_RES}
  DEPENDS ${CMAKE_BINARY_DIR}/marule.rc ${MARULE_ICO}
    ${CMAKE_SOURCE_DIR}/data/windows/marule.manifest)
add_executable(marule WIN32 src/main_win32.cpp ${MARULE_RES})
marule_sees(marule app draw draw/baked files lang match platform platform/sdl render sound title)
target_link_libraries(marule PRIVATE marule_app marule_platform_sdl marule_draw_baked winmm)
target_compile_definitions(marule PRIVATE MARULE_VERSION="${PROJECT_VERSION}")
add_dependencies(marule marule_windows_data)

# The data, staged beside the executables as the game expects it.
file(GLOB NATIVE_SOUNDS RELATIVE ${MARULE_NATIVE_BUILD}
  ${MARULE_NATIVE_BUILD}/snd/*.wav ${MARULE_NATIVE_BUILD}/snd/*.mid
  ${MARULE_NATIVE_BUILD}/snd/bgm.ogg)
set(DATA_FILES)
foreach(file chara.bmp text.bake ${NATIVE_SOUNDS})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${MARULE_NATIVE_BUILD}/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${MARULE_NATIVE_BUILD}/${file})
  list(APPEND DATA_FILES ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(marule_windows_data ALL DEPENDS ${DATA_FILES})

# The headless runner: the very source of the native one, its text from the bake.
add_executable(marule-headless tools/headless/main.cpp tools/headless/trace.cpp
  tools/headless/png.cpp tools/headless/host_win32.cpp tools/headless/host_baked_text.cpp
  tools/headless/output_file.cpp
  tests/support/key_script.cpp)
marule_sees(marule-headless app draw draw/baked files lang match platform platform/headless
  render sound title)
target_include_directories(marule-headless PRIVATE tools tests)  # support/scripted_player.h
target_link_libraries(marule-headless PRIVATE marule_app marule_platform_headless
  marule_draw_baked)
add_dependencies(marule-headless marule_windows_data)
# Its entry takes the arguments wide (wmain), so file names may hold any character.
target_link_options(marule-headless PRIVATE -municode)

# The files layer as a program of its own, which the tests run under Wine on folders they
# make (tests/windows_files_test.cpp).
add_executable(read_data_file tests/windows/read_data_file.cpp)
marule_sees(read_data_file files)
target_link_libraries(read_data_file PRIVATE marule_files)
target_link_options(read_data_file PRIVATE -municode)
