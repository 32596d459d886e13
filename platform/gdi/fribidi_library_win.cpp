#include "platform/gdi/fribidi_library.h"

namespace marrowby::platform::gdi {

// On Windows FriBidi is linked static into the program: the table is filled
// with its functions directly, and an entry left out here leaves the table
// unusable rather than null at a call.
const FriBidiFunctions* FriBidi() {
  static const FriBidiFunctions* const ready = [] {
    static FriBidiFunctions f;
    f.get_bidi_types = &fribidi_get_bidi_types;
    f.get_par_direction = &fribidi_get_par_direction;
    f.get_bracket_types = &fribidi_get_bracket_types;
    f.get_par_embedding_levels_ex = &fribidi_get_par_embedding_levels_ex;
    f.reorder_line = &fribidi_reorder_line;
    f.get_mirror_char = &fribidi_get_mirror_char;
    const bool complete = f.BindAll([](auto& function, const char*) { return function != nullptr; });
    return complete ? &f : nullptr;
  }();
  return ready;
}

std::string FriBidiLoadError() {
  return FriBidi() ? std::string() : "FriBidi: a function is missing from the linked table";
}

}  // namespace marrowby::platform::gdi
