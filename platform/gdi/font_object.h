#pragma once
// A logical font (CreateFontW). It keeps what was asked; the face is matched
// when the font is first used and again after private registrations change,
// as GDI matches at selection time rather than at creation.
#include <cstdint>
#include <memory>

#include "platform/gdi/font_realization.h"
#include "platform/gdi/gdi_object.h"

namespace marrowby::platform::gdi {

struct FontObject final : GdiObject {
  static constexpr ObjectKind kKind = ObjectKind::Font;
  FontObject() : GdiObject(kKind) {}

  FontRequest request;
  // Kept for GetObject-style queries; they do not change the drawing.
  int escapement = 0;
  int orientation = 0;
  bool underline = false;
  bool strikeOut = false;
  DWORD charSet = 0;
  DWORD outPrecision = 0;
  DWORD clipPrecision = 0;
  DWORD quality = 0;
  DWORD pitchAndFamily = 0;

  LOGFONTW Describe() const;

  // Null only when no face at all can be opened.
  std::shared_ptr<RealizedFont> Realize();

 private:
  std::shared_ptr<RealizedFont> realized_;
  std::uint64_t generation_ = 0;
};

// The font a DC draws with: its selected font, or the default font (cell
// height 16 in the default face) when none is selected or it has gone.
std::shared_ptr<RealizedFont> RealizeSelectedFont(HFONT font);

}  // namespace marrowby::platform::gdi
