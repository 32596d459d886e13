#include "sysservices/internet.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/utf.h"
#include "sysservices/curl_library.h"

namespace marrowby {
namespace {

// The block of length + 2 bytes must fit the 32-bit capacity too.
static_assert(CInternet::kMaxBodyBytes <= 0xFFFFFFFFull - 2);

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// One fetch. The response's headers are read by us rather than by libcurl's
// length handling: libcurl would quietly cut a body that runs past its
// Content-Length, and such a body has to fail instead. So libcurl is told to
// ignore the length, and the transfer ends here once the declared number of
// bytes has arrived.
//
// Redirects are followed here too, not by libcurl: with the length ignored,
// libcurl would read a redirect's body until the server closes.
struct Transfer {
  enum class State { Headers, Body, Complete, Redirect, Failed };
  using Clock = std::chrono::steady_clock;

  CInternet* owner = nullptr;
  const CurlFunctions* api = nullptr;
  CURL* curl = nullptr;
  State state = State::Headers;
  FetchError error = FetchError::None;  // why, once state is Failed
  bool stalled = false;
  FetchPace* pace = nullptr;  // over the whole fetch, redirects included
  FetchPace::Verdict paced = FetchPace::Verdict::Going;
  long status = 0;
  Clock::time_point lastData = Clock::now();

  // Of the response whose headers are being read.
  bool lengthSeen = false;
  bool lengthBad = false;
  std::uint64_t length = 0;
  bool chunked = false;
  bool hasLocation = false;
  std::string location;

  void StartResponse() {
    lengthSeen = lengthBad = chunked = hasLocation = false;
    length = 0;
    location.clear();
  }

  void Header(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
      std::uint64_t parsed = 0;
      bool ok = !value.empty();
      for (char c : value) {
        if (c < '0' || c > '9' || parsed > (UINT64_MAX - 9) / 10) {
          ok = false;
          break;
        }
        parsed = parsed * 10 + std::uint64_t(c - '0');
      }
      if (!ok || (lengthSeen && parsed != length)) lengthBad = true;
      lengthSeen = true;
      length = parsed;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
      chunked = true;  // any coding makes the length meaningless
    } else if (EqualsNoCase(name, "Location")) {
      hasLocation = !value.empty();
      location.assign(value);
    }
  }

  // The end of one response's headers: decide whether its body is the one
  // to keep. False ends the transfer.
  bool Refuse(FetchError why) {
    state = State::Failed;
    error = why;
    return false;
  }

  bool HeadersDone() {
    status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return true;  // an interim response
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && hasLocation) {
      state = State::Redirect;
      return false;
    }
    if (status != 200) return Refuse(FetchError::Status);
    if (chunked) return Refuse(FetchError::Encoded);
    if (!lengthSeen) return Refuse(FetchError::NoLength);
    if (lengthBad) return Refuse(FetchError::BadLength);
    if (length > CInternet::kMaxBodyBytes) return Refuse(FetchError::TooLarge);
    const std::uint32_t size = std::uint32_t(length) + 2;
    if (owner->buffer != nullptr && owner->capacity < size) {
      std::free(owner->buffer);
      owner->buffer = nullptr;
      owner->capacity = 0;
      owner->received = 0;
    }
    if (owner->buffer == nullptr) {
      owner->buffer = static_cast<std::uint8_t*>(std::calloc(size, 1));
      if (owner->buffer == nullptr) return Refuse(FetchError::NoMemory);
      owner->capacity = size;
    }
    owner->received = 0;
    if (length == 0) {
      state = State::Complete;
      return false;  // nothing more to wait for
    }
    state = State::Body;
    return true;
  }

  bool Body(const char* data, std::size_t size) {
    if (state != State::Body) return false;
    if (size > length - owner->received) return Refuse(FetchError::Long);
    std::memcpy(owner->buffer + owner->received, data, size);
    owner->received += std::uint32_t(size);
    if (owner->progress != nullptr) {
      owner->progress(std::uint32_t(length) + 2, owner->received, owner->progressContext);
    }
    if (owner->received == length) {
      state = State::Complete;
      return false;  // all declared bytes are here; do not wait for more
    }
    return true;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    t->lastData = Clock::now();
    t->pace->Count(n, t->lastData);
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
      t->StartResponse();
    } else if (line == "\r\n" || line == "\n") {
      if (!t->HeadersDone()) return 0;
    } else {
      t->Header(line);
    }
    return n;
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t n = size * count;
    auto* t = static_cast<Transfer*>(self);
    t->lastData = Clock::now();
    t->pace->Count(n, t->lastData);
    return t->Body(data, n) ? n : 0;
  }

  // libcurl calls this at least once a second while a transfer waits. Its
  // own low-speed limit averages over a window, so a connection that sent a
  // little and then went quiet would linger well past the stall time.
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(self);
    const Clock::time_point now = Clock::now();
    t->stalled = now - t->lastData >= std::chrono::seconds(CInternet::kStallSeconds);
    t->paced = t->pace->Judge(now);
    return t->stalled || t->paced != FetchPace::Verdict::Going ? 1 : 0;
  }
};

