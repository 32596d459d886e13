#pragma once
// Percent-encoding of URL parts (RFC 3986): what the card's URLs carry in
// their path segments and query values, and the file name of a header
// parameter (RFC 8187).
#include <string>
#include <string_view>

namespace marrowby::platform {

// "%HH" becomes the byte HH (either case); every other byte stays as it is
// ('+' too: a path is not a form). False, with `out` unspecified, on a '%'
// not followed by two hex digits.
bool PercentDecode(std::string_view in, std::string& out);

// Every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~) as "%HH", so the
// text is one path segment or query value whatever it holds.
std::string PercentEncode(std::string_view bytes);

}  // namespace marrowby::platform
