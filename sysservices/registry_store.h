#pragma once
// Where the registry stand-in lives and how it is opened. The store is one
// SQLite database in WAL mode, shared safely by any number of processes
// through SQLite's own locking, and left consistent by a killed writer.
//
// Each process keeps one connection to it, serialised by a mutex: opening a
// WAL database afresh for every call would replay its log or checkpoint it
// (several fsyncs) each time. The connection is reopened when the store's
// path changes, when the file at that path is replaced or removed, and in a
// forked child (a connection must not cross fork; the child's inherited copy
// is left alone, never closed). The connection is closed at exit, which
// checkpoints the log into the database: at rest the store is one file.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace marrowby {

// On Windows there is no store file: the primitives (registry_win.cpp) use
// the system's registry under HKEY_LOCAL_MACHINE, SetRegistryStorePath has
// no effect, RegistryStorePath() names that root, and the errors below carry
// the system's reason (FormatMessageW). False there, true on Linux.
bool RegistryStoreIsFile();

// Points the store at another file; an empty path restores the default,
// ${XDG_STATE_HOME:-$HOME/.local/state}/marrowby/registry.sqlite3.
void SetRegistryStorePath(std::string_view path);
std::string RegistryStorePath();

// Why the store's last failed open or statement in this process failed:
// the store's path and SQLite's message (with the system's reason when
// there is one), e.g. ".../reg.sqlite3: attempt to write a readonly
// database". The primitives answer only true or false; this says why.
// Empty when nothing failed since ClearRegistryStoreError().
std::string RegistryStoreError();
void ClearRegistryStoreError();

enum class StoreState {
  Usable,   // opens as a store of ours (for writing: a write could begin)
  Missing,  // no store yet (only when not asked for writing)
  Failed,   // exists but cannot be used: unreadable, no database, not writable
};
// Looks at the store before a sequence of steps, so that a store that
// cannot be used stops the sequence before its first step rather than
// failing each one. forWriting creates the store when missing (as the
// first write would) and takes and releases the write lock. why receives
// RegistryStoreError() on Failed.
StoreState CheckRegistryStore(bool forWriting, std::string& why);

namespace registry_detail {

// Windows: records why the system refused a primitive (doing: "read",
// "write", ...) for RegistryStoreError().
void NoteRegistryFailure(const char* doing, const std::string& subKey, unsigned long status);

struct DatabaseCloser {
  void operator()(sqlite3* db) const;
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

enum class OpenMode {
  Read,    // an existing store; creates nothing
  Modify,  // an existing store, for deletions; creates nothing
  Create,  // creates the file, its folder and the tables when missing
};

enum class OpenResult { Opened, Missing, Failed };

// The store's connection for the length of one call; holds the process's
// store mutex meanwhile.
class StoreLease {
 public:
  StoreLease() = default;
  sqlite3* Get() const { return db_; }

 private:
  friend OpenResult OpenRegistryStore(OpenMode mode, StoreLease& out);
  std::unique_lock<std::mutex> lock_;
  sqlite3* db_ = nullptr;
};

// Opens (or reuses) the store's connection. Missing: the file does not exist
// (only for Read and Modify).
OpenResult OpenRegistryStore(OpenMode mode, StoreLease& out);

// A prepared statement with bound parameters; the only way SQL reaches the
// store, so no key or value name is ever part of the SQL text.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return stmt_ != nullptr && ok_; }
  // A failed Step records SQLite's message (RegistryStoreError()).
  Statement& Bind(int index, std::string_view blob);
  Statement& Bind(int index, long long value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  bool Run() { return Step() == 101 /* SQLITE_DONE */; }
  bool IsNull(int column) const;
  std::string_view Blob(int column) const;
  long long Int(int column) const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = true;
};

// BEGIN IMMEDIATE on construction; rolls back unless Commit() succeeded.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool Begun() const { return begun_; }
  bool Commit();

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace registry_detail
}  // namespace marrowby
