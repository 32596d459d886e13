# cmake -DINPUT=<file> -DSYMBOL=<name> -DNAMESPACE=<ns> -DOUTPUT=<file.cpp> -P embed_bytes.cmake
#
# Writes one file as a byte array SYMBOL (with a NUL after it, not counted)
# and its size SYMBOLSize, in namespace NAMESPACE: files that ride in a
# program (the OpenAPI document, the compiled message catalog).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new" "// Made by cmake/embed_bytes.cmake from ${name}; do not edit.
#include <cstddef>

namespace ${NAMESPACE} {

extern const unsigned char ${SYMBOL}[] = {
${bytes}0};
extern const std::size_t ${SYMBOL}Size = ${size};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
