// CInternet on WinINet: InternetOpenW once per object, InternetOpenUrlW per
// fetch, the status and the declared length from HttpQueryInfoW, chunks
// from InternetReadFile. The rules of internet.h hold as on Linux: status
// 200 with a Content-Length only, no Transfer-Encoding, a declared length
// of at most kMaxBodyBytes, a body exactly as long as declared, and every
// failure named. WinINet follows redirects itself (never from https down to
// http).
#include "sysservices/internet.h"

#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/utf.h"
#include "platform/base/win32_error.h"

namespace marrowby {
namespace {

static_assert(CInternet::kMaxBodyBytes <= 0xFFFFFFFFull - 2);

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h) : h_(h) {}
  ~InternetHandle() {
    if (h_ != nullptr) InternetCloseHandle(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET Get() const { return h_; }

 private:
  HINTERNET h_;
};

// The time-outs, on the session before the URL is opened (so the connection
// itself is bounded) and on the request after it (so are its reads).
void ApplyTimeouts(HINTERNET handle) {
  const struct {
    DWORD option;
    DWORD milliseconds;
  } kTimeouts[] = {
      {INTERNET_OPTION_CONNECT_TIMEOUT, DWORD(CInternet::kConnectTimeoutMs)},
      {INTERNET_OPTION_SEND_TIMEOUT, 1000},
      {INTERNET_OPTION_RECEIVE_TIMEOUT, DWORD(CInternet::kStallSeconds * 1000)},
      {INTERNET_OPTION_DATA_SEND_TIMEOUT, 1000},
      {INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, DWORD(CInternet::kStallSeconds * 1000)},
  };
  for (const auto& timeout : kTimeouts) {
    DWORD value = timeout.milliseconds;
    InternetSetOptionW(handle, timeout.option, &value, sizeof value);
  }
}

// WinINet's own codes (12000-12999) have their texts in wininet.dll.
std::string InternetMessage(DWORD code) {
  if (code < INTERNET_ERROR_BASE || code > INTERNET_ERROR_LAST) {
    return platform::Win32Message(code) + " (error " + std::to_string(code) + ")";
  }
  wchar_t text[512] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"wininet.dll"), code, 0, text, 512, nullptr);
  std::u16string_view view(reinterpret_cast<const char16_t*>(text), n);
  while (!view.empty() && (view.back() == u'\n' || view.back() == u'\r' || view.back() == u' ')) {
    view.remove_suffix(1);
  }
  const std::string number = "(WinINet error " + std::to_string(code) + ")";
  return view.empty() ? number : platform::Utf16ToUtf8(view) + " " + number;
}

bool IsHttpUrl(std::u16string_view url) {
  auto startsWithNoCase = [&](std::u16string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      const char16_t c = url[i];
      if (((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c) != prefix[i]) return false;
    }
    return true;
  };
  return startsWithNoCase(u"http://") || startsWithNoCase(u"https://");
}

// A header's text, or false when the response has none.
bool QueryText(HINTERNET request, DWORD query, std::string& out) {
  wchar_t text[64] = {};
  DWORD bytes = sizeof text - sizeof text[0];
  DWORD index = 0;
  if (!HttpQueryInfoW(request, query, text, &bytes, &index)) {
    // A value too long for the buffer is there, and is no number we take.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    out = "?";
    return true;
  }
  out = platform::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text));
  return true;
}

bool ParseLength(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || out > (UINT64_MAX - 9) / 10) return false;
    out = out * 10 + std::uint64_t(c - '0');
  }
  return true;
}

}  // namespace