// Only reached once libcurl is loaded, which is for good.
struct UrlDeleter {
  void operator()(CURLU* url) const { Curl()->url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { Curl()->free(text); }
};

// A Location, which may be relative, resolved against the URL it came from.
std::string ResolveUrl(const CurlFunctions& api, const std::string& base,
                       const std::string& location) {
  std::unique_ptr<CURLU, UrlDeleter> url(api.url());
  if (!url || api.url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      api.url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return {};
  }
  char* raw = nullptr;
  if (api.url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return {};
  std::unique_ptr<char, CurlStringDeleter> resolved(raw);
  return resolved.get();
}

// curl_easy_setopt through the loaded library, which loses the compile-time
// type check of curl.h's macro; this keeps the part that matters: an option
// takes a long, a curl_off_t or a pointer, never an int.
template <class T>
void SetOption(const CurlFunctions& api, CURL* curl, CURLoption option, T value) {
  static_assert(std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> ||
                    std::is_pointer_v<T> || std::is_null_pointer_v<T>,
                "libcurl options take long, curl_off_t or a pointer");
  api.easy_setopt(curl, option, value);
}

}  // namespace

CInternet::~CInternet() {
  std::free(buffer);
  // A handle exists only once libcurl is loaded, which is for good.
  if (internetHandle != nullptr) Curl()->easy_cleanup(static_cast<CURL*>(internetHandle));
}

bool CInternet::FetchUrl(const char16_t* url) {
  lastError = FetchError::None;
  lastStatus = 0;
  declaredLength_ = 0;
  failureDetail_.clear();
  if (url == nullptr) {
    Fail(FetchError::NoUrl);
    return false;
  }
  const CurlFunctions* api = Curl();  // loads libcurl on the first fetch
  if (api == nullptr) {
    Fail(FetchError::NoLibrary, "libcurl cannot be loaded or set up");
    return false;
  }
  if (internetHandle == nullptr) {
    // Once per process, before the first handle; never cleaned up, since
    // other code in the process may use libcurl too.
    static const bool initialised = api->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (initialised) internetHandle = api->easy_init();
    if (internetHandle == nullptr) {
      Fail(FetchError::NoLibrary, "libcurl cannot be loaded or set up");
      return false;
    }
  }
  CURL* curl = static_cast<CURL*>(internetHandle);
  std::string target = platform::Utf16ToUtf8(url);
  FetchPace pace(limits, FetchPace::Clock::now());

  for (long hop = 0; hop <= kMaxRedirects; ++hop) {
    Transfer transfer;
    transfer.pace = &pace;
    transfer.owner = this;
    transfer.api = api;
    transfer.curl = curl;
    char curlError[CURL_ERROR_SIZE] = {};

    // Every option is set for each request; a kept handle carries nothing
    // else from the last one but its connections.
    SetOption(*api, curl, CURLOPT_URL, target.c_str());
    SetOption(*api, curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(*api, curl, CURLOPT_FOLLOWLOCATION, 0L);
    SetOption(*api, curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(*api, curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    SetOption(*api, curl, CURLOPT_BUFFERSIZE, kReadChunk);
    SetOption(*api, curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // Through an HTTPS proxy the proxy's own "200 Connection established"
    // would reach OnHeader as if it were the server's response, with no
    // response code yet, and end the fetch before the TLS handshake.
    SetOption(*api, curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    SetOption(*api, curl, CURLOPT_ERRORBUFFER, static_cast<char*>(curlError));
    SetOption(*api, curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    SetOption(*api, curl, CURLOPT_HEADERDATA, &transfer);
    SetOption(*api, curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    SetOption(*api, curl, CURLOPT_WRITEDATA, &transfer);
    SetOption(*api, curl, CURLOPT_NOPROGRESS, 0L);
    SetOption(*api, curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    SetOption(*api, curl, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = api->easy_perform(curl);
    // Our own early ends (complete, redirected, refused) show up as write
    // errors; the outcome is what the transfer decided. A body still open
    // here ended before its declared length.
    SetOption(*api, curl, CURLOPT_HEADERDATA, nullptr);
    SetOption(*api, curl, CURLOPT_WRITEDATA, nullptr);
    SetOption(*api, curl, CURLOPT_XFERINFODATA, nullptr);
    SetOption(*api, curl, CURLOPT_ERRORBUFFER, nullptr);
    lastStatus = transfer.status;
    if (transfer.lengthSeen) declaredLength_ = transfer.length;
    switch (transfer.state) {
      case Transfer::State::Complete: return true;
      case Transfer::State::Redirect: break;
      case Transfer::State::Failed:
        Fail(transfer.error);
        return false;
      case Transfer::State::Headers:
      case Transfer::State::Body:
        if (transfer.paced == FetchPace::Verdict::TooLate) {
          Fail(FetchError::TooLate);
        } else if (transfer.paced == FetchPace::Verdict::TooSlow) {
          Fail(FetchError::TooSlow);
        } else if (transfer.stalled) {
          Fail(FetchError::Stalled);
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
          Fail(hop == 0 ? FetchError::BadUrl : FetchError::BadRedirect,
               curlError[0] != 0 ? curlError : target);
        } else if (code != CURLE_OK) {
          Fail(FetchError::Connection,
               curlError[0] != 0 ? curlError : "libcurl error " + std::to_string(int(code)));
        } else if (transfer.state == Transfer::State::Body) {
          Fail(FetchError::Short);  // the server closed the connection
        } else {
          Fail(FetchError::Connection, "the connection ended before the reply's headers did");
        }
        return false;
    }
    const std::string next = ResolveUrl(*api, target, transfer.location);
    if (next.empty()) {
      Fail(FetchError::BadRedirect, transfer.location);
      return false;
    }
    target = next;
  }
  Fail(FetchError::Redirects);
  return false;
}

}  // namespace marrowby
