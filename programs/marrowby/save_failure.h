#pragma once
// Why a card could not be saved, in the dialog's language. The C library's
// texts are English ("No such file or directory"), inside a Chinese box.
// The Qt form of common/save_failure_reason.h.
#include <QString>

namespace marrowby::dialog {

// The reason for the error number a failed write left (errno); an error
// without a text of its own gets the C library's, with its number.
QString SaveFailureReason(int error);

}  // namespace marrowby::dialog
