#pragma once
// The face of the dialog templates: "宋体" 9 pt, here Debian's AR PL UMing CN
// at 12 px (9 pt at 96 dpi) when it is installed, else Qt's default. Every
// window built from a template sets it itself: a window does not take its
// owner's face.
class QWidget;

namespace marrowby::dialog {

inline constexpr const char* kSongFace = "AR PL UMing CN";
inline constexpr int kSongPixelSize = 12;

void UseDialogFace(QWidget* window);

}  // namespace marrowby::dialog
