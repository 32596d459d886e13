/*
 * Holds one process-wide loader for the library named by MARROWBY_CURL_SONAME; Curl() and
 * CurlLoadError() both consult it, and it is created on first use and never destroyed.
 */
#include "sysservices/curl_library.h"

#include "platform/base/late_library.h"

namespace marrowby {
namespace {

platform::LateLibrary<CurlFunctions>& Library() {
  static auto* const library = new platform::LateLibrary<CurlFunctions>(MARROWBY_CURL_SONAME);
  return *library;
}

}  // namespace

const CurlFunctions* Curl() { return Library().Get(); }

std::string CurlLoadError() { return Library().Error(); }

}  // namespace marrowby
