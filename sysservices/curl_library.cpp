/*
 * Reaches libcurl through a library loaded by name at run time, binding each function it needs
 * into a CurlFunctions table; Curl and CurlLoadError both go through one shared LateLibrary.
 */
#include "sysservices/curl_library.h"

#include "platform/base/late_library.h"

namespace marrowby {
namespace {

bool BindCurl(platform::SharedLibrary& lib, CurlFunctions& f) {
  // The && chain stops at the first symbol the library lacks, and the whole bind then fails.
  return lib.Bind(f.global_init, "curl_global_init") && lib.Bind(f.easy_init, "curl_easy_init") &&
         lib.Bind(f.easy_cleanup, "curl_easy_cleanup") &&
         lib.Bind(f.easy_setopt, "curl_easy_setopt") &&
         lib.Bind(f.easy_perform, "curl_easy_perform") &&
         lib.Bind(f.easy_getinfo, "curl_easy_getinfo") && lib.Bind(f.url, "curl_url") &&
         lib.Bind(f.url_cleanup, "curl_url_cleanup") && lib.Bind(f.url_set, "curl_url_set") &&
         lib.Bind(f.url_get, "curl_url_get") && lib.Bind(f.free, "curl_free");
}

platform::LateLibrary<CurlFunctions>& Library() {
  // Allocated and never deleted, so the table stays valid even while other statics are destroyed
  // at exit.
  static auto* const library = new platform::LateLibrary<CurlFunctions>(MARROWBY_CURL_SONAME, BindCurl);
  return *library;
}

}  // namespace

const CurlFunctions* Curl() { return Library().Get(); }

std::string CurlLoadError() { return Library().Error(); }

}  // namespace marrowby
