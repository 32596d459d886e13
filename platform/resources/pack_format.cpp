// Pack reader and writer. The reader trusts nothing: every offset and length
// is checked in 64-bit arithmetic against the bytes actually present before
// anything is read, regions and data may not overlap, and every string is
// referenced once, so the memory a pack can make us use is bounded by its size.
#include "platform/resources/pack_format.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"

namespace marrowby::platform::pack {
namespace {

// Every pack starts with these eight bytes. ParseUnchecked rejects a span that does not.
constexpr std::uint8_t kPackMagic[8] = {'M', 'R', 'W', 'B', 'P', 'A', 'C', 'K'};
constexpr std::uint8_t kTrailerMagic[8] = {'M', 'R', 'W', 'B', 'T', 'A', 'I', 'L'};
// Set in an entry's type or name field, this bit marks a string reference; the low 31 bits are a
// byte offset into the string table.
constexpr std::uint32_t kStringRef = 0x80000000u;
// Every size and offset in the header is a 32-bit field, so a built pack may not exceed this.
constexpr std::uint64_t kMaxPackSize = 0xFFFFFFFFu;

std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) { return LoadLittleEndian32(p); }
std::uint64_t Get64(const std::uint8_t* p) {
  return std::uint64_t(Get32(p)) | (std::uint64_t(Get32(p + 4)) << 32);
}
void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Rounds v up to a multiple of a, which must be nonzero: AlignUp(13, 8) is 16 and AlignUp(16, 8)
// stays 16.
std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }

// [begin, begin + size) lies inside [0, total).
bool Inside(std::uint64_t begin, std::uint64_t size, std::uint64_t total) {
  // Subtracting only after begin <= total keeps the test free of overflow: begin 10, size 5, total
  // 12 fails because 5 > 12 - 10.
  return begin <= total && size <= total - begin;
}

struct Span64 {
  std::uint64_t begin;
  std::uint64_t size;
};

// Empty spans overlap nothing.
bool AnyOverlap(std::vector<Span64> spans) {
  // The copy taken by value is sorted, so callers keep their order. After sorting by begin, only
  // neighbours can overlap: {0,48} and {40,16} overlap because 48 > 40.
  std::erase_if(spans, [](const Span64& s) { return s.size == 0; });
  std::sort(spans.begin(), spans.end(),
            [](const Span64& a, const Span64& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i - 1].begin + spans[i - 1].size > spans[i].begin) return true;
  }
  return false;
}

// Only ASCII a to z are folded, so "abc" matches "ABC" but other letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

int CompareFolded(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]);
    const char16_t y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // On an equal common prefix the shorter string sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareIds(const ResourceId& a, const ResourceId& b) {
  // Numeric ids sort before string ids of any text.
  if (a.isString != b.isString) return a.isString ? 1 : -1;
  if (!a.isString) return a.number == b.number ? 0 : (a.number < b.number ? -1 : 1);
  return CompareFolded(a.text, b.text);
}

