/*
 * Turns CreateFontW arguments into a registered FontObject and answers GetTextMetricsW from
 * whatever that object realises. The object only stores the request. Realize matches a face on
 * first use and again whenever FontRegistryGeneration changes, so fonts made before a private
 * registration pick it up. The fields that do not affect drawing are kept only so Describe can
 * rebuild a LOGFONTW.
 */
#include "platform/gdi/font_object.h"

#include <algorithm>

#include "platform/base/utf.h"
#include "platform/gdi/device_context_object.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_registry.h"

namespace marrowby::platform::gdi {
// realized_ is null both before the first call and after a failed match, so a font whose match
// failed is tried again on every call until a face opens.
std::shared_ptr<RealizedFont> FontObject::Realize() {
  if (!realized_ || generation_ != FontRegistryGeneration()) {
    realized_ = RealizeFont(request);
    generation_ = FontRegistryGeneration();
  }
  return realized_;
}

LOGFONTW FontObject::Describe() const {
  LOGFONTW out;
  out.lfHeight = request.height;
  out.lfWidth = request.width;
  out.lfEscapement = escapement;
  out.lfOrientation = orientation;
  out.lfWeight = request.weight;
  out.lfItalic = request.italic ? 1 : 0;
  out.lfUnderline = underline ? 1 : 0;
  out.lfStrikeOut = strikeOut ? 1 : 0;
  // Each stored DWORD keeps only its low byte here, since LOGFONTW holds these fields as bytes.
  out.lfCharSet = BYTE(charSet);
  out.lfOutPrecision = BYTE(outPrecision);
  out.lfClipPrecision = BYTE(clipPrecision);
  out.lfQuality = BYTE(quality);
  out.lfPitchAndFamily = BYTE(pitchAndFamily);
  std::copy(request.faceName.begin(), request.faceName.end(), out.lfFaceName);
  return out;
}

// A null handle, or one that does not resolve to a font, gets a default request: height 0, which
// Create treats as a cell of 16, with no face name.
std::shared_ptr<RealizedFont> RealizeSelectedFont(HFONT font) {
  if (auto* object = Lookup<FontObject>(font)) return object->Realize();
  return RealizeFont(FontRequest{});
}

}  // namespace marrowby::platform::gdi

namespace marrowby::platform {

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR faceName) {
  // LOGFONT's face name holds 31 characters and a terminator.
  constexpr std::size_t kFaceNameMax = LF_FACESIZE - 1;
  // Ownership passes to RegisterObject, and the handle it returns is the object's identity from
  // then on.
  auto font = std::make_unique<gdi::FontObject>();
  font->request.height = height;
  font->request.width = width;
  font->request.weight = weight;
  // Any nonzero DWORD counts as set, as with the underline and strike-out flags below.
  font->request.italic = italic != 0;
  // Names longer than 31 characters are cut: a 40-character name keeps its first 31.
  if (faceName)
    font->request.faceName.assign(faceName, std::min(Utf16Length(faceName), kFaceNameMax));
  font->escapement = escapement;
  font->orientation = orientation;
  font->underline = underline != 0;
  font->strikeOut = strikeOut != 0;
  font->charSet = charSet;
  font->outPrecision = outPrecision;
  font->clipPrecision = clipPrecision;
  font->quality = quality;
  font->pitchAndFamily = pitchAndFamily;
  return static_cast<HFONT>(gdi::RegisterObject(std::move(font)));
}

// Returns 0 when the DC is unknown, the output pointer is null, or no face opens. Only the fields
// below are written, and every other TEXTMETRICW field is left as the caller had it.
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  auto* context = gdi::Lookup<gdi::DeviceContextObject>(dc);
  if (!context || !metrics) return 0;
  auto font = gdi::RealizeSelectedFont(context->font);
  if (!font) return 0;
  const gdi::FontMetrics& m = font->metrics();
  metrics->tmHeight = m.height;
  metrics->tmAscent = m.ascent;
  metrics->tmDescent = m.descent;
  metrics->tmInternalLeading = m.internalLeading;
  metrics->tmExternalLeading = m.externalLeading;
  metrics->tmAveCharWidth = m.averageWidth;
  metrics->tmMaxCharWidth = m.maxWidth;
  metrics->tmWeight = m.weight;
  return 1;
}

}  // namespace marrowby::platform
