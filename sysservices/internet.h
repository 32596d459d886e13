#pragma once
// CInternet: fetches one URL whole into memory over HTTP(S), on libcurl.
//
// One curl easy handle (internetHandle) is made by the first fetch and kept
// for later ones, so a connection may be reused. The transfer is refused
// unless the final response has status 200 and a Content-Length; the body
// goes into one block of length + 2 bytes, zero-filled when allocated and
// reused by later fetches when large enough. A connection that makes no
// data for 7 s, or that cannot be made in 5 s, ends the fetch.
//
// The body must be exactly as long as declared: one that ends early or runs
// on past its length fails, and nothing is written past the block.
#include <cstdint>

namespace marrowby {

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
  // followed (at most 5, http and https only). Other schemes fail.
  bool FetchUrl(const char16_t* url);

  // Read directly by the caller after a successful fetch.
  std::uint8_t* buffer = nullptr;  // from the C heap, owned here
  std::uint32_t received = 0;
  std::uint32_t capacity = 0;
  void* internetHandle = nullptr;  // the CURL easy handle
  ProgressCallback progress = nullptr;
  std::uint32_t progressContext = 0;

  // The fixed settings of every fetch.
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr long kStallSeconds = 7;  // no data for this long ends a fetch
  static constexpr long kReadChunk = 16384;
  static constexpr long kMaxRedirects = 5;
};

}  // namespace marrowby
