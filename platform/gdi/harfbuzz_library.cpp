/*
 * Loads HarfBuzz on first request and fills a table of its function pointers by symbol name.
 * BindHarfBuzz looks up each name in turn, and HarfBuzz() builds the loader once and returns
 * whatever table it hands back. That answer, a table or null, is then returned unchanged for the
 * rest of the process.
 */
#include "platform/gdi/harfbuzz_library.h"

#include "platform/base/late_library.h"

namespace marrowby::platform::gdi {
namespace {

// The && chain short-circuits: the first name that fails to bind makes the whole result false, and
// later names are not looked up.
bool BindHarfBuzz(SharedLibrary& lib, HarfBuzzFunctions& f) {
  return lib.Bind(f.blob_create, "hb_blob_create") &&
         lib.Bind(f.blob_destroy, "hb_blob_destroy") &&
         lib.Bind(f.face_create, "hb_face_create") &&
         lib.Bind(f.face_destroy, "hb_face_destroy") &&
         lib.Bind(f.font_create, "hb_font_create") &&
         lib.Bind(f.font_destroy, "hb_font_destroy") &&
         lib.Bind(f.font_set_scale, "hb_font_set_scale") &&
         lib.Bind(f.font_get_glyph_h_advance, "hb_font_get_glyph_h_advance") &&
         lib.Bind(f.buffer_create, "hb_buffer_create") &&
         lib.Bind(f.buffer_destroy, "hb_buffer_destroy") &&
         lib.Bind(f.buffer_allocation_successful, "hb_buffer_allocation_successful") &&
         lib.Bind(f.buffer_clear_contents, "hb_buffer_clear_contents") &&
         lib.Bind(f.buffer_add_utf16, "hb_buffer_add_utf16") &&
         lib.Bind(f.buffer_guess_segment_properties, "hb_buffer_guess_segment_properties") &&
         lib.Bind(f.buffer_get_script, "hb_buffer_get_script") &&
         lib.Bind(f.buffer_get_glyph_infos, "hb_buffer_get_glyph_infos") &&
         lib.Bind(f.buffer_get_glyph_positions, "hb_buffer_get_glyph_positions") &&
         lib.Bind(f.shape, "hb_shape") &&
         lib.Bind(f.unicode_funcs_get_default, "hb_unicode_funcs_get_default") &&
         lib.Bind(f.unicode_general_category, "hb_unicode_general_category") &&
         lib.Bind(f.unicode_combining_class, "hb_unicode_combining_class");
}

}  // namespace

const HarfBuzzFunctions* HarfBuzz() {
  // Kept for the whole process: faces release their HarfBuzz fonts at exit.
  static auto* const library =
      new LateLibrary<HarfBuzzFunctions>(MARROWBY_HARFBUZZ_SONAME, BindHarfBuzz);
  // Function-local statics are initialised once, so concurrent first calls wait for a single Get
  // and then share its answer.
  static const HarfBuzzFunctions* const ready = library->Get();
  return ready;
}

}  // namespace marrowby::platform::gdi
