#include "imaging/jpeg_huffman_encoder.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace marrowby {

bool JpegHuffmanEncoder::Derive(const JpegHuffmanTable& table, Table& codes) {
  codes = Table{};
  // Codes of each length in turn, counting up, as the standard assigns them.
  std::uint32_t code = 0;
  std::size_t symbol = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int n = 0; n < table.counts[length - 1]; ++n, ++symbol) {
      if (symbol >= table.values.size() || code >= (std::uint32_t{1} << length)) return false;
      Code& c = codes[table.values[symbol]];
      if (c.length != 0) return false;  // a symbol listed twice
      c = {std::uint16_t(code), std::uint8_t(length)};
      ++code;
    }
    code <<= 1;
  }
  return true;
}

bool JpegHuffmanEncoder::Prepare(const std::vector<JpegComponentCoding>& components) {
  if (components.empty() || components.size() > dc_.size()) return false;
  components_ = components.size();
  for (std::size_t c = 0; c < components_; ++c) {
    if (!Derive(components[c].dcTable, dc_[c]) || !Derive(components[c].acTable, ac_[c])) {
      components_ = 0;
      return false;
    }
  }
  return true;
}

void JpegHuffmanEncoder::Start(std::uint8_t* out) {
  out_ = out;
  words_ = nullptr;
  written_ = 0;
  buffer_ = 0;
  buffered_ = 0;
  prediction_ = {};
}

void JpegHuffmanEncoder::Put(std::uint32_t bits, int length) {
  buffer_ = (buffer_ << length) | bits;
  buffered_ += length;
  written_ += std::size_t(length);
  if (buffered_ < 32) return;
  // Four bytes at a time; one of them 0xFF needs a zero after it, so that
  // no marker appears.
  buffered_ -= 32;
  const auto word = static_cast<std::uint32_t>(buffer_ >> buffered_);
  if (words_ != nullptr) {
    words_->push_back(word);
    return;
  }
  const std::uint32_t inverted = ~word;
  if (((inverted - 0x01010101u) & ~inverted & 0x80808080u) == 0) {
    out_[0] = static_cast<std::uint8_t>(word >> 24);
    out_[1] = static_cast<std::uint8_t>(word >> 16);
    out_[2] = static_cast<std::uint8_t>(word >> 8);
    out_[3] = static_cast<std::uint8_t>(word);
    out_ += 4;
    return;
  }
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(word >> shift);
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0;
  }
}

void JpegHuffmanEncoder::Block(const JpegBlock& block, std::size_t component) {
  // A value is coded as its size category, then its bits (one less when
  // negative, so that the category's top bit tells the sign).
  const auto put = [this](const Code& code, int value, int size) {
    const std::uint32_t bits = std::uint32_t(value < 0 ? value - 1 : value) & ((1u << size) - 1);
    Put((std::uint32_t{code.bits} << size) | bits, code.length + size);
  };
  const Table& dc = dc_[component];
  const Table& ac = ac_[component];
  const int difference = block[0] - prediction_[component];
  prediction_[component] = block[0];
  const int dcSize = std::bit_width(std::uint32_t(std::abs(difference)));
  put(dc[dcSize], difference, dcSize);
  int zeros = 0;
  for (int k = 1; k < 64; ++k) {
    const int value = block[k];
    if (value == 0) {
      ++zeros;
      continue;
    }
    for (; zeros > 15; zeros -= 16) put(ac[0xF0], 0, 0);  // sixteen zeros
    const int size = std::bit_width(std::uint32_t(std::abs(value)));
    put(ac[(zeros << 4) + size], value, size);
    zeros = 0;
  }
  if (zeros > 0) put(ac[0x00], 0, 0);  // end of block
}

void JpegHuffmanEncoder::Mcu(const JpegBlock* blocks) {
  for (std::size_t c = 0; c < components_; ++c) Block(blocks[c], c);
}

void JpegHuffmanEncoder::StartBits(std::vector<std::uint32_t>& words) {
  Start(nullptr);
  words.clear();
  words_ = &words;
}

void JpegHuffmanEncoder::FinishBits() {
  if (buffered_ > 0) words_->push_back(static_cast<std::uint32_t>(buffer_ << (32 - buffered_)));
  words_->push_back(0);  // so that a copy may read a word past its last bit
  buffered_ = 0;
  words_ = nullptr;
}

void JpegHuffmanEncoder::CopyBits(const std::uint32_t* words, std::size_t from, std::size_t to) {
  while (from < to) {
    const int length = static_cast<int>(std::min<std::size_t>(32, to - from));
    const std::size_t i = from / 32;
    const std::uint64_t pair = (std::uint64_t{words[i]} << 32) | words[i + 1];
    Put(static_cast<std::uint32_t>((pair << (from % 32)) >> (64 - length)), length);
    from += std::size_t(length);
  }
}

void JpegHuffmanEncoder::PredictFrom(const JpegBlock* blocks) {
  for (std::size_t c = 0; c < components_; ++c) prediction_[c] = blocks[c][0];
}

std::uint8_t* JpegHuffmanEncoder::Finish() {
  // Filled with one bits to a whole byte, then the bytes left.
  const int fill = (8 - buffered_ % 8) % 8;
  buffer_ = (buffer_ << fill) | ((1u << fill) - 1);
  buffered_ += fill;
  while (buffered_ > 0) {
    buffered_ -= 8;
    const auto byte = static_cast<std::uint8_t>(buffer_ >> buffered_);
    *out_++ = byte;
    if (byte == 0xFF) *out_++ = 0;
  }
  return out_;
}

}  // namespace marrowby
