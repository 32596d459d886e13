/*
 * Turns the errno of a failed card write into a Chinese reason. Known causes get their own
 * sentence; any other number gets its digits and the C library's strerror text.
 */
#include "programs/marrowby/common/save_failure_reason.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/utf.h"

namespace marrowby::dialog {

std::u16string SaveFailureReasonText(int error) {
  switch (error) {
    case ENOENT: return u"文件夹不存在。";
    case ENOTDIR: return u"路径中有一项不是文件夹。";
    case EACCES:
    case EPERM: return u"没有权限写入该文件或文件夹。";
    case EROFS: return u"该位置是只读的，不能写入。";
#ifdef EDQUOT  // not a Windows C library's
    // Where this is defined, a quota overrun reads the same as a full disk.
    case EDQUOT:
#endif
    case ENOSPC: return u"磁盘空间不足。";
    case EFBIG: return u"文件太大，超出了允许的大小。";
    case EISDIR: return u"已有同名的文件夹。";
    case EINVAL: return u"该名称不是普通文件（例如设备或管道）。";
    case ENAMETOOLONG: return u"文件名太长。";
    case EIO: return u"读写磁盘时出错。";
    default: break;
  }
  const std::string number = std::to_string(error);
  return u"错误 " + platform::Utf8ToUtf16(number) + u"：" +
         platform::Utf8ToUtf16(std::strerror(error));
}

}  // namespace marrowby::dialog
