# Writes the bytes of INPUT as a C++ array into OUTPUT: cmake -DINPUT=... -DOUTPUT=... -DNAME=...
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the single long line every 32 bytes so that compilers and editors cope.
string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${NAME} at build time; do not edit.\n"
  "#include <cstddef>\n"
  "namespace korvel {\n"
  "extern const unsigned char builtin_font_bytes[] = {\n${bytes}\n};\n"
  "extern const std::size_t builtin_font_size = ${size};\n"
  "} // namespace korvel\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
