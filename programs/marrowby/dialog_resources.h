#pragma once
// The dialog's pictures and strings from a module's resource pack, in the
// forms Qt draws: banner bitmap 131, icon 128, string 101.
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "platform/resources/resources.h"

namespace marrowby::dialog {

inline constexpr int kBannerBitmapId = 131;
inline constexpr int kAppIconId = 128;
inline constexpr int kAboutMenuStringId = 101;

// Null when the module has no such bitmap or it does not decode.
QPixmap LoadBannerBitmap(platform::HMODULE module);
// Every size the icon file carries; null when missing.
QIcon LoadAppIcon(platform::HMODULE module);
// Empty when missing.
QString LoadResourceString(platform::HMODULE module, int id);

}  // namespace marrowby::dialog
