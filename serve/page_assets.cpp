/*
 * Turns the build-time table of embedded files into PageAsset views, typed by extension and sorted
 * by name, and finds the one a request path names. The vector is built once on first use, and its
 * views point into the embedded arrays themselves, so the span and the pointers handed out stay
 * valid for the rest of the run.
 */
#include "serve/page_assets.h"

#include <algorithm>
#include <vector>

namespace marrowby::serve {

// Made at build time from serve/page/ (serve/embed_page.cmake).
struct EmbeddedPageFile {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
};
extern const EmbeddedPageFile kEmbeddedPageFiles[];
extern const std::size_t kEmbeddedPageFileCount;

std::string_view ContentTypeForName(std::string_view name) {
  struct Type {
    std::string_view extension;
    std::string_view contentType;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/vnd.microsoft.icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".woff2", "font/woff2"},
  };
  // Matching is by exact, case-sensitive suffix, so "logo.PNG" falls to application/octet-stream;
  // ".mjs" and ".js" never both match, since the dot is part of each.
  for (const Type& type : kTypes) {
    if (name.ends_with(type.extension)) return type.contentType;
  }
  return "application/octet-stream";
}

std::span<const PageAsset> PageAssets() {
  static const std::vector<PageAsset> assets = [] {
    std::vector<PageAsset> made;
    for (std::size_t i = 0; i < kEmbeddedPageFileCount; ++i) {
      const EmbeddedPageFile& file = kEmbeddedPageFiles[i];
      made.push_back({file.name, ContentTypeForName(file.name),
                      std::string_view(reinterpret_cast<const char*>(file.bytes), file.size)});
    }
    std::sort(made.begin(), made.end(),
              [](const PageAsset& a, const PageAsset& b) { return a.name < b.name; });
    return made;
  }();
  return assets;
}

const PageAsset* FindPageAsset(std::string_view path) {
  if (!path.starts_with('/')) return nullptr;
  std::string_view name = path.substr(1);
  // Only the bare "/" becomes index.html; otherwise the whole rest of the path is compared with
  // each name, so "/app.js" finds "app.js".
  if (name.empty()) name = "index.html";
  for (const PageAsset& asset : PageAssets()) {
    if (asset.name == name) return &asset;
  }
  return nullptr;
}

}  // namespace marrowby::serve
