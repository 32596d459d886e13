#include "card/card_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "card/card_coded_composer.h"
#include "card/card_composer.h"
#include "card/card_file.h"
#include "card/card_fonts.h"
#include "card/card_layout.h"
#include "card/card_template.h"
#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "platform/base/rect.h"
#include "platform/gdi/gdi_object.h"
#include "render/render_gdi.h"

namespace marrowby {
namespace {

// Rows the decoding thread has finished, handed to the painting and
// encoding thread. Decoding writes only rows not yet published; painting
// and encoding touch only published ones.
class DecodedRows {
 public:
  void Publish(int rows) {
    {
      std::lock_guard lock(mutex_);
      rows_ = rows;
    }
    changed_.notify_all();
  }
  void Finish(bool ok) {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      failed_ = !ok;
    }
    changed_.notify_all();
  }
  // Waits until the first `rows` rows are final; false when decoding ended
  // without them.
  bool WaitFor(int rows) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return rows_ >= rows || finished_; });
    return rows_ >= rows && !failed_;
  }
  bool Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int rows_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

// The mode's rows ordered by their top edge, so they can be painted as the
// picture arrives from the top. Only when no two rows that swap places
// overlap: otherwise the drawing order would show. Empty when not allowed.
std::vector<const CardTextItem*> RowsFromTheTop(CardMode mode) {
  const auto rows = CardRowsForMode(mode);
  std::vector<const CardTextItem*> order(rows.begin(), rows.end());
  std::stable_sort(order.begin(), order.end(), [](const CardTextItem* a, const CardTextItem* b) {
    return a->rect.top < b->rect.top;
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const auto before = std::find(rows.begin(), rows.end(), order[i]);
      const auto after = std::find(rows.begin(), rows.end(), order[j]);
      if (before > after && platform::Intersects(order[i]->rect, order[j]->rect)) return {};
    }
  }
  return order;
}

bool Sequential(const CardPlan& plan, platform::HMODULE module, int quality,
                CardJpeg& jpeg) {
  const std::unique_ptr<IImage> canvas = ComposeCard(plan, module);
  return canvas && EncodeCardJpeg(*canvas, quality, jpeg);
}


}  // namespace

bool MakeCardJpeg(const CardPlan& plan, platform::HMODULE module, int quality,
                  CardJpeg& jpeg) {
  return ComposeCodedCard(plan, module, quality, jpeg) ||
         MakeCardJpegFromPixels(plan, module, quality, jpeg);
}

bool MakeCardJpegFromPixels(const CardPlan& plan, platform::HMODULE module, int quality,
                            CardJpeg& jpeg) {
  jpeg.Reset();
  std::uint32_t size = 0;
  const std::uint8_t* bytes = FindJpegTemplate(module, plan.templateId, &size);
  const std::vector<const CardTextItem*> order = RowsFromTheTop(plan.mode);
  if (bytes == nullptr || order.empty()) return Sequential(plan, module, quality, jpeg);

  std::unique_ptr<IImage> canvas(CreateImage());
  if (!canvas || !canvas->Create(kCardWidth, kCardHeight, 32, nullptr)) return false;
  std::unique_ptr<IRender, RenderReleaser> renderer(CreateRenderGDI());
  if (!renderer) return false;
  // Unbound before the sequential way runs, and on every other return.
  std::optional<ScopedImageBinding> binding(std::in_place, *renderer, canvas.get());
  CardFontRegistrations fonts = RegisterCardFonts(module);

  std::uint8_t* const bits = canvas->GetBits();
  DecodedRows decoded;
  std::thread decoder;
  try {
    decoder = std::thread([&] {
      const bool ok = DecodeJpegInto(
          bytes, size,
          [&](int width, int height) {
            return width == kCardWidth && height == kCardHeight ? bits : nullptr;
          },
          [&](int rows) { decoded.Publish(rows); });
      decoded.Finish(ok);
    });
  } catch (const std::system_error&) {
    binding.reset();
    return Sequential(plan, module, quality, jpeg);
  }

  // Before the encoder reads the first n rows: every text row starting
  // above n is painted, once the rows under it are decoded.
  std::size_t painted = 0;
  const JpegRows needRows = [&](int rows) {
    while (painted < order.size() && order[painted]->rect.top < rows) {
      const CardTextItem& item = *order[painted++];
      if (!decoded.WaitFor(std::min<int>(item.rect.bottom, kCardHeight))) return;
      PaintCardRow(*renderer, plan, item);
    }
    decoded.WaitFor(rows);
  };
  std::uint8_t* block = nullptr;
  unsigned long blockSize = 0;
  const bool encoded = EncodeJpegBgrx(bits, kCardWidth, kCardHeight, CardJpegEncoding(quality),
                                      &block, &blockSize, needRows);
  decoder.join();
  CardJpeg made;
  made.Adopt(MallocBlock(block), blockSize);
  fonts.Reset();
  binding.reset();

  // A template that would not decode (or not into the canvas): the
  // sequential way decides what the card is.
  if (decoded.Failed() || painted < order.size()) return Sequential(plan, module, quality, jpeg);
  if (!encoded) return false;
  jpeg = std::move(made);
  return true;
}

}  // namespace marrowby
