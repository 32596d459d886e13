#pragma once
// Inline, fixed-capacity UTF-16 text: every text field of the client records
// is one, so a record is a plain value that never allocates.
//
// Storage is N + 1 units and a length. Assign keeps at most N - 1 characters;
// AssignCounted keeps up to N (a count of exactly N) - the records' files
// were written with these limits, so they stay as they are.
#include <cstddef>
#include <cstdint>

#include "info/attribute_text.h"

namespace marrowby {

template <int N>
class XFixedText {
  static_assert(N >= 2, "room for at least one character");

 public:
  XFixedText() = default;
  explicit XFixedText(const char16_t* text) { Assign(text); }

  const char16_t* Get() const { return text_; }
  std::int32_t Length() const { return length_; }
  bool IsEmpty() const { return length_ == 0; }
  void Clear() {
    text_[0] = 0;
    length_ = 0;
  }

  // Copies up to the source's NUL, at most N - 1 characters. A null source
  // empties the text; the object's own text leaves it as it is.
  XFixedText& Assign(const char16_t* text) {
    if (text == text_) return *this;
    if (text == nullptr) {
      Clear();
      return *this;
    }
    std::int32_t n = 0;
    for (; n < N - 1 && text[n] != 0; ++n) text_[n] = text[n];
    text_[n] = 0;
    length_ = n;
    return *this;
  }

  // Copies at most count characters, stopping at a NUL; a count above N is
  // lowered to N - 1. Returns the characters copied.
  std::int32_t AssignCounted(const char16_t* text, std::int32_t count) {
    if (text == text_) return 0;
    if (text == nullptr || count <= 0) {
      Clear();
      return 0;
    }
    if (count > N) count = N - 1;
    std::int32_t n = 0;
    for (; n < count && text[n] != 0; ++n) text_[n] = text[n];
    text_[n] = 0;
    length_ = n;
    return n;
  }

  // Long texts only. Appends count characters of text (its own length), cut
  // so that the text keeps at most 511 characters; returns those appended.
  std::int32_t Append(const char16_t* text, std::int32_t count)
    requires(N == 512)
  {
    if (text == text_ || text == nullptr || count <= 0) return 0;
    if (length_ + count > N) count = N - 1 - length_;
    if (count <= 0) return 0;
    for (std::int32_t i = 0; i < count; ++i) text_[length_ + i] = text[i];
    length_ += count;
    text_[length_] = 0;
    return count;
  }

  // Reads the value of key from attribute text straight into this field,
  // cut to N - 1 characters. A missing key or an empty value empties it.
  const char16_t* ReadAttributeValue(const char16_t* text, const char16_t* key) {
    std::int32_t length = 0;
    const char16_t* next = ReadAttribute(text_, N, &length, text, key, u'=', u';');
    if (next == nullptr) return nullptr;
    length_ = length;
    text_[length_] = 0;
    return next;
  }

 private:
  char16_t text_[N + 1] = {};
  std::int32_t length_ = 0;
};

}  // namespace marrowby