CInternet::~CInternet() {
  std::free(buffer);
  if (internetHandle != nullptr) InternetCloseHandle(static_cast<HINTERNET>(internetHandle));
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
  // Only http and https: WinINet would also open ftp:// and others.
  if (!IsHttpUrl(url)) {
    Fail(FetchError::BadUrl, platform::Utf16ToUtf8(url));
    return false;
  }
  if (internetHandle == nullptr) {
    internetHandle = InternetOpenW(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (internetHandle == nullptr) {
      Fail(FetchError::NoLibrary, "WinINet cannot be set up: " + InternetMessage(GetLastError()));
      return false;
    }
  }
  HINTERNET session = static_cast<HINTERNET>(internetHandle);
  FetchPace pace(limits, FetchPace::Clock::now());
  ApplyTimeouts(session);
  const InternetHandle request(InternetOpenUrlW(session, reinterpret_cast<const wchar_t*>(url),
                                                nullptr, 0, INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (request.Get() == nullptr) {
    const DWORD code = GetLastError();
    if (code == ERROR_INTERNET_TIMEOUT) {
      Fail(FetchError::Stalled);
    } else if (code == ERROR_INTERNET_INVALID_URL || code == ERROR_INTERNET_UNRECOGNIZED_SCHEME) {
      Fail(FetchError::BadUrl, platform::Utf16ToUtf8(url) + ": " + InternetMessage(code));
    } else if (code == ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION ||
               code == ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR) {
      Fail(FetchError::BadRedirect, InternetMessage(code));
    } else {
      Fail(FetchError::Connection, InternetMessage(code));
    }
    return false;
  }
  ApplyTimeouts(request.Get());

  DWORD status = 0;
  DWORD statusBytes = sizeof status;
  if (!HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                      &statusBytes, nullptr)) {
    Fail(FetchError::Connection, "no status: " + InternetMessage(GetLastError()));
    return false;
  }
  lastStatus = long(status);
  if (status != 200) {
    Fail(FetchError::Status);
    return false;
  }
  std::string coding;
  if (QueryText(request.Get(), HTTP_QUERY_TRANSFER_ENCODING, coding)) {
    Fail(FetchError::Encoded);
    return false;
  }
  std::string lengthText;
  if (!QueryText(request.Get(), HTTP_QUERY_CONTENT_LENGTH, lengthText)) {
    Fail(FetchError::NoLength);
    return false;
  }
  std::uint64_t length = 0;
  if (!ParseLength(lengthText, length)) {
    Fail(FetchError::BadLength);
    return false;
  }
  declaredLength_ = length;
  if (length > kMaxBodyBytes) {
    Fail(FetchError::TooLarge);
    return false;
  }

  const std::uint32_t size = std::uint32_t(length) + 2;
  if (buffer != nullptr && capacity < size) {
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    received = 0;
  }
  if (buffer == nullptr) {
    buffer = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (buffer == nullptr) {
      Fail(FetchError::NoMemory);
      return false;
    }
    capacity = size;
  }
  received = 0;

  // Reads stop once the declared bytes are in, and a chunk that would run
  // past them fails the fetch: nothing is ever written past the block.
  static_assert(kReadChunk > 0);
  char chunk[kReadChunk];
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request.Get(), chunk, DWORD(sizeof chunk), &got)) {
      const DWORD code = GetLastError();
      if (code == ERROR_INTERNET_TIMEOUT) {
        Fail(FetchError::Stalled);
      } else {
        Fail(FetchError::Connection, InternetMessage(code));
      }
      return false;
    }
    if (got == 0) break;
    if (got > length - received) {
      Fail(FetchError::Long);
      return false;
    }
    std::memcpy(buffer + received, chunk, got);
    received += got;
    if (progress != nullptr) progress(size, received, progressContext);
    if (received == length) return true;
    // WinINet blocks in each read: the pace is judged between them.
    const FetchPace::Clock::time_point now = FetchPace::Clock::now();
    pace.Count(got, now);
    if (const FetchPace::Verdict verdict = pace.Judge(now); verdict != FetchPace::Verdict::Going) {
      Fail(verdict == FetchPace::Verdict::TooLate ? FetchError::TooLate : FetchError::TooSlow);
      return false;
    }
  }
  if (received != length) {
    Fail(FetchError::Short);
    return false;
  }
  return true;
}

}  // namespace marrowby
