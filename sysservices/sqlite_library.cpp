/*
 * Holds one process-wide lazy loader for SQLite, named by MARROWBY_SQLITE_SONAME, with BindSqlite
 * resolving the symbols the store calls. Sqlite and SqliteLoadError only forward to this loader.
 */
#include "sysservices/sqlite_library.h"

#include "platform/base/late_library.h"

namespace marrowby {
namespace {

bool BindSqlite(platform::SharedLibrary& lib, SqliteFunctions& f) {
  // && stops at the first symbol that cannot be bound; the result is then false and the fields
  // after it stay null.
  return lib.Bind(f.open_v2, "sqlite3_open_v2") && lib.Bind(f.close_v2, "sqlite3_close_v2") &&
         lib.Bind(f.busy_handler, "sqlite3_busy_handler") &&
         lib.Bind(f.db_readonly, "sqlite3_db_readonly") && lib.Bind(f.exec, "sqlite3_exec") &&
         lib.Bind(f.changes, "sqlite3_changes") && lib.Bind(f.prepare_v2, "sqlite3_prepare_v2") &&
         lib.Bind(f.finalize, "sqlite3_finalize") &&
         lib.Bind(f.bind_blob64, "sqlite3_bind_blob64") &&
         lib.Bind(f.bind_int64, "sqlite3_bind_int64") && lib.Bind(f.step, "sqlite3_step") &&
         lib.Bind(f.column_type, "sqlite3_column_type") &&
         lib.Bind(f.column_blob, "sqlite3_column_blob") &&
         lib.Bind(f.column_bytes, "sqlite3_column_bytes") &&
         lib.Bind(f.column_int64, "sqlite3_column_int64");
}

platform::LateLibrary<SqliteFunctions>& Library() {
  // Allocated with new and never deleted, so the loader is never destroyed, even by static
  // destructors at exit.
  static auto* const library =
      new platform::LateLibrary<SqliteFunctions>(MARROWBY_SQLITE_SONAME, BindSqlite);
  return *library;
}

}  // namespace

const SqliteFunctions* Sqlite() { return Library().Get(); }

std::string SqliteLoadError() { return Library().Error(); }

}  // namespace marrowby
