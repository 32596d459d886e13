/*
 * Judges a request head alongside the HTTP parser. ScanRequestHead takes every byte received so
 * far for one request and says whether to read on, where the head ends, or which bound it broke;
 * IsValidHostField and OriginFormTarget then check the Host value and the target with the small
 * ASCII character tests.
 */
#include "serve/request_head.h"

#include "serve/service_limits.h"

namespace marrowby::serve {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// reg-name and IPv4 (RFC 3986): unreserved, pct-encoded and sub-delims.
bool IsRegNameCharacter(char c) {
  static constexpr std::string_view kOthers = "-._~%!$&'()*+,;=";
  return IsAlpha(c) || IsDigit(c) || kOthers.find(c) != std::string_view::npos;
}

bool IsIpLiteralCharacter(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// Only a is folded to lower case, so b must be given in lower case: ("HTTP", "http") is equal,
// ("http", "HTTP") is not.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

HeadScan ScanRequestHead(std::string_view received) {
  const std::size_t lineEnd = received.find('\n');
  if (lineEnd == std::string_view::npos) {
    // No line end yet: past the bound and a CRLF, the line is too long.
    return {received.size() >= kMaxRequestLineBytes + 2 ? HeadState::LineTooLong
                                                        : HeadState::Incomplete};
  }
  const std::size_t line = lineEnd > 0 && received[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
  if (line > kMaxRequestLineBytes) return {HeadState::LineTooLong};

  // The first empty line after the request line: "\n\n" or "\n\r\n".
  for (std::size_t at = lineEnd; at != std::string_view::npos; at = received.find('\n', at + 1)) {
    std::size_t end = 0;
    if (at + 1 < received.size() && received[at + 1] == '\n') {
      end = at + 2;
    } else if (at + 2 < received.size() && received[at + 1] == '\r' && received[at + 2] == '\n') {
      end = at + 3;
    } else {
      continue;
    }
    if (end > kMaxRequestHeadBytes) return {HeadState::HeadTooLong};
    return {HeadState::Whole, end};
  }
  // No empty line yet: once the bound is reached, any end found later would lie past it.
  return {received.size() >= kMaxRequestHeadBytes ? HeadState::HeadTooLong
                                                  : HeadState::Incomplete};
}

bool IsValidHostField(std::string_view value) {
  std::string_view host = value;
  std::string_view port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    // "[]" is refused; after ']' only nothing, or ':' and a port, may follow.
    if (close == std::string_view::npos || close == 1) return false;
    for (const char c : host.substr(1, close - 1)) {
      if (!IsIpLiteralCharacter(c)) return false;
    }
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else {
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      // The last colon starts the port; ":80" is refused, while "host:" with an empty port passes,
      // since the digit loop has nothing to check.
      if (host.empty()) return false;
    }
    for (const char c : host) {
      if (!IsRegNameCharacter(c)) return false;
    }
  }
  for (const char c : port) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

std::optional<std::string> OriginFormTarget(std::string_view target) {
  if (target.starts_with('/')) return std::string(target);
  const std::size_t colon = target.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = target.substr(0, colon);
  if (!EqualsIgnoringCase(scheme, "http") && !EqualsIgnoringCase(scheme, "https")) {
    return std::nullopt;
  }
  const std::string_view rest = target.substr(colon + 3);
  const std::size_t pathStart = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, pathStart);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  if (pathStart == std::string_view::npos) return std::string("/");
  const std::string_view pathAndQuery = rest.substr(pathStart);
  if (pathAndQuery.front() == '#') return std::nullopt;  // no fragment in a request
  if (pathAndQuery.front() == '?') return "/" + std::string(pathAndQuery);
  return std::string(pathAndQuery);
}

}  // namespace marrowby::serve
