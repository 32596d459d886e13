#pragma once
// A gettext message catalog (a .mo file as msgfmt writes it): the
// translation of a message, looked up by its English text. Read in place
// and bounds-checked, so damaged bytes give no translation rather than a
// crash; contexts and plural forms are not used by the programs.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace marrowby::cli {

class MessageCatalog {
 public:
  // Empty (every look-up fails) when the bytes are not a catalog.
  explicit MessageCatalog(std::span<const std::uint8_t> bytes);

  bool valid() const { return count_ > 0; }
  // The translation, or none (not in the catalog, or translated as empty).
  std::optional<std::string_view> Translate(std::string_view english) const;

 private:
  std::optional<std::string_view> StringAt(std::uint32_t table, std::uint32_t index) const;
  std::uint32_t Word(std::size_t offset) const;

  std::span<const std::uint8_t> bytes_;
  bool bigEndian_ = false;
  std::uint32_t count_ = 0;
  std::uint32_t originals_ = 0;
  std::uint32_t translations_ = 0;
};

}  // namespace marrowby::cli
