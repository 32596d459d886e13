#include "sysservices/registry_store.h"

#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
// The process's exit closes the file; WAL keeps every commit safe.
CachedStore& Cache() {
  static CachedStore* cache = NewCache();
  return *cache;
}

// fork() while another thread is inside a registry call would leave the
// child's mutex locked for ever; holding it across fork prevents that.
CachedStore* NewCache() {
  auto* cache = new CachedStore;
  pthread_atfork([] { Cache().mutex.lock(); }, [] { Cache().mutex.unlock(); },
                 [] { Cache().mutex.unlock(); });
  return cache;
}

Database OpenConnection(const std::string& path, OpenMode mode) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::Create) flags |= SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = Api().open_v2(path.c_str(), &raw, flags, nullptr);
  Database db(raw);  // sqlite3_open_v2 may hand out a handle even when it fails
  if (rc != SQLITE_OK) return nullptr;
  Api().busy_handler(db.get(), WaitWhileBusy, nullptr);
  // In WAL mode NORMAL keeps every commit safe against a crashed or killed
  // process; only a power loss may lose the last commits.
  Api().exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);

  const int version = UserVersion(db.get());
  if (version < 0) return nullptr;  // not a database, or unreadable
  if (version == 0) {
    if (mode != OpenMode::Create || !CreateSchema(db.get())) return nullptr;
  } else if (version > kSchemaVersion) {
    return nullptr;  // a layout newer than ours
  }
  return db;
}

}  // namespace

OpenResult OpenRegistryStore(OpenMode mode, StoreLease& out) {
  CachedStore& cache = Cache();
  out.lock_ = std::unique_lock(cache.mutex);
  out.db_ = nullptr;

  const std::string path = RegistryStorePath();
  if (path.empty()) return OpenResult::Failed;
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return OpenResult::Failed;
    if (mode != OpenMode::Create) return OpenResult::Missing;
    if (!MakeParentFolders(path)) return OpenResult::Failed;
    st = {};
  }

  const bool reusable = cache.db && cache.owner == getpid() && cache.path == path &&
                        cache.device == st.st_dev && cache.inode == st.st_ino &&
                        (mode == OpenMode::Read || Api().db_readonly(cache.db.get(), "main") == 0);
  if (!reusable) {
    if (Sqlite() == nullptr) return OpenResult::Failed;  // the first open loads SQLite
    cache.Drop();
    Database db = OpenConnection(path, mode);
    if (!db || stat(path.c_str(), &st) != 0) return OpenResult::Failed;
    cache.db = std::move(db);
    cache.path = path;
    cache.device = st.st_dev;
    cache.inode = st.st_ino;
    cache.owner = getpid();
  }
  out.db_ = cache.db.get();
  return OpenResult::Opened;
}

Statement::Statement(sqlite3* db, const char* sql) {
  if (db == nullptr) return;
  if (Api().prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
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
  return Api().step(stmt_) & 0xFF;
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
}

WriteTransaction::~WriteTransaction() {
  if (begun_ && !done_) Api().exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool WriteTransaction::Commit() {
  if (!begun_ || done_) return false;
  if (Api().exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  done_ = true;
  return true;
}

}  // namespace registry_detail
}  // namespace marrowby
