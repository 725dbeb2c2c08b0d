# The walls between the folders of src/.
#
# marule_layer(FOLDER [USES FOLDER...] [LIBS LIBRARY...] [EXCEPT FILE...]) makes the
# static library marule_<FOLDER, with _ for /> of src/FOLDER/*.cpp, but the files EXCEPT
# names (a build that has not what they need). It compiles against a view of src/
# holding only FOLDER's own headers and those of the folders it USES, so an include of
# any other folder's header does not compile. USES names every folder whose headers the
# layer's code or the headers it includes reach, and they are linked too. Before the
# layer compiles, check-includes reads its files' includes and names any across a wall
# ("render may not include title"), where the compiler would only find no such file.
#
# marule_sees(TARGET FOLDER...) gives any target such a view.
#
# A source whose name ends in the name of an operating system or a window system holds
# what only that one has, behind a small header of its own beside it: NAME_linux.cpp is
# built only for Linux, NAME_x11.cpp only where X11 may be (Unix but Apple's and the
# browser), NAME_win32.cpp only for Windows. Where NAME_win32.cpp is a whole other form
# of NAME.cpp (the files layer's POSIX walk), Windows builds it in NAME.cpp's place.

# Keeps, of the sources in the list variable VAR, those this system builds.
function(marule_system_sources var)
  set(kept)
  foreach(source ${${var}})
    if(source MATCHES "_linux[.]cpp$" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
      continue()
    elseif(source MATCHES "_x11[.]cpp$" AND (NOT UNIX OR APPLE OR EMSCRIPTEN))
      continue()
    elseif(source MATCHES "_win32[.]cpp$" AND NOT WIN32)
      continue()
    endif()
    string(REGEX REPLACE "[.]cpp$" "_win32.cpp" windows_form ${source})
    if(WIN32 AND EXISTS ${windows_form})
      continue()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

function(marule_sees target)
  set(view ${CMAKE_BINARY_DIR}/layer-views/${target})
  file(REMOVE_RECURSE ${view})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    file(MAKE_DIRECTORY ${view}/${folder})
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${view}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PRIVATE ${view})
endfunction()

function(marule_layer folder)
  cmake_parse_arguments(LAYER "" "" "USES;LIBS;EXCEPT" ${ARGN})
  string(REPLACE "/" "_" id ${folder})
  set(target marule_${id})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  marule_system_sources(sources)
  foreach(left_out ${LAYER_EXCEPT})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${folder}/${left_out})
  endforeach()
  add_library(${target} STATIC ${sources})
  marule_sees(${target} ${folder} ${LAYER_USES})
  file(GLOB checked CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp
    ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/layer-checks)
  set(stamp ${CMAKE_BINARY_DIR}/layer-checks/${id}.ok)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-includes ${CMAKE_SOURCE_DIR}/src ${folder}
      ${LAYER_USES} -- ${checked}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${checked} ${CMAKE_SOURCE_DIR}/cmake/check-includes
    COMMENT "Checking what src/${folder} includes"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
  foreach(used ${LAYER_USES})
    string(REPLACE "/" "_" used_id ${used})
    target_link_libraries(${target} PUBLIC marule_${used_id})
  endforeach()
  if(LAYER_LIBS)
    target_link_libraries(${target} PUBLIC ${LAYER_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY MARULE_LAYER_TARGETS ${target})
endfunction()
