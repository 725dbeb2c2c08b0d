# The browser build (`make web`): the program compiled with emscripten, and beside it the
# page, its glue and the data, a folder of static files (site/) that any web server can
# serve. No emscripten port is used: those download their sources, and the page talks to
# the browser itself. The data (chara.bmp, the text bake, snd/, icons/) comes from the
# native build, whose tools draw, render and compose it (the tune's recording too).
set(MARULE_NATIVE_BUILD "" CACHE PATH "the native build folder whose data the page serves")
if(NOT EXISTS "${MARULE_NATIVE_BUILD}/chara.bmp")
  message(FATAL_ERROR "MARULE_NATIVE_BUILD must name a built native folder (make build)")
endif()
set(SITE ${CMAKE_BINARY_DIR}/site)
set(WEB ${CMAKE_SOURCE_DIR}/web)
# The page's scripts, one for each of its concerns (web/page/start.js says which); index.html
# loads them in this order, each using only those before it while it runs (guard.js, which
# watches the others load, before constants.js).
set(MARULE_PAGE_SCRIPTS page/guard.js page/hooks.js page/layout.js page/audio.js
  page/clock.js page/input.js page/start.js)

# The game's C++ uses exceptions (an unreadable sprite sheet), which emscripten leaves out
# unless asked. It catches them in one place only, GameWindow::Run (named as the compiler
# mangles it): every call elsewhere stays a plain call, which a throw passes through, not
# a costly trip through the page's glue. Asyncify lets a frame wait return to the browser
# and resume the game's own stack; the frame wait is the one call that sleeps (in its
# deadline, or where a test holds the game at a frame's start).
set(MARULE_WEB_CATCHING -fexceptions "-sEXCEPTION_CATCHING_ALLOWED=[_ZN6marule10GameWindow3RunEv]")
add_compile_options(${MARULE_WEB_CATCHING})
set(MARULE_WEB_LINK_OPTIONS
  ${MARULE_WEB_CATCHING}
  -sENVIRONMENT=web
  -sASYNCIFY
  -sASYNCIFY_IMPORTS=marule_host_sleep_until,marule_host_frame_begins
  # The game's stack at a frame wait (the title or match loop and what they call) is
  # saved here while the page runs.
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
  --js-library ${WEB}/library.js)

# The game's layers that need no SDL and no font library, and the web backend.
include(cmake/Layers.cmake)
include(cmake/GameLayers.cmake)
marule_layer(platform/web USES platform draw match)
# The page's data folder is fixed (/data); the installed layout does not apply.
target_compile_definitions(marule_app PRIVATE MARULE_DATADIR_FROM_BINDIR=".")
set_source_files_properties(src/draw/surface.cpp src/draw/text.cpp PROPERTIES
  COMPILE_OPTIONS -O3)

