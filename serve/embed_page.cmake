# cmake -DPAGE_DIR=<serve/page> -DOUTPUT=<file.cpp> -P embed_page.cmake
#
# Writes every regular file directly in PAGE_DIR as a byte array, with the
# table serve/page_assets.cpp reads. An empty or missing folder gives an empty
# table.
file(GLOB files LIST_DIRECTORIES false "${PAGE_DIR}/*")
list(SORT files)
set(arrays "")
set(rows "")
set(count 0)
foreach(path IN LISTS files)
  get_filename_component(name "${path}" NAME)
  if(name MATCHES "^\\." OR name MATCHES "[\"\\\\]")
    continue()
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char kFile${count}[] = {\n${bytes}0};\n")
  string(APPEND rows "    {\"${name}\", kFile${count}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  set(rows "    {\"\", nullptr, 0},\n")
endif()
file(WRITE "${OUTPUT}.new" "// Made by serve/embed_page.cmake from serve/page/; do not edit.
#include <cstddef>

namespace marrowby::serve {

struct EmbeddedPageFile {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};

namespace {
${arrays}}  // namespace

extern const EmbeddedPageFile kEmbeddedPageFiles[] = {
${rows}};
extern const std::size_t kEmbeddedPageFileCount = ${count};

}  // namespace marrowby::serve
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
