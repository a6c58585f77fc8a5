# Turns one binary file into a C++ source with two definitions:
#   extern const uint8_t NAME[];     the file's bytes followed by one zero byte
#   extern const uint32_t NAMESize;  the file's size (the zero byte not counted)
# Called at build time: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P embed_file.cmake
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
  file(SIZE "${INPUT}" size)
else()
  set(hex "")
  set(size 0)
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by cmake/embed_file.cmake; do not edit.\n"
  "#include <cstdint>\n"
  "extern const uint8_t ${NAME}[];\n"
  "extern const uint32_t ${NAME}Size;\n"
  "alignas(4) const uint8_t ${NAME}[] = {\n${bytes}0x00};\n"
  "const uint32_t ${NAME}Size = ${size};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
