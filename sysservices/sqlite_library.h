#pragma once
// SQLite, loaded by the first access to the registry store rather than at
// start-up, so that programs and runs that never touch the store do not map
// it. Once loaded it stays for the rest of the process (platform/base/late_library.h): the
// store's connection is kept open until exit.
#include <sqlite3.h>

#include <string>

namespace marrowby {

// The part of SQLite that the registry store calls.
struct SqliteFunctions {
  decltype(&sqlite3_open_v2) open_v2 = nullptr;
  decltype(&sqlite3_close_v2) close_v2 = nullptr;
  decltype(&sqlite3_busy_handler) busy_handler = nullptr;
  decltype(&sqlite3_db_readonly) db_readonly = nullptr;
  decltype(&sqlite3_exec) exec = nullptr;
  decltype(&sqlite3_changes) changes = nullptr;
  decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&sqlite3_finalize) finalize = nullptr;
  decltype(&sqlite3_bind_blob64) bind_blob64 = nullptr;
  decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&sqlite3_step) step = nullptr;
  decltype(&sqlite3_column_type) column_type = nullptr;
  decltype(&sqlite3_column_blob) column_blob = nullptr;
  decltype(&sqlite3_column_bytes) column_bytes = nullptr;
  decltype(&sqlite3_column_int64) column_int64 = nullptr;
  decltype(&sqlite3_errmsg) errmsg = nullptr;
  decltype(&sqlite3_system_errno) system_errno = nullptr;

  template <class Bind>
  bool BindAll(Bind&& bind) {
    return bind(open_v2, "sqlite3_open_v2") &&
           bind(close_v2, "sqlite3_close_v2") &&
           bind(busy_handler, "sqlite3_busy_handler") &&
           bind(db_readonly, "sqlite3_db_readonly") &&
           bind(exec, "sqlite3_exec") &&
           bind(changes, "sqlite3_changes") &&
           bind(prepare_v2, "sqlite3_prepare_v2") &&
           bind(finalize, "sqlite3_finalize") &&
           bind(bind_blob64, "sqlite3_bind_blob64") &&
           bind(bind_int64, "sqlite3_bind_int64") &&
           bind(step, "sqlite3_step") &&
           bind(column_type, "sqlite3_column_type") &&
           bind(column_blob, "sqlite3_column_blob") &&
           bind(column_bytes, "sqlite3_column_bytes") &&
           bind(column_int64, "sqlite3_column_int64") &&
           bind(errmsg, "sqlite3_errmsg") &&
           bind(system_errno, "sqlite3_system_errno");
  }
};

// SQLite's functions; the first call loads the library. Null when it cannot
// be loaded or lacks one of them, and then for the rest of the process.
const SqliteFunctions* Sqlite();

// Why Sqlite() gave null (the loader's message, naming the library); empty
// when it did not or has not been called, so asking never loads anything.
std::string SqliteLoadError();

}  // namespace marrowby