# marule_site(FOLDER PROGRAM READ [TESTS FOLDER] DATA...): a page in FOLDER that runs
# PROGRAM (built as marule.js and marule.wasm) and serves DATA from the native build
# (snd/bgm.ogg: the tune's recording); the page fetches the files the list variable READ
# names before the program starts. With TESTS, the same site again in that folder for the
# browser tests and benchmarks, whose page alone takes a hold from its address. Its
# constants.js, the numbers it shares with the game, is written from the game's headers by
# the native build (tools/web_constants). Everything is staged under its own name first;
# tools/web/finish-site then writes FOLDER: versioned names, the service worker's list,
# the compressed copies.
set(SITE_ALL)
function(marule_site folder program read)
  get_filename_component(name ${folder} NAME)
  set(data ${ARGN})
  set(tests)
  if(data MATCHES "^TESTS;")
    list(GET data 1 tests)
    list(REMOVE_AT data 0 1)
    set(tests --tests ${tests})
  endif()
  set(stage ${CMAKE_BINARY_DIR}/stage/${name})
  target_link_options(${program} PRIVATE ${MARULE_WEB_LINK_OPTIONS})
  set_target_properties(${program} PROPERTIES
    OUTPUT_NAME marule SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${stage}
    LINK_DEPENDS ${WEB}/library.js)
  string(REPLACE ";" " " DATA_FILES "${${read}}")
  configure_file(${WEB}/index.html ${stage}/index.html @ONLY)
  set(outputs ${stage}/index.html)
  foreach(file ${MARULE_PAGE_SCRIPTS} page.css sw.js manifest.webmanifest)
    configure_file(${WEB}/${file} ${stage}/${file} COPYONLY)
    list(APPEND outputs ${stage}/${file})
  endforeach()
  add_custom_command(OUTPUT ${stage}/constants.js
    COMMAND ${CMAKE_COMMAND} -E copy ${MARULE_NATIVE_BUILD}/web-constants.js
      ${stage}/constants.js
    DEPENDS ${MARULE_NATIVE_BUILD}/web-constants.js)
  list(APPEND outputs ${stage}/constants.js)
  foreach(file ${data})
    set(from ${MARULE_NATIVE_BUILD}/${file})
    if(file MATCHES "^icons/([0-9]+)[.]png$")
      set(from ${MARULE_NATIVE_BUILD}/icons/${CMAKE_MATCH_1}x${CMAKE_MATCH_1}/io.github.marule.Marule.png)
    endif()
    add_custom_command(OUTPUT ${stage}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${from} ${stage}/${file}
      DEPENDS ${from})
    list(APPEND outputs ${stage}/${file})
  endforeach()
  set(finished ${CMAKE_BINARY_DIR}/stage/${name}.finished)
  # finish-site takes every file of the stage: one an older build staged and this one no
  # longer makes (a script renamed) goes, and the site is finished again without it, or
  # the site would still serve and cache it.
  file(GLOB_RECURSE staged ${stage}/*)
  list(REMOVE_ITEM staged ${outputs} ${stage}/marule.js ${stage}/marule.wasm)
  if(staged)
    file(REMOVE ${staged} ${finished})
  endif()
  add_custom_command(OUTPUT ${finished}
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/web/finish-site ${tests} ${stage}
      ${folder} ${${read}}
    COMMAND ${CMAKE_COMMAND} -E touch ${finished}
    DEPENDS ${outputs} ${program} ${CMAKE_SOURCE_DIR}/tools/web/finish-site
    COMMENT "Finishing the page in ${name}/: versioned names, the offline cache, compressed copies")
  set(SITE_ALL ${SITE_ALL} ${finished} PARENT_SCOPE)
endfunction()

# The game's page.
add_executable(marule_web src/main_web.cpp)
marule_sees(marule_web app draw draw/baked files lang match platform platform/web render sound title)
target_link_libraries(marule_web PRIVATE marule_app marule_platform_web marule_draw_baked)
file(GLOB NATIVE_WAVES RELATIVE ${MARULE_NATIVE_BUILD} ${MARULE_NATIVE_BUILD}/snd/*.wav)
set(GAME_READS chara.bmp text.bake)
# Beside it, the same for the tests (test-site/), never to be served to players.
marule_site(${SITE} marule_web GAME_READS TESTS ${CMAKE_BINARY_DIR}/test-site chara.bmp
  text.bake ${NATIVE_WAVES} snd/bgm.ogg icons/16.png icons/32.png icons/48.png icons/256.png
  icons/192.png icons/512.png)
# Asyncify instruments only the functions that can be on the stack at a frame wait
# (frame_wait_stack.txt, by their names in the wasm, '*' for any ending): from main
# through GameWindow::Run and the title's and the match's loops to the two waits. Run and
# the closing curtain are listed for builds that do not inline them; the link warns of
# names it does not find. Left to itself, asyncify must assume that any call through a
# pointer can sleep, and instruments most of the game. A new caller of WaitFrame joins
# the list.
target_link_options(marule_web PRIVATE -sASYNCIFY_ONLY=@${WEB}/frame_wait_stack.txt)
set_property(TARGET marule_web APPEND PROPERTY LINK_DEPENDS ${WEB}/frame_wait_stack.txt)

# The list is kept by hand, and a function missing from it breaks the page at its first
# frame only: the build checks it (tools/web/check-frame-wait-stack). The page's link
# writes asyncify's advice on what it instrumented; a second program of the same sources,
# for the analysis only (not inlined, its virtual calls made direct where a method has one
# implementation), is linked with asyncify left to find the waits' callers itself. Its
# compile makes bitcode only, and both links take seconds; each runs when its inputs change.
set(FRAME_WAIT_ADVICE ${CMAKE_BINARY_DIR}/frame-wait-stack)
target_link_options(marule_web PRIVATE -sASYNCIFY_ADVISE)
set_property(TARGET marule_web PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_SOURCE_DIR}/tools/web/stdout-to ${FRAME_WAIT_ADVICE}/instrumented.txt")
get_property(FRAME_WAIT_LAYERS GLOBAL PROPERTY MARULE_LAYER_TARGETS)
set(FRAME_WAIT_SOURCES src/main_web.cpp)
foreach(layer ${FRAME_WAIT_LAYERS})
  get_target_property(layer_sources ${layer} SOURCES)
  list(APPEND FRAME_WAIT_SOURCES ${layer_sources})
endforeach()
add_executable(marule_web_frame_wait_analysis ${FRAME_WAIT_SOURCES})
marule_sees(marule_web_frame_wait_analysis app draw draw/baked files lang match platform
  platform/web render sound title)
target_compile_definitions(marule_web_frame_wait_analysis PRIVATE MARULE_DATADIR_FROM_BINDIR=".")
set(FRAME_WAIT_ANALYSIS -flto -fwhole-program-vtables -fvisibility=hidden)
target_compile_options(marule_web_frame_wait_analysis PRIVATE -fno-inline ${FRAME_WAIT_ANALYSIS})
target_link_options(marule_web_frame_wait_analysis PRIVATE ${FRAME_WAIT_ANALYSIS}
  ${MARULE_WEB_CATCHING} -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_ADVISE -sASYNCIFY_IGNORE_INDIRECT
  # The game's one catch calls through the page's invoke_ glue, which returns into it.
  -sASYNCIFY_IMPORTS=marule_host_sleep_until,marule_host_frame_begins,invoke_*
  -sALLOW_MEMORY_GROWTH=1 --js-library ${WEB}/library.js)
set_target_properties(marule_web_frame_wait_analysis PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${FRAME_WAIT_ADVICE} SUFFIX .js LINK_DEPENDS ${WEB}/library.js
  RULE_LAUNCH_LINK "${CMAKE_SOURCE_DIR}/tools/web/stdout-to ${FRAME_WAIT_ADVICE}/advice.txt")
add_custom_command(OUTPUT ${FRAME_WAIT_ADVICE}/checked
  COMMAND ${CMAKE_SOURCE_DIR}/tools/web/check-frame-wait-stack ${WEB}/frame_wait_stack.txt
    ${FRAME_WAIT_ADVICE}/instrumented.txt ${FRAME_WAIT_ADVICE}/advice.txt
  COMMAND ${CMAKE_COMMAND} -E touch ${FRAME_WAIT_ADVICE}/checked
  DEPENDS marule_web marule_web_frame_wait_analysis ${WEB}/frame_wait_stack.txt
    ${CMAKE_SOURCE_DIR}/tools/web/check-frame-wait-stack
  COMMENT "Checking that web/frame_wait_stack.txt names every function on a frame wait's stack")
add_custom_target(marule_web_frame_wait_check ALL DEPENDS ${FRAME_WAIT_ADVICE}/checked)

# The probe: the web backend under a small program of its own, whose page the tests use to
# check the glue itself (exact pixels, keys, gamepads, audio, fullscreen). Not served.
add_executable(marule_web_probe tools/web_probe/main.cpp)
marule_sees(marule_web_probe draw match platform platform/web)
target_link_libraries(marule_web_probe PRIVATE marule_platform_web)
set(PROBE_READS chara.bmp)
marule_site(${CMAKE_BINARY_DIR}/probe marule_web_probe PROBE_READS chara.bmp snd/seto.wav
  snd/bgm.ogg icons/16.png icons/32.png icons/48.png icons/256.png icons/192.png
  icons/512.png)

add_custom_target(marule_web_data ALL DEPENDS ${SITE_ALL})

# The headless runner for node: the very source of the native one, its text from the bake
# (tools/headless/host_node.cpp), reading and writing the machine's files directly
# (NODERAWFS). The native build's golden runs replay through it (tests/golden_test.cpp),
# which shows the WebAssembly build playing the same game frame for frame.
marule_layer(platform/headless USES platform draw match)
add_executable(marule_headless_node tools/headless/main.cpp tools/headless/trace.cpp
  tools/headless/png.cpp tools/headless/host_node.cpp tools/headless/host_baked_text.cpp
  tools/headless/output_file.cpp
  tests/support/key_script.cpp)
marule_sees(marule_headless_node app draw draw/baked files lang match platform platform/headless
  render sound title)
target_include_directories(marule_headless_node PRIVATE tools tests)  # support/scripted_player.h
target_link_libraries(marule_headless_node PRIVATE marule_app marule_platform_headless
  marule_draw_baked)
# The runner never sleeps (its clock is virtual), so it needs no asyncify; its exit code
# becomes node's.
target_link_options(marule_headless_node PRIVATE -fexceptions -sENVIRONMENT=node -sNODERAWFS=1
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  # Emscripten 3.1.6 compiles the module asynchronously through fetch() where it finds one,
  # and node 18 and later have one that takes no file path: compile it from the file, at once.
  -sWASM_ASYNC_COMPILATION=0)
set_target_properties(marule_headless_node PROPERTIES OUTPUT_NAME marule-headless SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/headless)
