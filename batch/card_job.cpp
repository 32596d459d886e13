/*
 * Encodes a CardJob as a flat frame of little-endian values and decodes it back. The frame holds
 * the mode, each player name and the kill text as length-prefixed UTF-16 units, the five figures,
 * the path as length-prefixed raw bytes, and the quality. CardJobFromBytes reads fields in exactly
 * the order CardJobBytes writes them, using Reader. It rejects any frame that is short, has an
 * unknown mode or has bytes left over. The row is not carried, so the parent maps results back
 * itself.
 */
#include "batch/card_job.h"

#include <cstdint>

namespace marrowby {
namespace {

// Low byte first: 258 is written as 02 01 00 00.
void PutNumber(std::string& bytes, std::uint32_t number) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char((number >> shift) & 0xFF));
}

// The prefix counts UTF-16 units, not bytes, and each unit is written low byte first.
void PutText(std::string& bytes, std::u16string_view text) {
  PutNumber(bytes, std::uint32_t(text.size()));
  for (const char16_t unit : text) {
    bytes.push_back(char(unit & 0xFF));
    bytes.push_back(char(unit >> 8));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  // Fails without consuming anything when fewer than four bytes remain.
  bool Number(std::uint32_t& number) {
    if (bytes_.size() < 4) return false;
    number = 0;
    for (int i = 0; i < 4; ++i) number |= std::uint32_t(std::uint8_t(bytes_[std::size_t(i)])) << (8 * i);
    bytes_.remove_prefix(4);
    return true;
  }
  // Reinterprets the bits, so negative figures round-trip: -1 is written as FF FF FF FF and read
  // back as -1.
  bool Signed(std::int32_t& number) {
    std::uint32_t raw = 0;
    if (!Number(raw)) return false;
    number = std::int32_t(raw);
    return true;
  }
  bool Text(std::u16string& text) {
    std::uint32_t units = 0;
    // The length is checked against the remaining bytes before resizing, so a damaged length
    // cannot allocate more than the frame holds.
    if (!Number(units) || bytes_.size() / 2 < units) return false;
    text.resize(units);
    for (std::size_t i = 0; i < units; ++i) {
      text[i] = char16_t(std::uint8_t(bytes_[2 * i]) | (std::uint8_t(bytes_[2 * i + 1]) << 8));
    }
    bytes_.remove_prefix(2 * std::size_t(units));
    return true;
  }
  bool Bytes(std::string& text) {
    std::uint32_t size = 0;
    if (!Number(size) || bytes_.size() < size) return false;
    text.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

}  // namespace

std::string CardJobBytes(const CardJob& job) {
  std::string bytes;
  const CardPlan& plan = job.plan;
  PutNumber(bytes, std::uint32_t(plan.mode));
  for (const std::u16string& name : plan.playerNames) PutText(bytes, name);
  PutText(bytes, plan.killText);
  for (const std::int32_t figure :
       {plan.killScore, plan.rankScore, plan.healthScore, plan.rewardTotal, plan.templateId}) {
    PutNumber(bytes, std::uint32_t(figure));
  }
  // The path goes as a byte count followed by its bytes unchanged, not as UTF-16.
  PutNumber(bytes, std::uint32_t(job.path.size()));
  bytes += job.path;
  PutNumber(bytes, std::uint32_t(job.quality));
  return bytes;
}

std::optional<CardJob> CardJobFromBytes(std::string_view bytes) {
  Reader reader(bytes);
  CardJob job;
  CardPlan& plan = job.plan;
  std::uint32_t mode = 0;
  // A mode above CardMode::Squad is rejected before the cast.
  if (!reader.Number(mode) || mode > std::uint32_t(CardMode::Squad)) return std::nullopt;
  plan.mode = CardMode(mode);
  for (std::u16string& name : plan.playerNames) {
    if (!reader.Text(name)) return std::nullopt;
  }
  std::int32_t quality = 0;
  if (!reader.Text(plan.killText) || !reader.Signed(plan.killScore) ||
      !reader.Signed(plan.rankScore) || !reader.Signed(plan.healthScore) ||
      !reader.Signed(plan.rewardTotal) || !reader.Signed(plan.templateId) ||
      !reader.Bytes(job.path) || !reader.Signed(quality) || !reader.AtEnd()) {
    return std::nullopt;
  }
  job.quality = quality;
  return job;
}

}  // namespace marrowby
