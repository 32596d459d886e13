#pragma once
// The resource pack format (docs/resource-pack.md): a bounds-checked reader,
// the writer, and the trailer that lets any file carry a pack at its end.
// Shared by the runtime, the build-time packer (tools/respack) and the tests.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/resources/resources.h"

namespace marrowby::platform::pack {

inline constexpr std::size_t kHeaderSize = 48;
inline constexpr std::size_t kEntrySize = 24;
inline constexpr std::size_t kTrailerSize = 32;
inline constexpr std::size_t kDataAlignment = 16;
inline constexpr WORD kVersionMajor = 1;
inline constexpr WORD kVersionMinor = 0;

// A resource type or name: a 16-bit number or a non-empty string without NULs.
struct ResourceId {
  bool isString = false;
  WORD number = 0;
  std::u16string text;

  static ResourceId Number(WORD n);
  static ResourceId String(std::u16string s);
  // From a Windows-style argument: MAKEINTRESOURCEW(n) or a NUL-terminated
  // string. Null or an empty string gives nothing.
  static std::optional<ResourceId> FromArgument(LPCWSTR argument);

  // Strings compare with the ASCII letters folded ("png" == "PNG"), numbers
  // by value; a number never equals a string.
  bool Matches(const ResourceId& other) const;
  bool Valid() const;
};

struct Entry {
  ResourceId type;
  ResourceId name;
  WORD language = 0;
  std::span<const std::uint8_t> bytes;  // not owned
};

// Reads a whole pack (it starts with the header and is exactly `pack` long).
// Any inconsistency refuses the pack: false and `entries` empty. The entries'
// bytes point into `pack`.
bool ParsePack(std::span<const std::uint8_t> pack, std::vector<Entry>& entries);

// Writes a pack of the entries in the given order. False when they do not
// fit the format (invalid ids, a duplicate key, more than 4 GiB in all).
bool BuildPack(const std::vector<Entry>& entries, std::vector<std::uint8_t>& out);

// A file that carries a pack: its own content, padding, the pack, the trailer.
struct FileLayout {
  std::uint64_t leadSize = 0;             // the file's own content
  std::span<const std::uint8_t> pack;     // empty when there is none
};

enum class Locate { kNoPack, kPack, kDamaged };

// Looks for a trailer at the end of `file`. kNoPack: the whole file is the
// lead. kDamaged: a trailer whose figures do not fit the file. kPack only
// places the pack; ParsePack judges its content.
Locate LocatePack(std::span<const std::uint8_t> file, FileLayout& layout);

// Where a pack goes after a lead of this size.
std::uint64_t PackOffsetFor(std::uint64_t leadSize);
std::vector<std::uint8_t> MakeTrailer(std::uint64_t leadSize, std::uint64_t packSize);

}  // namespace marrowby::platform::pack
