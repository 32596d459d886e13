/*
 * Registers the card's two typefaces from a module's "FONTS" resources and builds GDI fonts for
 * them. RegisterFontResource finds, loads and locks one resource and registers its bytes
 * privately: in place when they lie in the executable's image, by copy otherwise.
 * CardFontRegistrations owns the two resulting handles, passes them on by move only, and removes
 * each non-null one on Reset or destruction. MakeCardFont names a face only by its family, so a
 * private face can be found only while its registration is held.
 */
#include "card/card_fonts.h"

#include <utility>

#include "platform/gdi/font.h"

namespace marrowby {
namespace {

platform::HANDLE RegisterFontResource(platform::HMODULE module, int id) {
  using namespace platform;
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), u"FONTS");
  // Every failed step returns null, which the caller keeps as an unregistered face rather than as
  // an error.
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  if (loaded == nullptr) return nullptr;
  const void* bytes = LockResource(loaded);
  const DWORD size = SizeofResource(module, resource);
  DWORD faces = 0;
  // The executable's own pack lies in its read-only image for the whole
  // process (it cannot be freed), so its faces are read where they are; a
  // loaded module's bytes go when it is freed, so they are copied.
  const bool inImage = module == nullptr || module == GetModuleHandleW(nullptr);
  HANDLE registration = nullptr;
  // An empty or unlockable resource registers nothing, leaving the handle null.
  if (bytes != nullptr && size != 0)
    registration = inImage ? AddFontResourceInPlace(bytes, size, &faces)
                           : AddFontMemResourceEx(bytes, size, nullptr, &faces);
  FreeResource(loaded);
  return registration;
}

}  // namespace

CardFontRegistrations::CardFontRegistrations(CardFontRegistrations&& other) noexcept
    : ruda_(std::exchange(other.ruda_, nullptr)),
      overpass_(std::exchange(other.overpass_, nullptr)) {}

CardFontRegistrations& CardFontRegistrations::operator=(CardFontRegistrations&& other) noexcept {
  // Without the self-check, Reset would remove this object's own fonts and then take back the
  // nulls it had just stored.
  if (this != &other) {
    // The handles held before are removed first; overwriting them would leave those faces
    // registered with no owner.
    Reset();
    ruda_ = std::exchange(other.ruda_, nullptr);
    overpass_ = std::exchange(other.overpass_, nullptr);
  }
  return *this;
}

void CardFontRegistrations::Reset() {
  // The exchange nulls each field before removal, so a later Reset or the destructor does nothing
  // twice.
  if (ruda_ != nullptr) platform::RemoveFontMemResourceEx(std::exchange(ruda_, nullptr));
  if (overpass_ != nullptr) platform::RemoveFontMemResourceEx(std::exchange(overpass_, nullptr));
}

CardFontRegistrations RegisterCardFonts(platform::HMODULE module) {
  platform::HANDLE ruda = RegisterFontResource(module, kRudaFontId);
  platform::HANDLE overpass = RegisterFontResource(module, kOverpassFontId);
  return CardFontRegistrations(ruda, overpass);
}

platform::UniqueFont MakeCardFont(CardFace face, int height, int width) {
  using namespace platform;
  // A positive height selects by cell height, as the layout rows assume; a width of 0 lets the
  // mapper choose the natural width.
  return UniqueFont(CreateFontW(height, width, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                     CardFaceName(face)));
}

}  // namespace marrowby
