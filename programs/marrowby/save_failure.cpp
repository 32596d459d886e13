/*
 * Wraps the common table's UTF-16 reason text as a QString for the dialog's message boxes.
 */
#include "programs/marrowby/save_failure.h"

#include "programs/marrowby/common/save_failure_reason.h"

namespace marrowby::dialog {

QString SaveFailureReason(int error) {
  return QString::fromStdU16String(SaveFailureReasonText(error));
}

}  // namespace marrowby::dialog
