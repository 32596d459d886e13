/*
 * Maps the three card modes to and from their spellings through a single table. Parsing scans the
 * table and accepts either the name, with ASCII letters folded to lower case, or the exact
 * caption. Name and caption lookups search by mode and fall back to the first entry, solo. The
 * help text and the count of names drawn are derived from the same modes.
 */
#include "card/card_mode.h"

namespace marrowby {
namespace {

struct ModeSpelling {
  CardMode mode;
  std::string_view name;     // compared without regard to ASCII case
  std::string_view caption;  // compared exactly
};
constexpr ModeSpelling kModes[] = {
    {CardMode::Solo, "solo", "单排"},
    {CardMode::Duo, "duo", "双排"},
    {CardMode::Squad, "squad", "四排"},
};

// The second argument must already be lower case. Only A to Z are folded, so other bytes,
// including UTF-8 ones, must match exactly; for example "SoLo" matches "solo".
bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

const ModeSpelling& Spelling(CardMode mode) {
  for (const ModeSpelling& spelling : kModes) {
    if (spelling.mode == mode) return spelling;
  }
  // A mode outside the table falls back to the first entry, solo.
  return kModes[0];
}

}  // namespace

std::optional<CardMode> ParseCardMode(std::string_view text) {
  for (const ModeSpelling& spelling : kModes) {
    if (EqualsIgnoringAsciiCase(text, spelling.name) || text == spelling.caption) {
      return spelling.mode;
    }
  }
  return std::nullopt;
}

std::string_view CardModeName(CardMode mode) { return Spelling(mode).name; }

std::string_view CardModeCaption(CardMode mode) { return Spelling(mode).caption; }

std::string CardModeSpellings() {
  std::string names;
  std::string captions;
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    // The joints run "", ", ", " or ", which gives "solo, duo or squad" for the three modes.
    const char* joint = i == 0 ? "" : i + 1 == std::size(kModes) ? " or " : ", ";
    names = names + joint + std::string(kModes[i].name);
    captions = captions + joint + std::string(kModes[i].caption);
  }
  return names + " (in any case), or " + captions;
}

std::size_t NamesDrawn(CardMode mode) {
  switch (mode) {
    case CardMode::Duo:
      return 2;
    case CardMode::Squad:
      return 4;
    // Solo and any value outside the three both draw one name.
    default:
      return 1;
  }
}

}  // namespace marrowby
