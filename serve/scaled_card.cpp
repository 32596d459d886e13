/*
 * Makes card JPEGs narrower than the full card. Make looks for the narrowest copy whose pixels are
 * whole blocks of the card yet no narrower than asked, and tries MakeByBlocks: a cached
 * block-averaged template, with only the text boxes repainted at full size and averaged back in,
 * then encoded or stretched. With no such copy, or on failure, MakeByDecoding has the engine make
 * the full card, decodes it reduced and area-scales it to the exact width. Templates are kept most
 * recently used first; renderer_ and piece_ are reused by every call, so calls on one maker must
 * not overlap.
 */
#include "serve/scaled_card.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "card/card_composer.h"
#include "card/card_layout.h"
#include "imaging/block_average.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_scaled_decode.h"
#include "platform/base/rect.h"

namespace marrowby::serve {
namespace {

// The card's aspect, rounded half up and never below 1: height = (width × kCardHeight + kCardWidth
// / 2) / kCardWidth.
int HeightFor(int width) {
  return std::max(1, static_cast<int>((std::int64_t{width} * kCardHeight + kCardWidth / 2) /
                                      kCardWidth));
}

// Every scaled card is written at this quality; the full card decoded in MakeByDecoding is asked
// of the engine at 100.
constexpr int kQuality = 85;
// Templates kept at some factor: the five at the page's preview width and a
// few others. About 1.2 MiB each at 1/4.
constexpr std::size_t kMaxScaledTemplates = 8;

int FloorTo(int value, int step) { return value / step * step; }
int CeilTo(int value, int step) { return (value + step - 1) / step * step; }

bool Encode(const std::uint8_t* bgrx, int width, int height, CardJpeg& jpeg) {
  platform::MallocBlock stream;
  if (!EncodeJpegBgrx(bgrx, width, height, JpegEncoding{kQuality}, stream)) return false;
  jpeg.Adopt(std::move(stream));
  return true;
}

// Area averaging down to width, then encoded.
bool Stretch(const std::uint8_t* bgrx, int fromWidth, int fromHeight, int width, CardJpeg& jpeg) {
  const int height = HeightFor(width);
  std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * height * 4);
  AreaScale(bgrx, fromWidth, fromHeight, scaled.data(), width, height);
  return Encode(scaled.data(), width, height, jpeg);
}

}  // namespace

// Each target pixel the mean of the source area it covers, partly covered
// source pixels weighted by their share (what a halftone stretch computes),
// one axis after the other in exact integer arithmetic: a stretch of a few
// hundred thousand pixels in a millisecond.
namespace {

struct Coverage {
  int first;                        // first source pixel
  std::vector<std::uint32_t> parts;  // its share and the next ones', in units of 1/target
};

// For source 5 and target 2 the parts are {2, 2, 1} from pixel 0 and {1, 2, 2} from pixel 2: each
// target's parts sum to source, with pixel 2 shared between them.
std::vector<Coverage> Coverages(int source, int target) {
  std::vector<Coverage> out(static_cast<std::size_t>(target));
  for (int t = 0; t < target; ++t) {
    // Target pixel t covers [t * source, (t + 1) * source) in units where a
    // source pixel is `target` long.
    const std::int64_t begin = std::int64_t{t} * source;
    const std::int64_t end = begin + source;
    Coverage& c = out[static_cast<std::size_t>(t)];
    c.first = static_cast<int>(begin / target);
    for (std::int64_t i = c.first; i * target < end; ++i) {
      const std::int64_t from = std::max(begin, i * target);
      const std::int64_t to = std::min(end, (i + 1) * target);
      c.parts.push_back(static_cast<std::uint32_t>(to - from));
    }
  }
  return out;
}

}  // namespace

