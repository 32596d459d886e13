#pragma once
// Where each text of the card goes: one table of rows, and per mode the rows
// drawn in drawing order. Pure data, checked without touching pixels.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "card/card_request.h"
#include "platform/base/win_types.h"

namespace marrowby {

enum class CardText { Name1, Name2, Name3, Name4, KillText, RewardTotal, RankScore, KillScore, HealthScore };

enum class CardFace { Ruda, OverpassExtraBold };

struct CardTextItem {
  int row;  // 1..16
  CardText text;
  platform::RECT rect;
  CardFace face;
  int height;  // cell height in pixels
  int width;   // average character width, 0 = natural
  std::uint32_t colour;  // COLORREF; white is handed over as 0xFFFFFFFF
  unsigned format;       // 0 left, 1 centred, 2 right; always from the top
};

inline constexpr int kCardWidth = 1920;
inline constexpr int kCardHeight = 1080;

// Resource ids of the two faces (type "FONTS") and the family names they carry.
inline constexpr int kRudaFontId = 138;
inline constexpr int kOverpassFontId = 137;
const char16_t* CardFaceName(CardFace face);

const std::array<CardTextItem, 16>& CardLayoutTable();

// Where a row's text may draw: the rectangle's left and right, from its top
// (where the line's cell starts) down to the cell's bottom, the line's
// descent, `height` pixels lower. Every row of the card is shorter than its
// cell, so the rectangle alone would cut what hangs below the baseline
// (g, j, p, q, y, the underscore) and the overshoot of round letters; the
// text is still placed by the rectangle itself.
platform::RECT CardRowArea(const CardTextItem& item);

// Rows of the mode, in drawing order.
std::span<const CardTextItem* const> CardRowsForMode(CardMode mode);

// The text a row shows for a plan: names and the kill text as typed, the
// figures as plain decimals.
std::u16string CardTextFor(const CardPlan& plan, CardText text);

}  // namespace marrowby
