# The English catalogue: po/en.po checked and compiled by msgfmt, then linked into the
# lang layer (see cmake/EmbedCatalogue.cmake). Included after the lang layer is made.
find_program(MSGFMT msgfmt)
if(NOT MSGFMT)
  message(FATAL_ERROR "msgfmt is missing: install gettext (scripts/install-deps does)")
endif()
set(MARULE_EN_PO ${CMAKE_SOURCE_DIR}/po/en.po)
set(MARULE_EN_MO ${CMAKE_BINARY_DIR}/po/en.mo)
set(MARULE_EN_CPP ${CMAKE_BINARY_DIR}/po/en_catalogue.cpp)
add_custom_command(OUTPUT ${MARULE_EN_MO}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/po
  # --check: the header, the format strings and the lines' ends agree with the Japanese.
  COMMAND ${MSGFMT} --check --statistics -o ${MARULE_EN_MO} ${MARULE_EN_PO}
  DEPENDS ${MARULE_EN_PO}
  COMMENT "Checking and compiling po/en.po")
add_custom_command(OUTPUT ${MARULE_EN_CPP}
  COMMAND ${CMAKE_COMMAND} -DMO=${MARULE_EN_MO} -DOUT=${MARULE_EN_CPP}
    -P ${CMAKE_SOURCE_DIR}/cmake/EmbedCatalogue.cmake
  DEPENDS ${MARULE_EN_MO} ${CMAKE_SOURCE_DIR}/cmake/EmbedCatalogue.cmake)
target_sources(marule_lang PRIVATE ${MARULE_EN_CPP})
