#pragma once
// The dialog's message boxes as the platform's are: a close button and no
// other in the caption, and wide enough for the caption as well as the
// text. A QMessageBox sizes itself by its text alone, so a short text left
// the caption cut to "m...y" by the window manager.
#include <QMessageBox>

namespace marrowby::dialog {

// Room a caption needs beyond its text: the window icon, the close button
// and the frame's margins, as common window managers draw them.
inline constexpr int kCaptionChrome = 96;

// Sets the caption's buttons and a width that holds the caption; call
// after the title is set, before exec().
void FitMessageBox(QMessageBox& box);

}  // namespace marrowby::dialog