void AreaScale(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* target,
               int width, int height) {
  const std::vector<Coverage> across = Coverages(sourceWidth, width);
  const std::vector<Coverage> down = Coverages(sourceHeight, height);
  // Rows scaled across, each value times sourceWidth (at most 255 * 1920).
  std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * 3 * sourceHeight);
  for (int y = 0; y < sourceHeight; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * sourceWidth * 4;
    std::uint32_t* out = rows.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, out += 3) {
      const Coverage& c = across[static_cast<std::size_t>(x)];
      std::uint32_t sum[3] = {};
      const std::uint8_t* pixel = in + static_cast<std::size_t>(c.first) * 4;
      for (const std::uint32_t part : c.parts) {
        for (int k = 0; k < 3; ++k) sum[k] += pixel[k] * part;
        pixel += 4;
      }
      for (int k = 0; k < 3; ++k) out[k] = sum[k];
    }
  }
  // MeanRounded's rounding of the weighted mean, by a multiply: a sum is at
  // most 255 * 1920 * 1080, which a double holds exactly, and a division
  // per byte would cost more than everything else here.
  const double perArea = 1.0 / (static_cast<double>(sourceWidth) * sourceHeight);
  for (int y = 0; y < height; ++y) {
    const Coverage& c = down[static_cast<std::size_t>(y)];
    std::uint8_t* out = target + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      std::uint32_t sum[3] = {};
      const std::uint32_t* value =
          rows.data() + (static_cast<std::size_t>(c.first) * width + x) * 3;
      for (const std::uint32_t part : c.parts) {
        for (int k = 0; k < 3; ++k) sum[k] += value[k] * part;
        value += static_cast<std::size_t>(width) * 3;
      }
      // Adding 0.5 and truncating rounds half up: a weighted sum of 7 over an area of 2 gives 4.
      for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(sum[k] * perArea + 0.5);
      out[3] = 255;
    }
  }
}

int ScaledCardHeight(int width) { return HeightFor(width); }

// Non-zero only when width divides the card width and the resulting factor also divides the card
// height, so every target pixel is one whole factor × factor block.
int WholeBlockFactor(int width) {
  if (width <= 0 || kCardWidth % width != 0) return 0;
  const int factor = kCardWidth / width;
  return kCardHeight % factor == 0 ? factor : 0;
}

