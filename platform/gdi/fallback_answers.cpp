/*
 * Holds fallback answers per block of code points and turns them to and from bytes. Add packs a
 * block's per-character faces into runs of consecutive characters sharing one index into the
 * deduplicated faces_ list, and Find walks those runs. Bytes writes little-endian fields in one
 * fixed order (magic, version, stamps, environment, faces, blocks) and ends with a 64-bit checksum
 * of everything before it. FromBytes reads the same order back: it checks the checksum before
 * anything else, then every count, path, range and face index, and requires that no byte is left
 * over. Writer and Reader must agree field by field, so a change to the layout goes into both and
 * into kVersion.
 */
#include "platform/gdi/fallback_answers.h"

#include <algorithm>
#include <cstring>
#include <string_view>


namespace marrowby::platform::gdi {
namespace {

// Blocks large enough that one name touches many of their 256-code-point
// pages: asked whole, so the next name in the script is answered too.
constexpr CodePointBlock kWholeBlocks[] = {
    {0x3000, 0x30FF},    // CJK symbols and punctuation, hiragana, katakana
    {0x3400, 0x4DBF},    // CJK unified ideographs extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xAC00, 0xD7AF},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFF00, 0xFFEF},    // halfwidth and fullwidth forms
    {0x20000, 0x2A6DF},  // CJK unified ideographs extension B
};

// The file's leading bytes; Reader::Magic compares them exactly.
constexpr char kMagic[] = {'M', 'R', 'B', 'Y', 'F', 'A', 'L', 'L', 'B', 'A', 'C', 'K'};
// Bumped whenever the form or the question asked changes.
constexpr std::uint32_t kVersion = 1;
// Upper bound on one string when reading; longer text makes FromBytes refuse the file.
constexpr std::size_t kMaxText = 4096;
// The last valid code point; FallbackBlockOf cuts a block's end to it.
constexpr char32_t kLastCodePoint = 0x10FFFF;

// Covers the body only; FromBytes takes the last 8 bytes as the stored value.
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits
  for (const std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

// Appends fields little-endian; Finish appends the checksum of all bytes so far and hands the
// buffer over, so it is the last call.
class Writer {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + size);
  }
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) { Number(v, 2); }
  void U32(std::uint32_t v) { Number(v, 4); }
  void U64(std::uint64_t v) { Number(v, 8); }
  // A 32-bit byte count, then the bytes with no terminator.
  void Text(std::string_view text) {
    U32(std::uint32_t(text.size()));
    Bytes(text.data(), text.size());
  }
  std::vector<std::uint8_t> Finish() {
    U64(Checksum(bytes_));
    return std::move(bytes_);
  }

 private:
  // Lowest byte first; U16(0x1234) appends 0x34 then 0x12.
  void Number(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
};

// Each read either takes its bytes and sets the value, or takes nothing, leaves the value alone
// and returns false.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The comma expression assigns only after Take has pointed at_ at the bytes just taken.
  bool U8(std::uint8_t& v) { return Take(1) && (v = at_[0], true); }
  bool U16(std::uint16_t& v) { return Take(2) && (v = ReadLe16(at_), true); }
  bool U32(std::uint32_t& v) { return Take(4) && (v = ReadLe32(at_), true); }
  bool U64(std::uint64_t& v) {
    if (!Take(8)) return false;
    // Low 32 bits first, matching Writer::U64.
    v = std::uint64_t(ReadLe32(at_)) | std::uint64_t(ReadLe32(at_ + 4)) << 32;
    return true;
  }
  // Same bits as the unsigned field, so negative times written through the unsigned cast in Bytes
  // come back unchanged.
  bool I64(std::int64_t& v) {
    std::uint64_t raw = 0;
    return U64(raw) && (v = std::int64_t(raw), true);
  }
  bool Flag(bool& v) {
    std::uint8_t raw = 0;
    // Any byte but 0 or 1 is refused rather than taken as true.
    if (!U8(raw) || raw > 1) return false;
    v = raw == 1;
    return true;
  }
  bool Text(std::string& text) {
    std::uint32_t size = 0;
    // The length is checked against kMaxText before the bytes are taken.
    if (!U32(size) || size > kMaxText || !Take(size)) return false;
    text.assign(reinterpret_cast<const char*>(at_), size);
    // Text with an embedded NUL is refused, though its bytes have already been taken.
    return text.find('\0') == std::string::npos;
  }
  // A count of elements each at least minSize bytes long, which the bytes
  // left could hold: a damaged count never reserves a huge vector.
  bool Count(std::uint32_t& count, std::size_t minSize) {
    // Example: 100 bytes left and minSize 37 allow a count up to 2 (100 / 37); a count of 3 is
    // refused.
    return U32(count) && std::size_t(count) <= left() / minSize;
  }
  bool Magic() {
    return Take(sizeof kMagic) && std::memcmp(at_, kMagic, sizeof kMagic) == 0;
  }
  std::size_t left() const { return bytes_.size() - offset_; }

