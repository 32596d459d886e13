#include "sysservices/registry_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sysservices/sqlite_library.h"

namespace marrowby {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// SQLite's functions where a connection or statement exists, which needs the
// library loaded (OpenRegistryStore loads it; it stays for good).
const SqliteFunctions& Api() { return *Sqlite(); }
constexpr int kSchemaVersion = 1;

// Key and value names are kept twice: case-folded (the lookup key) and as
// first written. Names are UTF-16LE blobs, so every code unit survives,
// unpaired surrogates included.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_key("
    "  path BLOB PRIMARY KEY,"
    "  name BLOB NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS reg_value("
    "  key BLOB NOT NULL,"
    "  name BLOB NOT NULL,"
    "  display_name BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name)"
    ") WITHOUT ROWID;";

std::mutex g_pathMutex;
std::string g_path;  // empty: the default

std::mutex g_errorMutex;
std::string g_error;  // RegistryStoreError()

void RecordError(const std::string& path, const std::string& why) {
  std::lock_guard lock(g_errorMutex);
  g_error = (path.empty() ? std::string("the registry store") : path) + ": " + why;
}

// SQLite's message for the connection's last failure, with the system's
// reason when one lies behind it: "unable to open database file" alone does
// not say that the folder is read-only.
std::string SqliteReason(sqlite3* db) {
  if (db == nullptr) return "SQLite gave no connection";
  std::string why = Api().errmsg(db);
  // ENOENT is SQLite's own look for an optional file (a journal), never
  // the cause: the store's folder exists by then.
  if (const int e = Api().system_errno(db); e != 0 && e != ENOENT) {
    why += std::string(" (") + std::strerror(e) + ")";
  }
  return why;
}

std::string HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    return pw->pw_dir;
  }
  return {};
}

std::string DefaultPath() {
  std::string state;
  // A relative XDG path is invalid and ignored, as the base-directory rules say.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state = xdg;
  } else {
    const std::string home = HomeDirectory();
    if (home.empty()) return {};
    state = home + "/.local/state";
  }
  return state + "/marrowby/registry.sqlite3";
}

// mkdir -p for the folder that holds the file; 0700 for what we create,
// since the store is the user's own.
bool MakeParentFolders(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = file.substr(0, slash);
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos != folder.size() && folder[pos] != '/') continue;
    const std::string prefix = folder.substr(0, pos);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The store's transactions last well under a millisecond, so a writer that
// finds it locked retries after short naps rather than SQLite's default
// schedule (which soon sleeps 25 to 100 ms at a time); it gives up after
// kBusyTimeoutMs in all.
int WaitWhileBusy(void*, int attempt) {
  constexpr int kNapUs = 200;
  if (attempt >= kBusyTimeoutMs * 1000 / kNapUs) return 0;
  usleep(kNapUs);
  return 1;
}

int UserVersion(sqlite3* db) {
  registry_detail::Statement query(db, "PRAGMA user_version");
  return query.Step() == SQLITE_ROW ? int(query.Int(0)) : -1;
}

