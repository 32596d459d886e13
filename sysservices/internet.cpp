/*
 * Records fetch failures and turns them into one line of text. Fail stores the error kind together
 * with an optional detail, which replaces the previous detail. LastFailureText builds the message
 * from lastError, adding the detail, the limits, lastStatus, received or the last declared length
 * as each case needs.
 */
#include "sysservices/internet.h"

#include <string>

namespace marrowby {

void CInternet::Fail(FetchError error, std::string detail) {
  lastError = error;
  failureDetail_ = std::move(detail);
}

std::string CInternet::LastFailureText() const {
  // Used by TooLarge, NoMemory, Short and Long; it holds the length the last declaring response
  // gave.
  const std::string length = std::to_string(declaredLength_);
  switch (lastError) {
    case FetchError::None: return {};
    case FetchError::NoUrl: return "no URL";
    // Returns the detail as it stands, with no prefix.
    case FetchError::NoLibrary: return failureDetail_;
    case FetchError::BadUrl: return "not a URL that can be fetched (http or https): " + failureDetail_;
    case FetchError::Connection: return "connection failed: " + failureDetail_;
    case FetchError::Stalled:
      return "no data came for " + std::to_string(kStallSeconds) + " s; the fetch was ended";
    case FetchError::TooSlow:
      // With the default limits this reads: under 1024 bytes/s for 30 s (5000 bytes came); the
      // fetch was ended.
      return "under " + std::to_string(limits.floorBytesPerSecond) + " bytes/s for " +
             std::to_string(limits.floorSeconds) + " s (" + std::to_string(received) +
             " bytes came); the fetch was ended";
    case FetchError::TooLate:
      return "not done within " + std::to_string(limits.deadlineSeconds) +
             " s; the fetch was ended";
    case FetchError::Status:
      return "the server answered with status " + std::to_string(lastStatus) +
             " (only 200 is taken)";
    case FetchError::NoLength: return "the reply has no Content-Length (one is needed)";
    case FetchError::BadLength: return "the reply's Content-Length is no number, or given twice";
    case FetchError::Encoded:
      return "the reply is sent with a Transfer-Encoding (chunked) instead of a Content-Length";
    case FetchError::TooLarge:
      // kMaxBodyBytes is 32u << 20, which is 33554432, so the text gives that number of bytes.
      return "the reply declares " + length + " bytes, more than the " +
             std::to_string(kMaxBodyBytes) + " a manifest can need";
    case FetchError::NoMemory: return "no memory for " + length + " bytes";
    case FetchError::Short:
      return "the connection ended after " + std::to_string(received) + " of the " + length +
             " bytes declared";
    case FetchError::Long: return "the body runs past the " + length + " bytes declared";
    case FetchError::Redirects:
      return "more than " + std::to_string(kMaxRedirects) + " redirects";
    case FetchError::BadRedirect: return "a redirect that cannot be followed: " + failureDetail_;
  }
  // Reached only by a value outside the listed enumerators.
  return "?";
}

}  // namespace marrowby