bool HasDuplicateKey(const std::vector<Entry>& entries) {
  // Sorting pointers leaves the caller's entries in place. The key is type, then name, then
  // language, and after the sort any two equal keys sit next to each other.
  std::vector<const Entry*> order;
  order.reserve(entries.size());
  for (const auto& e : entries) order.push_back(&e);
  auto compare = [](const Entry* a, const Entry* b) {
    if (int c = CompareIds(a->type, b->type)) return c;
    if (int c = CompareIds(a->name, b->name)) return c;
    return a->language == b->language ? 0 : (a->language < b->language ? -1 : 1);
  };
  std::sort(order.begin(), order.end(),
            [&](const Entry* a, const Entry* b) { return compare(a, b) < 0; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (compare(order[i - 1], order[i]) == 0) return true;
  }
  return false;
}

// One type or name reference of an entry. String references point at a
// 16-bit unit count followed by the units, inside the string table.
bool ReadId(std::span<const std::uint8_t> strings, std::uint32_t ref, ResourceId& id,
            std::vector<Span64>& used) {
  if ((ref & kStringRef) == 0) {
    // Numeric ids are 16-bit.
    if (ref > 0xFFFF) return false;
    id = ResourceId::Number(WORD(ref));
    return true;
  }
  const std::uint64_t offset = ref & ~kStringRef;
  // The offset must be even and leave room for the 16-bit unit count, e.g. ref 0x80000006 reads
  // its count from bytes 6 and 7 of the table.
  if (offset % 2 != 0 || !Inside(offset, 2, strings.size())) return false;
  const std::uint64_t units = Get16(strings.data() + offset);
  // A zero-length string or one running past the table's end is rejected.
  if (units == 0 || !Inside(offset + 2, units * 2, strings.size())) return false;
  std::u16string text(units, u'\0');
  for (std::uint64_t i = 0; i < units; ++i) {
    text[i] = char16_t(Get16(strings.data() + offset + 2 + 2 * i));
    // Embedded NUL units are refused, matching what Valid demands of ids passed to BuildPack.
    if (text[i] == 0) return false;
  }
  // Each string read is recorded, so two references to the same bytes later fail the overlap
  // check.
  used.push_back({offset, 2 + units * 2});
  id = ResourceId::String(std::move(text));
  return true;
}

bool ParseUnchecked(std::span<const std::uint8_t> pack, std::vector<Entry>& entries) {
  const std::uint8_t* h = pack.data();
  const std::uint64_t total = pack.size();
  if (total < kHeaderSize || std::memcmp(h, kPackMagic, 8) != 0) return false;
  // Minor versions only add what older readers may skip: larger headers and entries.
  if (Get16(h + 8) != kVersionMajor) return false;
  const std::uint64_t headerSize = Get32(h + 12);
  const std::uint64_t entrySize = Get32(h + 16);
  const std::uint64_t count = Get32(h + 20);
  const std::uint64_t entriesOffset = Get32(h + 24);
  const std::uint64_t stringsOffset = Get32(h + 28);
  const std::uint64_t stringsSize = Get32(h + 32);
  const std::uint64_t dataOffset = Get32(h + 36);
  const std::uint64_t dataSize = Get32(h + 40);
  const std::uint64_t packSize = Get32(h + 44);
  // The header's own size field must equal the span exactly, so trailing bytes make the pack
  // invalid.
  if (packSize != total || headerSize < kHeaderSize || entrySize < kEntrySize) return false;
  if (!Inside(0, headerSize, total) || !Inside(entriesOffset, count * entrySize, total) ||
      !Inside(stringsOffset, stringsSize, total) || !Inside(dataOffset, dataSize, total)) {
    return false;
  }
  // Header, entry table, string table and data region must be disjoint.
  if (AnyOverlap({{0, headerSize},
                  {entriesOffset, count * entrySize},
                  {stringsOffset, stringsSize},
                  {dataOffset, dataSize}})) {
    return false;
  }

  const auto strings = pack.subspan(stringsOffset, stringsSize);
  std::vector<Span64> usedStrings;
  std::vector<Span64> usedData;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Entries are entrySize apart, which can exceed kEntrySize. Fields: type reference at 0, name
    // at 4, language at 8, flags at 10, data offset at 12, data size at 16.
    const std::uint8_t* e = h + entriesOffset + i * entrySize;
    Entry entry;
    if (!ReadId(strings, Get32(e), entry.type, usedStrings) ||
        !ReadId(strings, Get32(e + 4), entry.name, usedStrings)) {
      return false;
    }
    entry.language = Get16(e + 8);
    if (Get16(e + 10) != 0) return false;  // flags: none defined yet
    const std::uint64_t offset = Get32(e + 12);
    const std::uint64_t size = Get32(e + 16);
    // An entry's data offset is relative to the data region and must stay inside it.
    if (!Inside(offset, size, dataSize)) return false;
    usedData.push_back({offset, size});
    entry.bytes = pack.subspan(dataOffset + offset, size);
    entries.push_back(std::move(entry));
  }
  // Shared strings, overlapping data or a repeated type, name and language key each reject the
  // pack.
  return !AnyOverlap(std::move(usedStrings)) && !AnyOverlap(std::move(usedData)) &&
         !HasDuplicateKey(entries);
}

}  // namespace

ResourceId ResourceId::Number(WORD n) {
  ResourceId id;
  id.number = n;
  return id;
}

ResourceId ResourceId::String(std::u16string s) {
  ResourceId id;
  id.isString = true;
  id.text = std::move(s);
  return id;
}

std::optional<ResourceId> ResourceId::FromArgument(LPCWSTR argument) {
  if (argument == nullptr) return std::nullopt;
  // IS_INTRESOURCE means only the low 16 bits are set, so the pointer value itself is the numeric
  // id.
  if (IS_INTRESOURCE(argument)) {
    return Number(WORD(reinterpret_cast<std::uintptr_t>(argument)));
  }
  std::u16string text(argument);
  // The length must fit the 16-bit unit count a pack stores.
  if (text.empty() || text.size() > 0xFFFF) return std::nullopt;
  return String(std::move(text));
}

bool ResourceId::Matches(const ResourceId& other) const { return CompareIds(*this, other) == 0; }

bool ResourceId::Valid() const {
  return !isString ||
         (!text.empty() && text.size() <= 0xFFFF && text.find(u'\0') == std::u16string::npos);
}

bool ParsePack(std::span<const std::uint8_t> pack, std::vector<Entry>& entries) {
  entries.clear();
  // On failure the partially filled list is cleared, so callers see either every entry or none.
  if (ParseUnchecked(pack, entries)) return true;
  entries.clear();
  return false;
}

