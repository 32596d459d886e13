#pragma once
// What the HTTP layer reads in a request head beside Beast's parser: where
// the head ends and whether it keeps its bounds, judged on every byte
// received (the parser bounds each of its passes, not their sum), the Host
// field and the request target (RFC 9112, sections 2 to 3).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace marrowby::serve {

enum class HeadState {
  Incomplete,   // within the bounds so far: read on
  Whole,        // HeadScan::bytes end it (the empty line included)
  LineTooLong,  // a request line over kMaxRequestLineBytes (its CRLF not counted)
  HeadTooLong,  // a head over kMaxRequestHeadBytes (its final empty line counted)
};

struct HeadScan {
  HeadState state = HeadState::Incomplete;
  std::size_t bytes = 0;  // the head's length when Whole
};

// Judges received, the bytes of one request from its first: the head ends
// at its first empty line (a bare LF ends a line too, so the parser can
// refuse it at once rather than at the time-out).
HeadScan ScanRequestHead(std::string_view received);

// A Host field's value: empty, or a host (a registered name or IPv4
// address, or an IPv6 literal in brackets) with an optional port.
bool IsValidHostField(std::string_view value);

// The request target in origin form ("/path?query"): as sent when it is
// one; an absolute-form target ("http://host/path?query", any case of
// http or https) loses its scheme and authority ("http://host" is "/");
// nothing for any other form (asterisk, authority, or not a target).
std::optional<std::string> OriginFormTarget(std::string_view target);

}  // namespace marrowby::serve
