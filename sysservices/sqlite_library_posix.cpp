/*
 * Keeps one never-destroyed lazy SQLite loader, built from the soname alone, and forwards Sqlite
 * and SqliteLoadError to it.
 */
#include "sysservices/sqlite_library.h"

#include "platform/base/late_library.h"

namespace marrowby {
namespace {

platform::LateLibrary<SqliteFunctions>& Library() {
  static auto* const library = new platform::LateLibrary<SqliteFunctions>(MARROWBY_SQLITE_SONAME);
  return *library;
}

}  // namespace

const SqliteFunctions* Sqlite() { return Library().Get(); }

std::string SqliteLoadError() { return Library().Error(); }

}  // namespace marrowby
