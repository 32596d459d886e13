#include "platform/gdi/harfbuzz_library.h"

namespace marrowby::platform::gdi {

// On Windows HarfBuzz is linked static into the program: the table is
// filled with its functions directly, and an entry left out here leaves the
// table unusable rather than null at a call.
const HarfBuzzFunctions* HarfBuzz() {
  static const HarfBuzzFunctions* const ready = [] {
    static HarfBuzzFunctions f;
    f.blob_create = &hb_blob_create;
    f.blob_destroy = &hb_blob_destroy;
    f.face_create = &hb_face_create;
    f.face_destroy = &hb_face_destroy;
    f.font_create = &hb_font_create;
    f.font_destroy = &hb_font_destroy;
    f.font_set_scale = &hb_font_set_scale;
    f.font_get_glyph_h_advance = &hb_font_get_glyph_h_advance;
    f.buffer_create = &hb_buffer_create;
    f.buffer_destroy = &hb_buffer_destroy;
    f.buffer_allocation_successful = &hb_buffer_allocation_successful;
    f.buffer_clear_contents = &hb_buffer_clear_contents;
    f.buffer_add_utf16 = &hb_buffer_add_utf16;
    f.buffer_set_direction = &hb_buffer_set_direction;
    f.buffer_guess_segment_properties = &hb_buffer_guess_segment_properties;
    f.buffer_get_script = &hb_buffer_get_script;
    f.buffer_get_glyph_infos = &hb_buffer_get_glyph_infos;
    f.buffer_get_glyph_positions = &hb_buffer_get_glyph_positions;
    f.shape = &hb_shape;
    f.unicode_funcs_get_default = &hb_unicode_funcs_get_default;
    f.unicode_general_category = &hb_unicode_general_category;
    f.unicode_combining_class = &hb_unicode_combining_class;
    const bool complete = f.BindAll([](auto& function, const char*) { return function != nullptr; });
    return complete ? &f : nullptr;
  }();
  return ready;
}

std::string HarfBuzzLoadError() {
  return HarfBuzz() ? std::string() : "HarfBuzz: a function is missing from the linked table";
}

}  // namespace marrowby::platform::gdi
