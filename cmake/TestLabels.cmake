# Every test's CTest labels, from its name, in one table: `ctest -L unit` runs the quick
# in-process tests alone, `ctest -LE slow` all but the long full forms. The labels:
#   unit     in-process tests of one layer or a few: the engine, drawing, the title, files
#   golden   the recorded runs of the headless runner (tests/golden/), native, under node
#            and under Wine
#   e2e      the game or the headless runner started as a program, or in a real X window
#   web      what needs the browser build: the pages in a browser, the runner under node
#   package  the installed tree and the Debian package's sources
#   windows  the Windows build's programs under Wine (also e2e)
#   fuzz     the fuzzers' short runs (in build-fuzz/)
#   slow     a long full form whose shortened or split forms run beside it under other
#            labels, so leaving it out (`-LE slow`) loses no kind of check
#
# A test's labels are those of the first pattern its name matches (a CMake regular
# expression), so a new test gets its labels from its name as it is added: a new test
# suite of one of these kinds joins its row, and any other test is a unit test.
set(MARULE_TEST_LABELS
  "^web\\.Game\\.PlayAMinute$"   "web,slow"
  "^web\\."                      "web"
  "^WebAssembly/Golden\\."       "golden,web"
  "^Runs/Golden\\."              "golden"
  "^fuzz\\."                     "fuzz"
  "^valgrind\\."                 "e2e"
  "^(RealWindow|SdlWindow|NoDisplay|BrokenGame|HeadlessRunner|VersusRunner|KeyStrokes|FrontDoor|CommandLine)\\." "e2e"
  "^NoAudioDevice\\.TheRealGame" "e2e"
  "^SpriteSheet\\.TheRunner"     "e2e"
  "^(Installed|DebianPackage)\\." "package"
  "^Windows/Golden\\."           "golden,windows,e2e"
  "^([A-Za-z]+/)?Windows"        "windows,e2e"
  "^windows\\."                  "windows,e2e"
  "."                            "unit")

# Gives each test named in marule_tests the labels of its row of marule_table: run here
# for the tests added with add_test, and by CTest for those GoogleTest's discovery lists.
set(MARULE_LABEL_CODE [=[
foreach(test IN LISTS marule_tests)
  set(table ${marule_table})
  while(table)
    list(POP_FRONT table pattern labels)
    if(test MATCHES "${pattern}")
      string(REPLACE "," ";" labels "${labels}")
      set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
      break()
    endif()
  endwhile()
endforeach()
]=])

# Labels every test of this folder: those added with add_test, now, and those the
# GoogleTest discovery of TARGETS finds, whose names are known only once the tests are
# listed: a script CTest reads after the discovery's own labels those. Called once, after
# the last test is added.
function(marule_label_tests)
  cmake_parse_arguments(LABEL "" "" "TARGETS" ${ARGN})
  get_property(marule_tests DIRECTORY PROPERTY TESTS)
  set(marule_table ${MARULE_TEST_LABELS})
  cmake_language(EVAL CODE "${MARULE_LABEL_CODE}")
  set(lists)
  foreach(target ${LABEL_TARGETS})
    string(APPEND lists " \${${target}_TESTS}")
  endforeach()
  set(script ${CMAKE_BINARY_DIR}/marule_test_labels.cmake)
  # The patterns' backslashes, as a quoted argument of the script spells them.
  string(REPLACE "\\" "\\\\" table "${MARULE_TEST_LABELS}")
  file(WRITE ${script} "# Written by cmake/TestLabels.cmake: each test's labels from its name.\n"
    "set(marule_tests${lists})\n"
    "set(marule_table \"${table}\")\n"
    "${MARULE_LABEL_CODE}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
