#pragma once
// A baseline Huffman coder for the card's own scans: the blocks of each MCU
// (one per component, 4:4:4) coded with the stream's tables, DC predicted
// from the block before and restarted at 0 with every run between restart
// markers; 0xFF bytes stuffed and the last byte filled with one bits, as
// libjpeg writes them, so that a run coded here is byte for byte the run
// the library would write for the same coefficients.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/jpeg_forward_dct.h"
#include "imaging/jpeg_segments.h"

namespace marrowby {

class JpegHuffmanEncoder {
 public:
  // Coded bytes one block can take at most, stuffing included.
  static constexpr std::size_t kMaxBytesPerBlock = 512;

  // False when there are more components than an MCU of blocks takes (4),
  // or a table does not make a prefix code.
  bool Prepare(const std::vector<JpegComponentCoding>& components);
  std::size_t Components() const { return components_; }

  // A run between restart markers: Start, one Mcu per MCU (a block of each
  // component in frame order), Finish, which returns the end of the bytes.
  // `out` must have room for kMaxBytesPerBlock per block.
  void Start(std::uint8_t* out);
  void Mcu(const JpegBlock* blocks);
  std::uint8_t* Finish();

  // The same run as plain bits, unstuffed and unfilled, into `words` (the
  // first bit the top of the first word; a spare word after the last), for
  // runs to be copied from later: StartBits, Mcu ..., FinishBits.
  // BitsWritten tells where each MCU starts.
  void StartBits(std::vector<std::uint32_t>& words);
  std::size_t BitsWritten() const { return written_; }
  void FinishBits();

  // Appends bits [from, to) of such words to the run: MCUs coded before
  // with the same predictions. PredictFrom then sets the DC predictions
  // as the last of them leaves them.
  void CopyBits(const std::uint32_t* words, std::size_t from, std::size_t to);
  void PredictFrom(const JpegBlock* blocks);

 private:
  struct Code {
    std::uint16_t bits = 0;
    std::uint8_t length = 0;  // 0: the symbol has no code
  };
  using Table = std::array<Code, 256>;
  static bool Derive(const JpegHuffmanTable& table, Table& codes);

  void Put(std::uint32_t bits, int length);
  void Block(const JpegBlock& block, std::size_t component);

  std::size_t components_ = 0;
  std::array<Table, 4> dc_{};
  std::array<Table, 4> ac_{};
  std::array<std::int16_t, 4> prediction_{};
  std::uint64_t buffer_ = 0;  // bits waiting, at the bottom (fewer than 32 between calls)
  int buffered_ = 0;
  std::uint8_t* out_ = nullptr;
  std::vector<std::uint32_t>* words_ = nullptr;  // plain bits instead
  std::size_t written_ = 0;
};

}  // namespace marrowby
