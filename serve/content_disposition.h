#pragma once
// The Content-Disposition of a card: the name in full for readers of RFC
// 6266 and 8187 (filename*), and a plain ASCII name for the others
// (filename), which some save as it stands (curl -OJ).
#include <string>
#include <string_view>

namespace marrowby::serve {

// "inline; filename=\"FALLBACK\"; filename*=UTF-8''NAME". fileName is the
// card's UTF-8 name (CardFileName); killText the kill text as the card reads
// it. The fallback is fileName itself when that is printable ASCII without
// '"', '\' or '%' (which some readers decode); else "card_KILLS.jpg" with
// the kill text's ASCII letters and digits, or "card.jpg" when it has none:
// a name of underscores reads as nothing.
std::string CardContentDisposition(std::string_view fileName, std::u16string_view killText);

}  // namespace marrowby::serve
