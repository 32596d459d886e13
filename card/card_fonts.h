#pragma once
// The card's two faces ride in the executable (type "FONTS"); they are
// registered privately for one card and removed again afterwards.
#include "card/card_layout.h"
#include "platform/gdi/gdi_handle.h"
#include "platform/gdi/gdi_types.h"
#include "platform/resources/resources.h"

namespace marrowby {

// Owns the two registrations; a face that failed to register is simply null
// and the text is drawn in whatever face the lookup substitutes.
class CardFontRegistrations {
 public:
  CardFontRegistrations() = default;
  CardFontRegistrations(platform::HANDLE ruda, platform::HANDLE overpass)
      : ruda_(ruda), overpass_(overpass) {}
  CardFontRegistrations(CardFontRegistrations&& other) noexcept;
  CardFontRegistrations& operator=(CardFontRegistrations&& other) noexcept;
  CardFontRegistrations(const CardFontRegistrations&) = delete;
  CardFontRegistrations& operator=(const CardFontRegistrations&) = delete;
  ~CardFontRegistrations() { Reset(); }

  platform::HANDLE ruda() const { return ruda_; }
  platform::HANDLE overpass() const { return overpass_; }
  void Reset();

 private:
  platform::HANDLE ruda_ = nullptr;
  platform::HANDLE overpass_ = nullptr;
};

// Resource 138 ("Ruda"), then 137 ("Overpass ExtraBold"), from the module.
CardFontRegistrations RegisterCardFonts(platform::HMODULE module);

// CreateFontW with the card's fixed parameters: weight 400, no italic,
// underline or strike-out, ANSI charset, default precisions and quality,
// Swiss family. Null inside when it cannot be made.
platform::UniqueFont MakeCardFont(CardFace face, int height, int width);

}  // namespace marrowby
