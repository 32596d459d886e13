#pragma once
// One press of "一键生成" and one redraw of the preview, from the fields'
// texts to a card, a picture or a message, for a toolkit whose headers
// cannot meet the drawing layer's (windows.h defines RGB, TRANSPARENT,
// SRCCOPY ... as macros): this header names only standard types.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace marrowby::dialog {

struct DialogInput {
  int mode = 0;  // the checked radio button: 0 solo, 1 duo, 2 squad
  std::array<std::u16string, 4> names;  // card order: 游戏ID, 游戏ID2, 游戏ID4, 游戏ID3
  std::u16string kills;
};

// The preview: the scaled card (B, G, R, X rows, top-down), or, with no
// pixels, the message to show in its place.
struct PreviewPicture {
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  std::u16string message;
};

struct GeneratedCard {
  std::u16string refusal;  // the validation box's text; empty when accepted
  bool made = false;       // the card is ready to be saved
  int templateId = 0;
  std::u16string proposedName;  // "NAME_KILLS.jpg"
};

class DialogCard {
 public:
  // Templates and faces from the executable's own resources, kept between
  // presses and previews.
  DialogCard();
  ~DialogCard();
  DialogCard(const DialogCard&) = delete;
  DialogCard& operator=(const DialogCard&) = delete;

  // The card the fields would make at second now, averaged down to fit the
  // box; the refusal's message while they are refused.
  PreviewPicture MakePreview(const DialogInput& input, std::int64_t now, int boxWidth,
                             int boxHeight);

  // Checks the fields, plans at second now and makes the card at quality
  // 100, kept for Save.
  GeneratedCard Generate(const DialogInput& input, std::int64_t now);

  // Writes the card Generate made last to path (whole or not at all). Empty
  // when written; else the warning's text, naming the path and the reason
  // in Chinese.
  std::u16string Save(const std::u16string& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace marrowby::dialog
