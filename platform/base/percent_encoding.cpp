/*
 * Decodes "%HH" escapes byte by byte and encodes every byte outside the unreserved set as "%HH" in
 * upper case.
 */
#include "platform/base/percent_encoding.h"

namespace marrowby::platform {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

bool PercentDecode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.push_back(in[i]);
      continue;
    }
    // A '%' needs two more characters after it: in "ab%4" the '%' at index 2 has only two
    // characters left, so decoding fails.
    if (in.size() - i < 3) return false;
    const int high = HexValue(in[i + 1]);
    const int low = HexValue(in[i + 2]);
    if (high < 0 || low < 0) return false;
    // "%4a" gives 4 * 16 + 10 = 74, the byte 'J'.
    out.push_back(static_cast<char>(high * 16 + low));
    // Skips the two digits; the loop's ++i then moves past the last of them.
    i += 2;
  }
  return true;
}

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Unsigned, so byte >> 4 and byte & 15 both index 0 to 15 even for bytes above 127: 0xE9
    // becomes "%E9".
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

}  // namespace marrowby::platform
