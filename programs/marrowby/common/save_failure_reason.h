#pragma once
// Why a card could not be saved, in the dialog's language. The C library's
// texts are English ("No such file or directory"), inside a Chinese box.
#include <string>

namespace marrowby::dialog {

// The reason for the error number a failed write left (errno; the Windows
// writer sets it from the system's code too); an error without a text of
// its own gets the C library's, with its number.
std::u16string SaveFailureReasonText(int error);

}  // namespace marrowby::dialog
