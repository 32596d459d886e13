#include "serve/openapi_document.h"

#include <cstddef>
#include <string>

namespace marrowby::serve {

// serve/openapi.json, embedded at build time (cmake/embed_bytes.cmake).
extern const unsigned char kOpenApiJson[];
extern const std::size_t kOpenApiJsonSize;

std::string_view OpenApiDocument() {
  // Kept beside the code it describes; the version is filled in once.
  static const std::string document = [] {
    std::string text(reinterpret_cast<const char*>(kOpenApiJson), kOpenApiJsonSize);
    const std::string_view marker = "@VERSION@";
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), MARROWBY_VERSION);
    return text;
  }();
  return document;
}

}  // namespace marrowby::serve
