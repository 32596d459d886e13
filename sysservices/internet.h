#pragma once
// CInternet: fetches one URL whole into memory over HTTP(S), on WinINet on
// Windows (internet_win.cpp) and on libcurl on Linux (internet_posix.cpp).
//
// One session handle (internetHandle: WinINet's InternetOpenW handle, or
// the curl easy handle) is made by the first fetch and kept for later ones,
// so a connection may be reused. The transfer is refused
// unless the final response has status 200 and a Content-Length; the body
// goes into one block of length + 2 bytes, zero-filled when allocated and
// reused by later fetches when large enough. A connection that makes no
// data for 7 s, or that cannot be made in 5 s, ends the fetch; so does a
// rate under the floor of `limits` or its deadline (fetch_pace.h: by
// default under 1 KiB/s for 30 s, or 300 s in all, redirects included).
//
// The body must be exactly as long as declared: one that ends early or runs
// on past its length fails, and nothing is written past the block. A
// declared length above kMaxBodyBytes is refused before anything is
// allocated or read.
//
// Every failure leaves its reason in lastError (and LastFailureText()), so
// that a person can be told what went wrong; a success sets it to None.
#include <cstdint>
#include <string>

#include "sysservices/fetch_pace.h"

namespace marrowby {

enum class FetchError {
  None,
  NoUrl,        // a null URL
  NoLibrary,    // libcurl cannot be loaded, or not set up; WinINet cannot be opened
  BadUrl,       // not an http or https URL libcurl can use
  Connection,   // name lookup, connect, TLS, a dropped connection: the library's text
  Stalled,      // no data for kStallSeconds
  TooSlow,      // under limits.floorBytesPerSecond for limits.floorSeconds
  TooLate,      // the fetch took limits.deadlineSeconds
  Status,       // a final status other than 200 (lastStatus)
  NoLength,     // no Content-Length
  BadLength,    // a Content-Length that is no number, or two that differ
  Encoded,      // a Transfer-Encoding (chunked): no length to size the block
  TooLarge,     // a declared length above kMaxBodyBytes
  NoMemory,
  Short,        // the server closed before the declared length arrived
  Long,         // more bytes came than were declared
  Redirects,    // more than kMaxRedirects
  BadRedirect,  // a Location that cannot be followed
};

// total: the declared length + 2; received: bytes stored so far.
using ProgressCallback = void (*)(std::uint32_t total, std::uint32_t received,
                                  std::uint32_t context);

class CInternet {
 public:
  CInternet() = default;
  virtual ~CInternet();
  CInternet(const CInternet&) = delete;
  CInternet& operator=(const CInternet&) = delete;

  // True when the whole body is in buffer[0, received). Redirects are
  // followed (on Linux at most 5, http and https only; on Windows as WinINet
  // follows them). Other schemes fail.
  bool FetchUrl(const char16_t* url);

  // Read directly by the caller after a successful fetch.
  std::uint8_t* buffer = nullptr;  // from the C heap, owned here
  std::uint32_t received = 0;
  std::uint32_t capacity = 0;
  void* internetHandle = nullptr;  // the WinINet session or the CURL easy handle
  ProgressCallback progress = nullptr;
  std::uint32_t progressContext = 0;
  FetchLimits limits = DefaultFetchLimits();  // read by each fetch as it starts

  // Why the last fetch failed; None after a success.
  FetchError lastError = FetchError::None;
  long lastStatus = 0;  // the final response's status, when one came
  // The reason in one line, e.g. "status 404 (only 200 is taken)".
  std::string LastFailureText() const;

  // The fixed settings of every fetch.
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr long kStallSeconds = 7;  // no data for this long ends a fetch
  static constexpr long kReadChunk = 16384;
  static constexpr long kMaxRedirects = 5;
  // The largest body taken. The largest manifest (10000 items of at most
  // 1382 UTF-16 characters each, and its list lines) needs under 28 MB; a
  // larger declared length is a wrong or hostile server, refused before a
  // block is allocated or a byte read.
  static constexpr std::uint64_t kMaxBodyBytes = 32u << 20;

 private:
  void Fail(FetchError error, std::string detail = {});
  std::uint64_t declaredLength_ = 0;  // of the last response that declared one
  std::string failureDetail_;        // libcurl's text, a Location
};

}  // namespace marrowby