bool BuildPack(const std::vector<Entry>& entries, std::vector<std::uint8_t>& out) {
  out.clear();
  for (const auto& e : entries) {
    if (!e.type.Valid() || !e.name.Valid()) return false;
  }
  if (HasDuplicateKey(entries)) return false;

  // Layout: header, entry table straight after it, string table, then the data region, which
  // starts aligned with each entry's data aligned again.
  const std::uint64_t entriesOffset = kHeaderSize;
  const std::uint64_t stringsOffset = entriesOffset + entries.size() * kEntrySize;
  std::uint64_t stringsSize = 0;
  for (const auto& e : entries) {
    if (e.type.isString) stringsSize += 2 + 2 * e.type.text.size();
    if (e.name.isString) stringsSize += 2 + 2 * e.name.text.size();
  }
  // This sizing pass must stay in step with the writing loop below, which aligns and advances
  // nextData the same way.
  const std::uint64_t dataOffset = AlignUp(stringsOffset + stringsSize, kDataAlignment);
  std::uint64_t end = dataOffset;
  for (const auto& e : entries) end = AlignUp(end, kDataAlignment) + e.bytes.size();
  // Keeping stringsSize under kStringRef means every string offset fits below the flag bit.
  if (end > kMaxPackSize || stringsSize >= kStringRef) return false;

  // Zero-filling the buffer leaves the alignment padding as zero bytes.
  out.assign(end, 0);
  std::uint8_t* h = out.data();
  std::memcpy(h, kPackMagic, 8);
  Put16(h + 8, kVersionMajor);
  Put16(h + 10, kVersionMinor);
  Put32(h + 12, kHeaderSize);
  Put32(h + 16, kEntrySize);
  Put32(h + 20, std::uint32_t(entries.size()));
  Put32(h + 24, std::uint32_t(entriesOffset));
  Put32(h + 28, std::uint32_t(stringsOffset));
  Put32(h + 32, std::uint32_t(stringsSize));
  Put32(h + 36, std::uint32_t(dataOffset));
  Put32(h + 40, std::uint32_t(end - dataOffset));
  Put32(h + 44, std::uint32_t(end));

  std::uint64_t nextString = 0;
  // Each string id is written afresh where it occurs, never shared, which the reader's
  // one-reference-per-string rule requires.
  auto writeId = [&](const ResourceId& id) -> std::uint32_t {
    if (!id.isString) return id.number;
    const std::uint64_t at = nextString;
    std::uint8_t* p = h + stringsOffset + at;
    Put16(p, std::uint16_t(id.text.size()));
    for (std::size_t i = 0; i < id.text.size(); ++i) Put16(p + 2 + 2 * i, id.text[i]);
    nextString += 2 + 2 * id.text.size();
    return kStringRef | std::uint32_t(at);
  };
  std::uint64_t nextData = dataOffset;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    std::uint8_t* p = h + entriesOffset + i * kEntrySize;
    Put32(p, writeId(e.type));
    Put32(p + 4, writeId(e.name));
    Put16(p + 8, e.language);
    nextData = AlignUp(nextData, kDataAlignment);
    // Stored relative to dataOffset, as ParseUnchecked expects.
    Put32(p + 12, std::uint32_t(nextData - dataOffset));
    Put32(p + 16, std::uint32_t(e.bytes.size()));
    if (!e.bytes.empty()) std::memcpy(h + nextData, e.bytes.data(), e.bytes.size());
    nextData += e.bytes.size();
  }
  return true;
}

Locate LocatePack(std::span<const std::uint8_t> file, FileLayout& layout) {
  // With no pack found, leadSize covers the whole file.
  layout = FileLayout{file.size(), {}};
  if (file.size() < kTrailerSize) return Locate::kNoPack;
  const std::uint8_t* t = file.data() + file.size() - kTrailerSize;
  // The trailer ends with its magic at bytes 24 to 31, after three 64-bit fields: lead size, pack
  // offset, pack size.
  if (std::memcmp(t + 24, kTrailerMagic, 8) != 0) return Locate::kNoPack;
  const std::uint64_t body = file.size() - kTrailerSize;
  const std::uint64_t leadSize = Get64(t);
  const std::uint64_t packOffset = Get64(t + 8);
  const std::uint64_t packSize = Get64(t + 16);
  // The pack must start at most one alignment step past the lead, lie before the trailer and run
  // exactly up to it. A magic with numbers that disagree gives kDamaged rather than kNoPack.
  if (leadSize > packOffset || packOffset - leadSize >= kDataAlignment || packOffset > body ||
      packSize != body - packOffset) {
    return Locate::kDamaged;
  }
  layout.leadSize = leadSize;
  layout.pack = file.subspan(packOffset, packSize);
  return Locate::kPack;
}

std::uint64_t PackOffsetFor(std::uint64_t leadSize) { return AlignUp(leadSize, kDataAlignment); }

std::vector<std::uint8_t> MakeTrailer(std::uint64_t leadSize, std::uint64_t packSize) {
  std::vector<std::uint8_t> t(kTrailerSize);
  Put64(t.data(), leadSize);
  // The writer must place the pack at this aligned offset, which LocatePack checks against
  // leadSize.
  Put64(t.data() + 8, PackOffsetFor(leadSize));
  Put64(t.data() + 16, packSize);
  std::memcpy(t.data() + 24, kTrailerMagic, 8);
  return t;
}

}  // namespace marrowby::platform::pack
