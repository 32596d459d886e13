# cmake -DINPUT=<file.mo> -DSYMBOL=<name> -DOUTPUT=<file.cpp> -P embed_catalog.cmake
#
# Writes a compiled message catalog as a byte array SYMBOL and its size
# SYMBOLSize, in namespace marrowby::cli (cli/translation.cpp reads it).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "// Made by cli/embed_catalog.cmake from a catalog msgfmt compiled; do not edit.
#include <cstddef>

namespace marrowby::cli {

extern const unsigned char ${SYMBOL}[] = {
${bytes}0};
extern const std::size_t ${SYMBOL}Size = ${size};

}  // namespace marrowby::cli
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
