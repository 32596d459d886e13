#pragma once
// Small surfaces for renderer tests: an image of known words, bound to a
// renderer, read back as a vector.
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/image.h"
#include "render/render_gdi.h"

namespace marrowby::test {

using Words = std::vector<std::uint32_t>;
using RenderPtr = std::unique_ptr<IRender, RenderReleaser>;

inline std::uint32_t* WordsOf(IImage& image) {
  return reinterpret_cast<std::uint32_t*>(image.GetBits());
}

inline std::unique_ptr<IImage> FilledImage(int width, int height, std::uint32_t word) {
  std::unique_ptr<IImage> image(CreateImage());
  if (!image->Create(width, height, 32, nullptr)) return nullptr;
  std::uint32_t* p = WordsOf(*image);
  for (int i = 0; i < width * height; ++i) p[i] = word;
  return image;
}

inline Words Snapshot(IImage& image) {
  const std::uint32_t* p = WordsOf(image);
  if (p == nullptr) return {};
  return Words(p, p + static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
}

// An image and a renderer bound to it; unbound before the image goes.
struct Surface {
  Surface(int width, int height, std::uint32_t word)
      : image(FilledImage(width, height, word)), render(CreateRenderGDI()) {
    render->BindImage(image.get());
  }
  ~Surface() {
    if (render) render->BindImage(nullptr);
  }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  std::uint32_t& At(int x, int y) { return WordsOf(*image)[y * image->GetWidth() + x]; }
  Words Pixels() { return Snapshot(*image); }

  std::unique_ptr<IImage> image;
  RenderPtr render;
};

}  // namespace marrowby::test