 private:
  static std::uint16_t ReadLe16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
  static std::uint32_t ReadLe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
  // Fails without moving when too few bytes remain; on success at_ points at the start of the
  // taken bytes.
  bool Take(std::size_t size) {
    if (size > left()) return false;
    at_ = bytes_.data() + offset_;
    offset_ += size;
    return true;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
  const std::uint8_t* at_ = nullptr;
};

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

}  // namespace

// Example: c = 0x4E2D falls in 0x4E00..0x9FFF and gets that whole block; c = 0x0041 gets
// 0x0000..0x00FF, the 256-aligned page around it.
CodePointBlock FallbackBlockOf(char32_t c) {
  for (const CodePointBlock& block : kWholeBlocks) {
    if (c >= block.first && c <= block.last) return block;
  }
  const char32_t first = c & ~char32_t(0xFF);
  return {first, std::min<char32_t>(first + 0xFF, kLastCodePoint)};
}

// The outer optional is empty when no stored block of this weight and slant covers c; the first
// matching block in blocks_ answers. Example: runs {3, face 0}, {2, no face}; for c = first + 4,
// offset 4 passes the first run, leaving 1, which lies in the second, so a null face is returned.
std::optional<const FallbackFaceFile*> FallbackAnswers::Find(char32_t c, int weight,
                                                             bool italic) const {
  for (const Block& block : blocks_) {
    if (block.weight != weight || block.italic != italic || c < block.range.first ||
        c > block.range.last) {
      continue;
    }
    std::uint32_t offset = c - block.range.first;
    for (const Run& run : block.runs) {
      if (offset < run.count) {
        return run.face == kNoFace ? nullptr : &faces_[run.face];
      }
      offset -= run.count;
    }
  }
  return std::nullopt;
}

// Indices stay valid because faces_ only grows; equal faces share one index. kNoFace is reserved
// for "no face", so at most kNoFace faces are kept, which FromBytes checks too.
std::uint16_t FallbackAnswers::FaceIndex(const FallbackFaceFile& face) {
  const auto it = std::find(faces_.begin(), faces_.end(), face);
  if (it != faces_.end()) return std::uint16_t(it - faces_.begin());
  if (faces_.size() >= kNoFace) return kNoFace;  // more faces than a file holds: not kept
  faces_.push_back(face);
  return std::uint16_t(faces_.size() - 1);
}

// Ignored unless there is exactly one entry per code point of the range. Example: faces A, A,
// none, B give runs {2, A}, {1, none}, {1, B}.
void FallbackAnswers::Add(CodePointBlock range, int weight, bool italic,
                          std::span<const std::optional<FallbackFaceFile>> faces) {
  if (range.last < range.first || faces.size() != std::size_t(range.last - range.first) + 1) return;
  Block block{range, weight, italic, {}};
  for (const std::optional<FallbackFaceFile>& face : faces) {
    const std::uint16_t index = face ? FaceIndex(*face) : kNoFace;
    // A face that could not get an index drops the whole block, rather than storing it as "no
    // face", which Find would report as no installed face drawing c.
    if (face && index == kNoFace) return;
    if (!block.runs.empty() && block.runs.back().face == index) {
      ++block.runs.back().count;
    } else {
      block.runs.push_back({1, index});
    }
  }
  // Removes the earlier block of the same range and style before the new one is appended.
  std::erase_if(blocks_, [&](const Block& b) {
    return b.range == range && b.weight == weight && b.italic == italic;
  });
  blocks_.push_back(std::move(block));
}

