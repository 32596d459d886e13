#pragma once
// libcurl, loaded by the first fetch rather than at start-up: it brings
// nearly thirty libraries (TLS, Kerberos, LDAP, SSH, ...) into every process
// that links it, and most runs of most programs never fetch anything. Once
// loaded it stays for the rest of the process (platform/base/late_library.h).
#include <curl/curl.h>

#include <string>

namespace marrowby {

// The part of libcurl that CInternet calls.
struct CurlFunctions {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_free) free = nullptr;

  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(global_init, "curl_global_init") &&
           bind(easy_init, "curl_easy_init") &&
           bind(easy_cleanup, "curl_easy_cleanup") &&
           bind(easy_setopt, "curl_easy_setopt") &&
           bind(easy_perform, "curl_easy_perform") &&
           bind(easy_getinfo, "curl_easy_getinfo") &&
           bind(url, "curl_url") &&
           bind(url_cleanup, "curl_url_cleanup") &&
           bind(url_set, "curl_url_set") &&
           bind(url_get, "curl_url_get") &&
           bind(free, "curl_free");
  }
};

// libcurl's functions; the first call loads the library. Null when it cannot
// be loaded or lacks one of them, and then for the rest of the process.
const CurlFunctions* Curl();

// Why Curl() gave null (the loader's message, naming the library); empty
// when it did not or has not been called, so asking never loads anything.
std::string CurlLoadError();

}  // namespace marrowby
