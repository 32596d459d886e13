#include "sysservices/internet.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/utf.h"

namespace marrowby {
namespace {

// Largest declared length whose buffer size (length + 2) still fits the
// 32-bit capacity.
constexpr std::uint64_t kMaxContentLength = 0xFFFFFFFFull - 2;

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
  CURL* curl = nullptr;
  State state = State::Headers;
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
  bool HeadersDone() {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return true;  // an interim response
    const bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && hasLocation) {
      state = State::Redirect;
      return false;
    }
    if (status != 200 || !lengthSeen || lengthBad || chunked || length > kMaxContentLength) {
      state = State::Failed;
      return false;
    }
    const std::uint32_t size = std::uint32_t(length) + 2;
    if (owner->buffer != nullptr && owner->capacity < size) {
      std::free(owner->buffer);
      owner->buffer = nullptr;
      owner->capacity = 0;
      owner->received = 0;
    }
    if (owner->buffer == nullptr) {
      owner->buffer = static_cast<std::uint8_t*>(std::calloc(size, 1));
      if (owner->buffer == nullptr) {
        state = State::Failed;
        return false;
      }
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
    if (size > length - owner->received) {
      state = State::Failed;  // longer than declared
      return false;
    }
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
    return t->Body(data, n) ? n : 0;
  }

  // libcurl calls this at least once a second while a transfer waits. Its
  // own low-speed limit averages over a window, so a connection that sent a
  // little and then went quiet would linger well past the stall time.
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(self);
    return Clock::now() - t->lastData >= std::chrono::seconds(CInternet::kStallSeconds) ? 1 : 0;
  }
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// A Location, which may be relative, resolved against the URL it came from.
std::string ResolveUrl(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return {};
  }
  char* raw = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) return {};
  std::unique_ptr<char, CurlStringDeleter> resolved(raw);
  return resolved.get();
}

}  // namespace

CInternet::~CInternet() {
  std::free(buffer);
  if (internetHandle != nullptr) curl_easy_cleanup(static_cast<CURL*>(internetHandle));
}

bool CInternet::FetchUrl(const char16_t* url) {
  if (url == nullptr) return false;
  if (internetHandle == nullptr) {
    // Once per process, before the first handle; never cleaned up, since
    // other code in the process may use libcurl too.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) return false;
    internetHandle = curl_easy_init();
    if (internetHandle == nullptr) return false;
  }
  CURL* curl = static_cast<CURL*>(internetHandle);
  std::string target = platform::Utf16ToUtf8(url);

  for (long hop = 0; hop <= kMaxRedirects; ++hop) {
    Transfer transfer;
    transfer.owner = this;
    transfer.curl = curl;

    // Every option is set for each request; a kept handle carries nothing
    // else from the last one but its connections.
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReadChunk);
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // Through an HTTPS proxy the proxy's own "200 Connection established"
    // would reach OnHeader as if it were the server's response, with no
    // response code yet, and end the fetch before the TLS handshake.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    curl_easy_perform(curl);
    // Our own early ends (complete, redirected, refused) show up as write
    // errors; the outcome is what the transfer decided. A body still open
    // here ended before its declared length.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    if (transfer.state != Transfer::State::Redirect) {
      return transfer.state == Transfer::State::Complete;
    }
    target = ResolveUrl(target, transfer.location);
    if (target.empty()) return false;
  }
  return false;  // too many redirects
}

}  // namespace marrowby
