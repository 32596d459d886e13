#pragma once
// UTF-8 paths as the wide paths Windows' W functions take (the A functions,
// bound to the ANSI code page, are never called: a name outside it would be
// lost). Windows only: the *_win.cpp implementations convert at the edge.
#include <string>
#include <string_view>

namespace marrowby::platform {

// '/' becomes '\'. A path that does not fit MAX_PATH (260) is made absolute
// and given the "\\?\" prefix ("\\?\UNC\server\share\..." for a UNC path),
// which lifts the limit; shorter ones stay as given, relative ones too.
// Malformed UTF-8 becomes U+FFFD, which no file is named, so such a name
// fails with "not found" instead of reaching another file.
std::wstring WidePath(std::string_view utf8);

// A wide string from Windows (a path, an environment value) in UTF-8.
std::string NarrowFromWide(std::wstring_view wide);

// UTF-8 text as UTF-16 in wchar_t, with no path rules.
std::wstring WideFromNarrow(std::string_view utf8);

}  // namespace marrowby::platform
