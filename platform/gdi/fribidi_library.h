#pragma once
// FriBidi, loaded by the first line that may hold right-to-left text rather
// than at start-up: a card with Latin or Chinese names never maps it. Once
// loaded it stays for the rest of the process (platform/base/late_library.h). On Windows it is linked static and the
// same table is filled directly (fribidi_library_win.cpp).
// FriBidi is the Unicode Bidirectional Algorithm alone, a library of about
// 100 KiB with no dependencies; ICU would bring some 30 MiB of data for it.
#include <fribidi.h>

#include <string>

namespace marrowby::platform::gdi {

// The part of FriBidi that bidirectional text calls.
struct FriBidiFunctions {
  decltype(&fribidi_get_bidi_types) get_bidi_types = nullptr;
  decltype(&fribidi_get_par_direction) get_par_direction = nullptr;
  decltype(&fribidi_get_bracket_types) get_bracket_types = nullptr;
  decltype(&fribidi_get_par_embedding_levels_ex) get_par_embedding_levels_ex = nullptr;
  decltype(&fribidi_reorder_line) reorder_line = nullptr;
  decltype(&fribidi_get_mirror_char) get_mirror_char = nullptr;

  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(get_bidi_types, "fribidi_get_bidi_types") &&
           bind(get_par_direction, "fribidi_get_par_direction") &&
           bind(get_bracket_types, "fribidi_get_bracket_types") &&
           bind(get_par_embedding_levels_ex, "fribidi_get_par_embedding_levels_ex") &&
           bind(reorder_line, "fribidi_reorder_line") &&
           bind(get_mirror_char, "fribidi_get_mirror_char");
  }
};

// FriBidi's functions; the first call loads the library. Null when it
// cannot be loaded or lacks one of them, and then for the rest of the
// process: lines are then drawn in the order they are stored, each run of
// a right-to-left script still right to left (text_bidi.h).
const FriBidiFunctions* FriBidi();

// Why FriBidi() gave null (the loader's message, naming the library); empty
// when it did not or has not been called, so asking never loads anything.
std::string FriBidiLoadError();

}  // namespace marrowby::platform::gdi
