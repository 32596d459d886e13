#include "programs/marrowby/save_failure.h"

#include <cerrno>
#include <cstring>

namespace marrowby::dialog {

QString SaveFailureReason(int error) {
  switch (error) {
    case ENOENT: return QStringLiteral("文件夹不存在。");
    case ENOTDIR: return QStringLiteral("路径中有一项不是文件夹。");
    case EACCES:
    case EPERM: return QStringLiteral("没有权限写入该文件或文件夹。");
    case EROFS: return QStringLiteral("该位置是只读的，不能写入。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("磁盘空间不足。");
    case EFBIG: return QStringLiteral("文件太大，超出了允许的大小。");
    case EISDIR: return QStringLiteral("已有同名的文件夹。");
    case EINVAL: return QStringLiteral("该名称不是普通文件（例如设备或管道）。");
    case ENAMETOOLONG: return QStringLiteral("文件名太长。");
    case EIO: return QStringLiteral("读写磁盘时出错。");
    default: break;
  }
  return QStringLiteral("错误 %1：%2").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace marrowby::dialog
