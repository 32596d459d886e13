/*
 * Reads a gettext .mo catalog in place from a byte span. The constructor checks the magic number
 * in either byte order, the major revision, and that both string tables fit. Otherwise it leaves
 * count_ at zero, so every look-up fails. Translate binary-searches the originals table through
 * StringAt, which reads a length and offset pair with Word and checks that the string and its NUL
 * lie within the bytes.
 */
#include "cli/message_catalog.h"

namespace marrowby::cli {
namespace {

constexpr std::uint32_t kMagic = 0x950412DE;
constexpr std::uint32_t kMagicSwapped = 0xDE120495;
constexpr std::size_t kHeaderSize = 28;

}  // namespace

MessageCatalog::MessageCatalog(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  if (bytes_.size() < kHeaderSize) return;
  const std::uint32_t magic = Word(0);
  if (magic != kMagic && magic != kMagicSwapped) return;
  // A file written big-endian shows the swapped magic when read little-endian, so from here Word
  // reads every word the other way round.
  bigEndian_ = magic == kMagicSwapped;
  if (Word(4) >> 16 != 0) return;  // a major revision this reader does not know
  const std::uint32_t count = Word(8);
  const std::uint32_t originals = Word(12);
  const std::uint32_t translations = Word(16);
  // Both tables, 8 bytes an entry, within the file.
  const std::uint64_t tableSize = std::uint64_t(count) * 8;
  // The sums are 64-bit: a count of 0x20000000 gives a 4 GiB table, which would wrap to 0 in 32
  // bits and pass.
  if (originals + tableSize > bytes_.size() || translations + tableSize > bytes_.size()) return;
  count_ = count;
  originals_ = originals;
  translations_ = translations;
}

std::uint32_t MessageCatalog::Word(std::size_t offset) const {
  const std::uint8_t* p = bytes_.data() + offset;
  if (bigEndian_) return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  return std::uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

std::optional<std::string_view> MessageCatalog::StringAt(std::uint32_t table,
                                                         std::uint32_t index) const {
  const std::uint32_t length = Word(table + std::size_t(index) * 8);
  const std::uint32_t offset = Word(table + std::size_t(index) * 8 + 4);
  // The >= leaves room for one byte past the string: a 5-byte string at offset 10 needs at least
  // 16 bytes.
  if (std::uint64_t(offset) + length >= bytes_.size()) return std::nullopt;  // and its NUL
  return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + offset, length);
}

std::optional<std::string_view> MessageCatalog::Translate(std::string_view english) const {
  // msgfmt sorts the originals by their bytes: a binary search.
  std::uint32_t low = 0, high = count_;
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const std::optional<std::string_view> original = StringAt(originals_, middle);
    // A damaged entry met during the search ends the look-up with no translation rather than
    // guessing a direction.
    if (!original) return std::nullopt;
    const int order = original->compare(english);
    if (order == 0) {
      const std::optional<std::string_view> translation = StringAt(translations_, middle);
      if (!translation || translation->empty()) return std::nullopt;
      return translation;
    }
    if (order < 0) low = middle + 1;
    else high = middle;
  }
  return std::nullopt;
}

}  // namespace marrowby::cli