// Run once per new file. Two processes may race here; both steps are idempotent.
// A failure leaves SQLite's message on the connection.
bool CreateSchema(sqlite3* db) {
  if (Api().exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  registry_detail::WriteTransaction tx(db);
  if (!tx.Begun()) return false;
  if (Api().exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (Api().exec(db, setVersion.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  return tx.Commit();
}

}  // namespace

bool RegistryStoreIsFile() { return true; }

void SetRegistryStorePath(std::string_view path) {
  std::lock_guard lock(g_pathMutex);
  g_path.assign(path);
}

std::string RegistryStorePath() {
  {
    std::lock_guard lock(g_pathMutex);
    if (!g_path.empty()) return g_path;
  }
  return DefaultPath();
}

std::string RegistryStoreError() {
  std::lock_guard lock(g_errorMutex);
  return g_error;
}

void ClearRegistryStoreError() {
  std::lock_guard lock(g_errorMutex);
  g_error.clear();
}

namespace registry_detail {

void DatabaseCloser::operator()(sqlite3* db) const { Api().close_v2(db); }

namespace {

// The process's connection and what it was opened for.
struct CachedStore {
  std::mutex mutex;
  Database db;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  pid_t owner = 0;

  void Drop() {
    // An inherited connection belongs to the parent's SQLite state; closing it
    // here could disturb the parent's locks, so the child just lets go of it.
    if (owner != getpid()) {
      (void)db.release();
    }
    db.reset();
    path.clear();
  }
};

CachedStore* NewCache();

// Never destroyed: a static that other statics' destructors might still use.
CachedStore& Cache() {
  static CachedStore* cache = NewCache();
  return *cache;
}

// fork() while another thread is inside a registry call would leave the
// child's mutex locked for ever; holding it across fork prevents that.
//
// The connection is closed at exit. The last connection to close
// checkpoints the log into the database and removes the -wal and -shm
// files; left open, they stayed beside the store after every run, and a
// copy of the .sqlite3 file alone lacked the latest commits. A thread still
// inside a call at exit keeps the connection (try_lock): the log is then
// folded in by the next process's close.
CachedStore* NewCache() {
  auto* cache = new CachedStore;
  pthread_atfork([] { Cache().mutex.lock(); }, [] { Cache().mutex.unlock(); },
                 [] { Cache().mutex.unlock(); });
  std::atexit([] {
    CachedStore& store = Cache();
    if (!store.mutex.try_lock()) return;
    store.Drop();
    store.mutex.unlock();
  });
  return cache;
}

// Null with why when the store cannot be used; null with why empty for a
// database without our tables when nothing is to be created (an empty
// file is such a database: it holds no keys yet).
// The path of the open connection, for messages (the lease holds the mutex).
std::string CurrentPath() { return Cache().path; }

Database OpenConnection(const std::string& path, OpenMode mode, std::string& why) {
  why.clear();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = Api().open_v2(path.c_str(), &raw, flags, nullptr);
  Database db(raw);  // sqlite3_open_v2 may hand out a handle even when it fails
  if (rc != SQLITE_OK) {
    why = SqliteReason(db.get());
    return nullptr;
  }
  Api().busy_handler(db.get(), WaitWhileBusy, nullptr);
  // In WAL mode NORMAL keeps every commit safe against a crashed or killed
  // process; only a power loss may lose the last commits.
  Api().exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);

  const int version = UserVersion(db.get());
  if (version < 0) {
    why = SqliteReason(db.get());  // not a database, or unreadable
    return nullptr;
  }
  if (version == 0) {
    if (mode != OpenMode::Create) return nullptr;
    if (!CreateSchema(db.get())) {
      why = SqliteReason(db.get());
      return nullptr;
    }
  } else if (version > kSchemaVersion) {
    why = "a store of a newer layout (version " + std::to_string(version) + ")";
    return nullptr;
  }
  return db;
}

}  // namespace

OpenResult OpenRegistryStore(OpenMode mode, StoreLease& out) {
  CachedStore& cache = Cache();
  out.lock_ = std::unique_lock(cache.mutex);
  out.db_ = nullptr;

  const std::string path = RegistryStorePath();
  if (path.empty()) {
    RecordError(path, "no home folder to keep it in");
    return OpenResult::Failed;
  }
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      RecordError(path, std::strerror(errno));
      return OpenResult::Failed;
    }
    if (mode != OpenMode::Create) return OpenResult::Missing;
    if (!MakeParentFolders(path)) {
      RecordError(path, std::string("its folder cannot be made: ") + std::strerror(errno));
      return OpenResult::Failed;
    }
    // SQLite would say only "unable to open database file".
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      RecordError(path, std::string("it cannot be made in its folder: ") + std::strerror(errno));
      return OpenResult::Failed;
    }
    st = {};
  }

  const bool reusable = cache.db && cache.owner == getpid() && cache.path == path &&
                        cache.device == st.st_dev && cache.inode == st.st_ino &&
                        (mode == OpenMode::Read || Api().db_readonly(cache.db.get(), "main") == 0);
  if (!reusable) {
    if (Sqlite() == nullptr) {  // the first open loads SQLite
      RecordError(path, "SQLite cannot be loaded");
      return OpenResult::Failed;
    }
    cache.Drop();
    std::string why;
    Database db = OpenConnection(path, mode, why);
    if (!db && why.empty()) return OpenResult::Missing;  // no tables: no keys yet
    if (!db) {
      RecordError(path, why);
      return OpenResult::Failed;
    }
    if (stat(path.c_str(), &st) != 0) {
      RecordError(path, std::strerror(errno));
      return OpenResult::Failed;
    }
    cache.db = std::move(db);
    cache.path = path;
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.owner = getpid();
  }
  out.db_ = cache.db.get();
  return OpenResult::Opened;
}

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
  if (db == nullptr) return;
  if (Api().prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    RecordError(CurrentPath(), SqliteReason(db));
    if (stmt_ != nullptr) Api().finalize(stmt_);
    stmt_ = nullptr;
  }
}

