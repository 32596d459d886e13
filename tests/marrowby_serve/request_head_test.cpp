// What the HTTP layer reads in a request head beside Beast's parser: where
// the head ends and its bounds, the Host field, the target's forms.
#include "serve/request_head.h"

#include <gtest/gtest.h>

#include <string>

#include "serve/service_limits.h"

namespace marrowby::serve {
namespace {

// The line bound is 8192 bytes before the line end. 8192 plus CRLF is still Incomplete and 8193 is
// LineTooLong. Yet 8193 bytes with no end wait, because the last byte may be the CR; 8194 cannot.
TEST(RequestHead, ScanFindsTheEndAndHoldsTheBounds) {
  const std::string line = "GET / HTTP/1.1\r\n";
  // Builds a head of exactly bytes bytes: 16 for the request line, 3 for "X: ", the end, and
  // padding. For 16384 the field line is far over 8192 yet Whole, so these cases hold the line
  // bound only on the first line.
  const auto padded = [&](std::size_t bytes, const std::string& end) {
    return line + "X: " + std::string(bytes - line.size() - 3 - end.size(), 'p') + end;
  };
  struct Case {
    const char* what;
    std::string received;
    HeadState state;
    std::size_t bytes;
  };
  // bytes counts through the blank line only: 18 for the request line and a CRLF, leaving GET for
  // the caller.
  const Case cases[] = {
      {"nothing yet", "", HeadState::Incomplete, 0},
      {"a whole head", line + "Host: x\r\n\r\n", HeadState::Whole, line.size() + 11},
      {"a whole head and the next request", line + "\r\nGET", HeadState::Whole, line.size() + 2},
      {"a bare LF ends it too", "GET / HTTP/1.1\n\n", HeadState::Whole, 16},
      {"half the final CRLF", line + "Host: x\r\n\r", HeadState::Incomplete, 0},
      {"a line of 8192 bytes", std::string(8192, 'a') + "\r\n", HeadState::Incomplete, 0},
      {"a line of 8193 bytes", std::string(8193, 'a') + "\r\n", HeadState::LineTooLong, 0},
      {"8193 bytes, no line end yet", std::string(8193, 'a'), HeadState::Incomplete, 0},
      {"8194 bytes, no line end", std::string(8194, 'a'), HeadState::LineTooLong, 0},
      {"a head of 16384 bytes", padded(16384, "\r\n\r\n"), HeadState::Whole, 16384},
      {"a head of 16385 bytes", padded(16385, "\r\n\r\n"), HeadState::HeadTooLong, 0},
      {"16384 bytes without an end", padded(16384, "\r\n"), HeadState::HeadTooLong, 0},
      {"16383 bytes without an end", padded(16383, "\r\n"), HeadState::Incomplete, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HeadScan scan = ScanRequestHead(c.received);
    EXPECT_EQ(scan.state, c.state);
    // 16383 bytes ending in CRLF could still end with a bare LF at 16384, so they wait; 16384
    // without an end cannot, and are refused.
    if (c.state == HeadState::Whole) {
      EXPECT_EQ(scan.bytes, c.bytes);
    }
  }
}

// Accepted: empty, a numeric port, a bracketed IPv6 literal, percent escapes. Refused: spaces,
// slashes, userinfo, a port with letters or without a host, bad brackets.
TEST(RequestHead, HostFieldForms) {
  struct Case {
    const char* value;
    bool valid;
  };
  const Case cases[] = {
      {"", true},          {"example.com", true}, {"example.com:8080", true},
      {"127.0.0.1:1", true}, {"[::1]", true},       {"[::1]:80", true},
      {"a%20b", true},     {"a b", false},        {"a/b", false},
      {"a:8o", false},     {":80", false},        {"[::1", false},
      {"[]", false},       {"[::1]x", false},     {"a@b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidHostField(c.value), c.valid) << c.value;
}

// Absolute http or https targets, with the scheme in any case, reduce to path and query, and an
// empty path becomes "/". Userinfo, an empty host, other schemes, fragments, and the asterisk and
// authority forms are refused.
TEST(RequestHead, TargetInOriginForm) {
  struct Case {
    const char* target;
    const char* origin;  // null: refused
  };
  const Case cases[] = {
      {"/card/solo/a/5.jpg?time=1", "/card/solo/a/5.jpg?time=1"},
      {"http://x/card/solo/a/5.jpg?time=1", "/card/solo/a/5.jpg?time=1"},
      {"HTTPS://x:8080/healthz", "/healthz"},
      {"http://x", "/"},
      {"http://x?time=1", "/?time=1"},
      {"http://u@x/healthz", nullptr},
      {"http:///healthz", nullptr},
      {"ftp://x/healthz", nullptr},
      {"http://x#frag", nullptr},
      {"*", nullptr},
      {"x:80", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> origin = OriginFormTarget(c.target);
    if (c.origin == nullptr) {
      EXPECT_FALSE(origin) << c.target;
    } else {
      // value_or turns an unexpected refusal into a readable failure rather than an exception.
      EXPECT_EQ(origin.value_or("(refused)"), c.origin) << c.target;
    }
  }
}

}  // namespace
}  // namespace marrowby::serve
