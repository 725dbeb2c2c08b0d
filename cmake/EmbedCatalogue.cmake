# cmake -DMO=FILE.mo -DOUT=FILE.cpp -P EmbedCatalogue.cmake: writes the compiled English
# catalogue into a C++ source as a byte array, the one EnglishCatalogue() hands out
# (src/lang/texts.h). Linked in, it serves the desktop and the browser alike, without a
# catalogue to look up on the system.
file(READ ${MO} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Lines of 16 bytes, for a file a person can still open.
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUT}
  "// Generated from po/en.po by msgfmt and cmake/EmbedCatalogue.cmake: do not edit.\n"
  "#include \"lang/texts.h\"\n\n"
  "namespace marule {\n\n"
  "namespace {\n"
  "constexpr uint8_t kEnglish[${size}] = {\n  ${bytes}\n};\n"
  "}  // namespace\n\n"
  "std::span<const uint8_t> EnglishCatalogue() {\n  return kEnglish;\n}\n\n"
  "}  // namespace marule\n")
