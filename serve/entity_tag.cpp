/*
 * Makes strong entity tags from FNV-1a digests and checks an If-None-Match field against one.
 * EntityTag hashes program and content twice, with different bases and the texts in swapped order,
 * and writes each 64-bit result as hex inside quotes; IfNoneMatchMatches walks the comma list,
 * comparing whole quoted tags.
 */
#include "serve/entity_tag.h"

#include <cstdint>

namespace marrowby::serve {
namespace {

// FNV-1a over both texts with a separator; two bases give 128 bits, which
// keeps an accidental match between two cards out of reach.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view a, std::string_view b) {
  constexpr std::uint64_t kPrime = 0x100000001b3ULL;
  for (const char c : a) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  // The separator byte between the texts gives ("ab","c") and ("a","bc") different input streams.
  hash = (hash ^ 0xFFu) * kPrime;
  for (const char c : b) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  return hash;
}

void AppendHex(std::string& out, std::uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  // High nibble first and always 16 digits, so leading zeros stay and every tag is 34 characters
  // with its quotes.
  for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 15]);
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string EntityTag(std::string_view program, std::string_view content) {
  std::string tag = "\"";
  AppendHex(tag, Fnv1a(0xcbf29ce484222325ULL, program, content));
  AppendHex(tag, Fnv1a(0x84222325cbf29ce4ULL, content, program));
  tag.push_back('"');
  return tag;
}

bool IfNoneMatchMatches(std::string_view field, std::string_view tag) {
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < field.size() && IsSpace(field[i])) ++i;
  };
  skipSpace();
  if (field.substr(i) == "*" || (field.substr(i).starts_with("*") &&
                                 field.find_first_not_of(" \t", i + 1) == std::string_view::npos)) {
    return true;
  }
  // #entity-tag: [W/] DQUOTE *etagc DQUOTE, separated by commas.
  while (i < field.size()) {
    skipSpace();
    if (i < field.size() && field[i] == ',') {
      ++i;
      continue;
    }
    if (field.substr(i).starts_with("W/")) i += 2;
    if (i >= field.size() || field[i] != '"') return false;
    const std::size_t close = field.find('"', i + 1);
    if (close == std::string_view::npos) return false;
    // The quotes are compared but any W/ was skipped, so W/"x" matches "x".
    if (field.substr(i, close + 1 - i) == tag) return true;
    i = close + 1;
    skipSpace();
    if (i < field.size() && field[i] != ',') return false;
  }
  return false;
}

}  // namespace marrowby::serve
