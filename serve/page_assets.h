#pragma once
// The web page's files (serve/page/), embedded in the program when it is
// built: served at /<file name>, index.html also at /. Nothing is read from
// disk at run time and nothing comes from elsewhere.
#include <cstddef>
#include <span>
#include <string_view>

namespace marrowby::serve {

struct PageAsset {
  std::string_view name;         // "index.html"
  std::string_view contentType;  // by the name's extension
  std::string_view bytes;
};

// Every embedded file, in name order.
std::span<const PageAsset> PageAssets();

// The file a request path names ("/" is index.html); null when none.
const PageAsset* FindPageAsset(std::string_view path);

// The Content-Type of a file name, by its extension; application/octet-stream
// for one not known.
std::string_view ContentTypeForName(std::string_view name);

}  // namespace marrowby::serve