// Field order and widths here must match FromBytes exactly.
std::vector<std::uint8_t> FallbackAnswers::Bytes() const {
  Writer out;
  out.Bytes(kMagic, sizeof kMagic);
  out.U32(kVersion);
  out.U32(std::uint32_t(stamps.size()));
  for (const PathStamp& stamp : stamps) {
    out.Text(stamp.path);
    out.U8(stamp.present ? 1 : 0);
    out.U64(std::uint64_t(stamp.modifiedNs));
    out.U64(std::uint64_t(stamp.changedNs));
    out.U64(stamp.size);
    out.U64(stamp.inode);
  }
  out.U32(std::uint32_t(environment.size()));
  for (const std::string& variable : environment) out.Text(variable);
  out.U32(std::uint32_t(faces_.size()));
  for (const FallbackFaceFile& face : faces_) {
    out.Text(face.path);
    out.U32(std::uint32_t(face.index));
  }
  out.U32(std::uint32_t(blocks_.size()));
  for (const Block& block : blocks_) {
    out.U32(block.range.first);
    out.U32(block.range.last);
    out.U32(std::uint32_t(block.weight));
    out.U8(block.italic ? 1 : 0);
    out.U32(std::uint32_t(block.runs.size()));
    for (const Run& run : block.runs) {
      out.U32(run.count);
      out.U16(run.face);
    }
  }
  return out.Finish();
}

std::optional<FallbackAnswers> FallbackAnswers::FromBytes(std::span<const std::uint8_t> bytes) {
  // The checksum first: a damaged file is refused before any count is read.
  if (bytes.size() < sizeof kMagic + 4 + 8) return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 8);
  std::uint64_t stored = 0;
  // The stored checksum is compared with one computed over every byte before it.
  if (Reader tail(bytes.last(8)); !tail.U64(stored) || stored != Checksum(body)) return std::nullopt;

  Reader in(body);
  std::uint32_t version = 0;
  if (!in.Magic() || !in.U32(version) || version != kVersion) return std::nullopt;
  FallbackAnswers answers;
  std::uint32_t count = 0;
  // Smallest stamp: a 4-byte text length, the flag and four 8-byte fields.
  if (!in.Count(count, 4 + 1 + 32)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    PathStamp stamp;
    if (!in.Text(stamp.path) || !IsAbsolutePath(stamp.path) || !in.Flag(stamp.present) ||
        !in.I64(stamp.modifiedNs) || !in.I64(stamp.changedNs) || !in.U64(stamp.size) ||
        !in.U64(stamp.inode)) {
      return std::nullopt;
    }
    answers.stamps.push_back(std::move(stamp));
  }
  if (!in.Count(count, 4)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string variable;
    if (!in.Text(variable) || variable.empty()) return std::nullopt;
    answers.environment.push_back(std::move(variable));
  }
  // Refusing kNoFace or more faces keeps every face index below the reserved value.
  if (!in.Count(count, 4 + 1 + 4) || count >= kNoFace) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    FallbackFaceFile face;
    std::uint32_t index = 0;
    // An index above 0x7FFFFFFF is refused so it fits in a long.
    if (!in.Text(face.path) || !IsAbsolutePath(face.path) || !in.U32(index) ||
        index > 0x7FFFFFFF) {
      return std::nullopt;
    }
    face.index = long(index);
    answers.faces_.push_back(std::move(face));
  }
  // Smallest block: first, last, weight, the italic flag and the run count.
  if (!in.Count(count, 4 + 4 + 4 + 1 + 4)) return std::nullopt;
  for (std::uint32_t i = 0; i < count; ++i) {
    Block block;
    std::uint32_t first = 0, last = 0, weight = 0, runs = 0;
    // The range must be ordered and within Unicode, and the weight between 1 and 1000.
    if (!in.U32(first) || !in.U32(last) || first > last || last > kLastCodePoint ||
        !in.U32(weight) || weight < 1 || weight > 1000 || !in.Flag(block.italic) ||
        !in.Count(runs, 6)) {
      return std::nullopt;
    }
    block.range = {first, last};
    block.weight = std::int32_t(weight);
    std::uint64_t covered = 0;
    for (std::uint32_t r = 0; r < runs; ++r) {
      Run run;
      // Faces are read before blocks, so each run's face can be checked to exist, which keeps
      // faces_[run.face] in Find in range; a run of zero characters is refused.
      if (!in.U32(run.count) || run.count == 0 || !in.U16(run.face) ||
          (run.face != kNoFace && run.face >= answers.faces_.size())) {
        return std::nullopt;
      }
      covered += run.count;
      block.runs.push_back(run);
    }
    // The runs must cover the range exactly; a block of 0x0000..0x00FF needs counts adding up to
    // 256.
    if (covered != std::uint64_t(last - first) + 1) return std::nullopt;
    answers.blocks_.push_back(std::move(block));
  }
  // Trailing bytes make the whole file invalid.
  if (in.left() != 0) return std::nullopt;
  return answers;
}

}  // namespace marrowby::platform::gdi
