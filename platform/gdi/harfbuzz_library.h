#pragma once
// HarfBuzz, loaded by the first line that is shaped rather than at start-up:
// with it come GLib, PCRE2 and graphite2, some milliseconds of mapping and
// relocation that a program which draws no text (--version, --help, the
// client tool) never pays. Once loaded it stays for the rest of the process
// (platform/base/late_library.h). On Windows it is linked static and the
// same table is filled directly (harfbuzz_library_win.cpp).
#include <hb.h>

#include <string>

namespace marrowby::platform::gdi {

// The part of HarfBuzz that faces and text shaping call.
struct HarfBuzzFunctions {
  decltype(&hb_blob_create) blob_create = nullptr;
  decltype(&hb_blob_destroy) blob_destroy = nullptr;
  decltype(&hb_face_create) face_create = nullptr;
  decltype(&hb_face_destroy) face_destroy = nullptr;
  decltype(&hb_font_create) font_create = nullptr;
  decltype(&hb_font_destroy) font_destroy = nullptr;
  decltype(&hb_font_set_scale) font_set_scale = nullptr;
  decltype(&hb_font_get_glyph_h_advance) font_get_glyph_h_advance = nullptr;
  decltype(&hb_buffer_create) buffer_create = nullptr;
  decltype(&hb_buffer_destroy) buffer_destroy = nullptr;
  decltype(&hb_buffer_allocation_successful) buffer_allocation_successful = nullptr;
  decltype(&hb_buffer_clear_contents) buffer_clear_contents = nullptr;
  decltype(&hb_buffer_add_utf16) buffer_add_utf16 = nullptr;
  decltype(&hb_buffer_set_direction) buffer_set_direction = nullptr;
  decltype(&hb_buffer_guess_segment_properties) buffer_guess_segment_properties = nullptr;
  decltype(&hb_buffer_get_script) buffer_get_script = nullptr;
  decltype(&hb_buffer_get_glyph_infos) buffer_get_glyph_infos = nullptr;
  decltype(&hb_buffer_get_glyph_positions) buffer_get_glyph_positions = nullptr;
  decltype(&hb_shape) shape = nullptr;
  decltype(&hb_unicode_funcs_get_default) unicode_funcs_get_default = nullptr;
  decltype(&hb_unicode_general_category) unicode_general_category = nullptr;
  decltype(&hb_unicode_combining_class) unicode_combining_class = nullptr;

  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(blob_create, "hb_blob_create") &&
           bind(blob_destroy, "hb_blob_destroy") &&
           bind(face_create, "hb_face_create") &&
           bind(face_destroy, "hb_face_destroy") &&
           bind(font_create, "hb_font_create") &&
           bind(font_destroy, "hb_font_destroy") &&
           bind(font_set_scale, "hb_font_set_scale") &&
           bind(font_get_glyph_h_advance, "hb_font_get_glyph_h_advance") &&
           bind(buffer_create, "hb_buffer_create") &&
           bind(buffer_destroy, "hb_buffer_destroy") &&
           bind(buffer_allocation_successful, "hb_buffer_allocation_successful") &&
           bind(buffer_clear_contents, "hb_buffer_clear_contents") &&
           bind(buffer_add_utf16, "hb_buffer_add_utf16") &&
           bind(buffer_set_direction, "hb_buffer_set_direction") &&
           bind(buffer_guess_segment_properties, "hb_buffer_guess_segment_properties") &&
           bind(buffer_get_script, "hb_buffer_get_script") &&
           bind(buffer_get_glyph_infos, "hb_buffer_get_glyph_infos") &&
           bind(buffer_get_glyph_positions, "hb_buffer_get_glyph_positions") &&
           bind(shape, "hb_shape") &&
           bind(unicode_funcs_get_default, "hb_unicode_funcs_get_default") &&
           bind(unicode_general_category, "hb_unicode_general_category") &&
           bind(unicode_combining_class, "hb_unicode_combining_class");
  }
};

// HarfBuzz's functions; the first call loads the library. Null when it cannot be loaded or lacks one of them, and
// then for the rest of the process: text is then placed glyph by glyph from
// the faces' character maps and advances (text_shaping.h).
const HarfBuzzFunctions* HarfBuzz();

// Why HarfBuzz() gave null (the loader's message, naming the library); empty
// when it did not or has not been called, so asking never loads anything.
std::string HarfBuzzLoadError();

}  // namespace marrowby::platform::gdi
