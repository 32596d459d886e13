#pragma once
// GET /openapi.json: the API described for those who write bots against it.
#include <string_view>

namespace marrowby::serve {

// An OpenAPI 3.0 document (JSON): serve/openapi.json with this build's version.
std::string_view OpenApiDocument();

}  // namespace marrowby::serve
