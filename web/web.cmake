# The browser build (`make web`): the program compiled with emscripten, and beside it the
# page, its glue and the data, a folder of static files (site/) that any web server can
# serve. No emscripten port is used: those download their sources, and the page talks to
# the browser itself. The data (chara.bmp, snd/, icons/) comes from the native build,
# whose tools draw and compose it.
set(MARULE_NATIVE_BUILD "" CACHE PATH "the native build folder whose data the page serves")
if(NOT EXISTS "${MARULE_NATIVE_BUILD}/chara.bmp")
  message(FATAL_ERROR "MARULE_NATIVE_BUILD must name a built native folder (make build)")
endif()
set(SITE ${CMAKE_BINARY_DIR}/site)
set(WEB ${CMAKE_SOURCE_DIR}/web)

# The game's C++ uses exceptions (an unreadable sprite sheet), which emscripten leaves out
# unless asked. Asyncify lets a frame wait return to the browser and resume the game's own
# stack; the frame wait is the one call that sleeps.
add_compile_options(-fexceptions)
set(MARULE_WEB_LINK_OPTIONS
  -fexceptions
  -sENVIRONMENT=web
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=marule_host_sleep_until
  # The game's stack at a frame wait (the title or match loop and what they call) is
  # saved here while the page runs.
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
  --js-library ${WEB}/library.js)

# The web backend and the little it needs of the game.
add_executable(marule_web_probe tools/web_probe/main.cpp
  src/platform/web/web_platform.cpp src/platform/web/web_media.cpp
  src/app/surface.cpp src/sound/channels.cpp src/platform/clock.cpp)
target_include_directories(marule_web_probe PRIVATE src)
target_link_options(marule_web_probe PRIVATE ${MARULE_WEB_LINK_OPTIONS})
set_target_properties(marule_web_probe PROPERTIES
  OUTPUT_NAME marule SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${SITE}
  LINK_DEPENDS ${WEB}/library.js)

# The page. The program reads these data files at start-up; the page fetches them first.
set(DATA_FILES chara.bmp)
configure_file(${WEB}/index.html ${SITE}/index.html @ONLY)
configure_file(${WEB}/page.js ${SITE}/page.js COPYONLY)
configure_file(${WEB}/page.css ${SITE}/page.css COPYONLY)

# The data, as the native build made it; the tune rendered from its MIDI file.
set(SITE_DATA)
foreach(file chara.bmp)
  add_custom_command(OUTPUT ${SITE}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${MARULE_NATIVE_BUILD}/${file} ${SITE}/${file}
    DEPENDS ${MARULE_NATIVE_BUILD}/${file})
  list(APPEND SITE_DATA ${SITE}/${file})
endforeach()
file(GLOB NATIVE_WAVES ${MARULE_NATIVE_BUILD}/snd/*.wav)
foreach(wave ${NATIVE_WAVES})
  get_filename_component(name ${wave} NAME)
  add_custom_command(OUTPUT ${SITE}/snd/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${wave} ${SITE}/snd/${name}
    DEPENDS ${wave})
  list(APPEND SITE_DATA ${SITE}/snd/${name})
endforeach()
add_custom_command(OUTPUT ${SITE}/snd/bgm.opus
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SITE}/snd
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/render-tune ${MARULE_NATIVE_BUILD}/snd/bgm.mid
    ${SITE}/snd/bgm.opus
  DEPENDS ${MARULE_NATIVE_BUILD}/snd/bgm.mid ${CMAKE_SOURCE_DIR}/tools/web/render-tune
  COMMENT "Rendering the tune through FluidSynth")
list(APPEND SITE_DATA ${SITE}/snd/bgm.opus)
foreach(size 16 32 48 256)
  set(icon ${MARULE_NATIVE_BUILD}/icons/${size}x${size}/io.github.marule.Marule.png)
  add_custom_command(OUTPUT ${SITE}/icons/${size}.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${SITE}/icons/${size}.png
    DEPENDS ${icon})
  list(APPEND SITE_DATA ${SITE}/icons/${size}.png)
endforeach()
add_custom_target(marule_web_data ALL DEPENDS ${SITE_DATA})
