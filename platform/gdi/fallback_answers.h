#pragma once
// What the system's font source answered for fallback, kept so that a new
// process need not ask again: for every character of a block of code points,
// the installed face that draws it (file and index) or none, at one weight
// and slant. Whole blocks are asked at once, so a new name in a script
// already asked about is answered too. Beside the answers lie the stamps of
// what the answers depend on (configuration files, font and cache folders as
// they stood, the environment that points at them): when one differs, every
// answer is void.
//
// The byte form is read as outside input: every count, index and range is
// checked against the bytes and against each other, and a checksum covers
// the whole, so a file cut short or damaged is refused as a whole.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace marrowby::platform::gdi {

// The code points asked together with c: the whole of the large CJK and
// Hangul blocks, else the 256 code points around c.
struct CodePointBlock {
  char32_t first = 0;
  char32_t last = 0;  // inclusive
  bool operator==(const CodePointBlock&) const = default;
};
CodePointBlock FallbackBlockOf(char32_t c);

// A file or folder as it stood: absent, or its times, size and identity.
struct PathStamp {
  std::string path;
  bool present = false;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::uint64_t size = 0;
  std::uint64_t inode = 0;
  bool operator==(const PathStamp&) const = default;
};

struct FallbackFaceFile {
  std::string path;
  long index = 0;
  bool operator==(const FallbackFaceFile&) const = default;
};

class FallbackAnswers {
 public:
  static constexpr std::uint16_t kNoFace = 0xFFFF;

  // What the answers depend on: set once, before any block is added.
  std::vector<PathStamp> stamps;
  std::vector<std::string> environment;  // "NAME=value" or "NAME" when unset

  // The answer for c at the weight and slant: none when its block was never
  // asked; a null face inside when no installed face draws c.
  std::optional<const FallbackFaceFile*> Find(char32_t c, int weight, bool italic) const;

  // One block's answers, faces[i] for block.first + i (null: no face). The
  // block replaces an earlier one of the same range and style.
  void Add(CodePointBlock block, int weight, bool italic,
           std::span<const std::optional<FallbackFaceFile>> faces);

  bool empty() const { return blocks_.empty(); }

  std::vector<std::uint8_t> Bytes() const;
  // None when the bytes are not a whole, well-formed set of answers.
  static std::optional<FallbackAnswers> FromBytes(std::span<const std::uint8_t> bytes);

 private:
  // Consecutive characters answered by one face.
  struct Run {
    std::uint32_t count = 0;
    std::uint16_t face = kNoFace;  // index into faces_
  };
  struct Block {
    CodePointBlock range;
    std::int32_t weight = 0;
    bool italic = false;
    std::vector<Run> runs;
  };
  std::uint16_t FaceIndex(const FallbackFaceFile& face);

  std::vector<FallbackFaceFile> faces_;
  std::vector<Block> blocks_;
};

}  // namespace marrowby::platform::gdi
