#pragma once
// Strong entity tags and If-None-Match (RFC 9110, 8.8.3 and 13.1.2). A card
// is a function of its URL and of the program that makes it, so its tag is a
// digest of both: a 304 costs no card.
#include <string>
#include <string_view>

namespace marrowby::serve {

// A quoted tag of 32 hex digits from the bytes that decide an answer's
// content. `program` names the build (its version and its resources), so a
// new build never answers 304 to an old card.
std::string EntityTag(std::string_view program, std::string_view content);

// Whether If-None-Match lets the answer go as 304: "*", or a list in which one
// tag matches by the weak comparison (W/ ignored), as the field requires.
// A malformed list matches nothing.
bool IfNoneMatchMatches(std::string_view ifNoneMatch, std::string_view tag);

}  // namespace marrowby::serve
