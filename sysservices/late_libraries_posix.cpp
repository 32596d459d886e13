/*
 * Collects the load failures of libcurl and then SQLite, keeping only the reasons that are not
 * empty.
 */
#include "sysservices/late_libraries.h"

#include "sysservices/curl_library.h"
#include "sysservices/sqlite_library.h"

namespace marrowby {

std::vector<std::string> LateLibraryLoadErrors() {
  std::vector<std::string> errors;
  for (std::string why : {CurlLoadError(), SqliteLoadError()}) {
    if (!why.empty()) errors.push_back(std::move(why));
  }
  return errors;
}

}  // namespace marrowby