std::vector<platform::RECT> RepaintedRectangles(int factor) {
  std::vector<platform::RECT> rects;
  for (const CardTextItem& item : CardLayoutTable()) {
    const platform::RECT area = CardRowArea(item);
    // Each row's area is widened outward to block edges; left and top are clamped to 0 first, as
    // truncating division would move a negative edge right (FloorTo(-5, 4) is -4).
    rects.push_back({FloorTo(std::max(0, int(area.left)), factor),
                     FloorTo(std::max(0, int(area.top)), factor),
                     std::min(kCardWidth, CeilTo(area.right, factor)),
                     std::min(kCardHeight, CeilTo(area.bottom, factor))});
  }
  // Merge until no two overlap; a merged box is still in whole blocks.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
        if (!platform::Intersects(rects[i], rects[j])) continue;
        rects[i] = platform::Bounds(rects[i], rects[j]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  return rects;
}

// A null module means the running program's own module, which then supplies both the fonts and the
// template PNGs.
ScaledCardMaker::ScaledCardMaker(CardEngine& engine, platform::HMODULE module)
    : engine_(engine),
      module_(module != nullptr ? module : platform::GetModuleHandleW(nullptr)),
      fonts_(RegisterCardFonts(module_)),
      renderer_(CreateRenderGDI()),
      piece_(CreateImage()) {}

ScaledCardMaker::~ScaledCardMaker() {
  if (renderer_) renderer_->BindImage(nullptr);
}

const ScaledCardMaker::ScaledTemplate* ScaledCardMaker::Template(int id, int factor) {
  for (auto it = templates_.begin(); it != templates_.end(); ++it) {
    if (it->id == id && it->factor == factor) {
      // A hit moves to the front; the back is the least recently used and is the one evicted.
      templates_.splice(templates_.begin(), templates_, it);
      return &templates_.front();
    }
  }
  const std::unique_ptr<IImage> picture(CreateImage());
  // Only a PNG of exactly the card's size is used; anything else yields null and Make falls back
  // to decoding.
  if (!picture || !picture->LoadFromResource(module_, id, u"PNG") ||
      picture->GetWidth() != kCardWidth || picture->GetHeight() != kCardHeight) {
    return nullptr;
  }
  ScaledTemplate made;
  made.id = id;
  made.factor = factor;
  const std::size_t stride = std::size_t{kCardWidth} * 4;
  const int width = kCardWidth / factor;
  made.scaled.resize(std::size_t(width) * 4 * (kCardHeight / factor));
  if (!AverageBlocks(picture->GetBits(), stride, kCardWidth, kCardHeight, factor,
                     made.scaled.data(), std::size_t(width) * 4)) {
    return nullptr;
  }
  made.rectangles = RepaintedRectangles(factor);
  // Each repainted box keeps its full-size background from the original picture, so text is drawn
  // on unscaled pixels rather than on the averaged copy.
  for (const platform::RECT& r : made.rectangles) {
    const std::size_t rowBytes = std::size_t(r.right - r.left) * 4;
    std::vector<std::uint8_t>& piece = made.pieces.emplace_back(rowBytes * (r.bottom - r.top));
    for (int y = r.top; y < r.bottom; ++y) {
      std::memcpy(piece.data() + (y - r.top) * rowBytes,
                  picture->GetBits() + y * stride + std::size_t(r.left) * 4, rowBytes);
    }
  }
  if (templates_.size() == kMaxScaledTemplates) templates_.pop_back();
  templates_.push_front(std::move(made));
  // List nodes do not move, so this pointer stays valid until a later call evicts it.
  return &templates_.front();
}

bool ScaledCardMaker::MakeByBlocks(const CardPlan& plan, int factor, int width, CardJpeg& jpeg) {
  jpeg.Reset();
  if (!renderer_ || !piece_ || factor < 2 || kCardWidth % factor != 0 ||
      kCardHeight % factor != 0) {
    return false;
  }
  const ScaledTemplate* scaled = Template(plan.templateId, factor);
  if (scaled == nullptr) return false;
  const int blocksWide = kCardWidth / factor;
  const int blocksHigh = kCardHeight / factor;
  if (width < 1 || width > blocksWide) return false;
  // A copy, so the cached template stays without text for the next card.
  std::vector<std::uint8_t> card = scaled->scaled;
  const auto rows = CardRowsForMode(plan.mode);
  for (std::size_t k = 0; k < scaled->rectangles.size(); ++k) {
    const platform::RECT& r = scaled->rectangles[k];
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (!piece_->Create(w, h, 32, scaled->pieces[k].data())) return false;
    {
      const ScopedImageBinding binding(*renderer_, piece_.get());
      for (const CardTextItem* row : rows) {
        // Rows are drawn with the box's corner as origin, and only those whose area reaches into
        // this box.
        if (platform::Intersects(CardRowArea(*row), r)) PaintCardRow(*renderer_, plan, *row, -r.left, -r.top);
      }
    }
    // The painted box is averaged into the copy at block (left / factor, top / factor); its edges
    // lie on block boundaries, so its blocks replace the template's exactly.
    if (!AverageBlocks(piece_->GetBits(), std::size_t(w) * 4, w, h, factor,
                       card.data() + (std::size_t(r.top / factor) * blocksWide + r.left / factor) * 4,
                       std::size_t(blocksWide) * 4)) {
      return false;
    }
  }
  if (width == blocksWide) return Encode(card.data(), blocksWide, blocksHigh, jpeg);
  // The block copy is wider than asked here, so it is area-scaled down to width.
  return Stretch(card.data(), blocksWide, blocksHigh, width, jpeg);
}

bool ScaledCardMaker::MakeByDecoding(const CardPlan& plan, int width, CardJpeg& jpeg) {
  jpeg.Reset();
  CardJpeg full;
  if (width < 1 || width > kCardWidth || !engine_.MakeCard(plan, 100, full)) return false;
  int decodedWidth = 0;
  int decodedHeight = 0;
  const std::unique_ptr<IImage> decoded(CreateImage());
  if (!decoded) return false;
  // The decoder reports the size it decodes to through the callback, which allocates the image;
  // that size is checked against the target after.
  const bool ok = DecodeJpegScaled(full.pieces(), width, [&](int w, int h) -> std::uint8_t* {
    decodedWidth = w;
    decodedHeight = h;
    return decoded->Create(w, h, 32, nullptr) ? decoded->GetBits() : nullptr;
  });
  if (!ok) return false;
  if (decodedWidth == width && decodedHeight == ScaledCardHeight(width)) {
    return Encode(decoded->GetBits(), decodedWidth, decodedHeight, jpeg);
  }
  return Stretch(decoded->GetBits(), decodedWidth, decodedHeight, width, jpeg);
}

bool ScaledCardMaker::Make(const CardPlan& plan, int width, CardJpeg& jpeg) {
  if (width < 1 || width > kCardWidth) return false;
  // The smallest whole-block copy at least as wide; above 960 there is none
  // but the card itself.
  int factor = 0;
  // Counting the factor down from kCardWidth / 2, the first usable one gives the narrowest
  // whole-block copy still at least width wide, leaving Stretch the least to shrink.
  for (int f = kCardWidth / 2; f >= 2; --f) {
    if (WholeBlockFactor(kCardWidth / f) == f && kCardWidth / f >= width) {
      factor = f;
      break;
    }
  }
  // Decoding is the fallback both when no factor fits and when the block route fails, as with a
  // missing template.
  if (factor != 0 && MakeByBlocks(plan, factor, width, jpeg)) return true;
  return MakeByDecoding(plan, width, jpeg);
}

}  // namespace marrowby::serve