Statement::~Statement() {
  if (stmt_ != nullptr) Api().finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view blob) {
  // A null pointer would bind SQL NULL; an empty blob must stay a blob.
  static const char kEmpty = 0;
  const char* data = blob.empty() ? &kEmpty : blob.data();
  if (stmt_ == nullptr ||
      Api().bind_blob64(stmt_, index, data, blob.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    ok_ = false;
  }
  return *this;
}

Statement& Statement::Bind(int index, long long value) {
  if (stmt_ == nullptr || Api().bind_int64(stmt_, index, value) != SQLITE_OK) ok_ = false;
  return *this;
}

int Statement::Step() {
  if (!Ok()) return SQLITE_MISUSE;
  const int rc = Api().step(stmt_) & 0xFF;
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) RecordError(CurrentPath(), SqliteReason(db_));
  return rc;
}

bool Statement::IsNull(int column) const {
  return Api().column_type(stmt_, column) == SQLITE_NULL;
}

std::string_view Statement::Blob(int column) const {
  const void* data = Api().column_blob(stmt_, column);
  const int size = Api().column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) return {};
  return {static_cast<const char*>(data), std::size_t(size)};
}

long long Statement::Int(int column) const { return Api().column_int64(stmt_, column); }

WriteTransaction::WriteTransaction(sqlite3* db) : db_(db) {
  begun_ = db_ != nullptr && Api().exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (db_ != nullptr && !begun_) RecordError(CurrentPath(), SqliteReason(db_));
}

WriteTransaction::~WriteTransaction() {
  if (begun_ && !done_) Api().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool WriteTransaction::Commit() {
  if (!begun_ || done_) return false;
  if (Api().exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    RecordError(CurrentPath(), SqliteReason(db_));
    return false;
  }
  done_ = true;
  return true;
}

}  // namespace registry_detail

StoreState CheckRegistryStore(bool forWriting, std::string& why) {
  using registry_detail::OpenMode;
  using registry_detail::OpenResult;
  why.clear();
  ClearRegistryStoreError();
  registry_detail::StoreLease lease;
  const OpenResult opened =
      registry_detail::OpenRegistryStore(forWriting ? OpenMode::Create : OpenMode::Read, lease);
  if (opened == OpenResult::Missing) return StoreState::Missing;
  if (opened == OpenResult::Opened && forWriting) {
    registry_detail::WriteTransaction probe(lease.Get());  // rolled back unused
    if (probe.Begun()) return StoreState::Usable;
  } else if (opened == OpenResult::Opened) {
    return StoreState::Usable;
  }
  why = RegistryStoreError();
  return StoreState::Failed;
}

}  // namespace marrowby
