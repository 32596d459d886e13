#include "sysservices/registry.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sysservices/registry_store.h"
#include "sysservices/sqlite_library.h"

namespace marrowby {
namespace {

using registry_detail::OpenMode;
using registry_detail::OpenRegistryStore;
using registry_detail::OpenResult;
using registry_detail::Statement;
using registry_detail::StoreLease;
using registry_detail::WriteTransaction;

constexpr long long kRegSz = 1;

// Case folding is ASCII only: 'A'..'Z' -> 'a'..'z'. Every other code unit
// compares exactly. Folding more would need a fixed Unicode table; the names
// this store serves are identifiers.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

void AppendLe(std::string& out, char16_t c) {
  out.push_back(char(c & 0xFF));
  out.push_back(char(c >> 8));
}

std::string ToBlob(std::u16string_view text, bool fold) {
  std::string blob;
  blob.reserve(text.size() * 2);
  for (char16_t c : text) AppendLe(blob, fold ? Fold(c) : c);
  return blob;
}

std::u16string_view Terminated(const char16_t* text) {
  return std::u16string_view(text);
}

// A key path split into its levels. Empty levels (a leading, trailing or
// doubled '\') and the empty path are refused: the root itself is not a key
// we read, write or delete.
struct KeyPath {
  std::vector<std::string> foldedPrefixes;  // each level's folded full path
  std::vector<std::string> namedPrefixes;   // the same, as written
  const std::string& Folded() const { return foldedPrefixes.back(); }
};

bool ParseKeyPath(const char16_t* subKey, KeyPath& out) {
  const std::u16string_view path = Terminated(subKey);
  if (path.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t sep = path.find(u'\\', start);
    const std::size_t end = sep == std::u16string_view::npos ? path.size() : sep;
    if (end == start) return false;
    const std::u16string_view prefix = path.substr(0, end);
    out.foldedPrefixes.push_back(ToBlob(prefix, true));
    out.namedPrefixes.push_back(ToBlob(prefix, false));
    if (sep == std::u16string_view::npos) return true;
    start = sep + 1;
  }
}

bool KeyExists(sqlite3* db, const std::string& folded, bool& exists) {
  Statement query(db, "SELECT 1 FROM reg_key WHERE path = ?1");
  query.Bind(1, folded);
  const int rc = query.Step();
  exists = rc == SQLITE_ROW;
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

}  // namespace

bool RegReadText(const char16_t* subKey, const char16_t* valueName, char16_t* buffer,
                 std::uint32_t capacity) {
  if (subKey == nullptr || valueName == nullptr || buffer == nullptr) return false;
  if (capacity == 0 || capacity == 0xFFFFFFFFu) return false;
  KeyPath key;
  if (!ParseKeyPath(subKey, key)) return false;
  StoreLease db;
  if (OpenRegistryStore(OpenMode::Read, db) != OpenResult::Opened) return false;

  // One statement, so the key and its value are seen in the same snapshot.
  Statement query(db.Get(),
                  "SELECT EXISTS(SELECT 1 FROM reg_key WHERE path = ?1),"
                  " (SELECT data FROM reg_value WHERE key = ?1 AND name = ?2)");
  query.Bind(1, key.Folded()).Bind(2, ToBlob(Terminated(valueName), true));
  if (query.Step() != SQLITE_ROW || query.Int(0) == 0) return false;

  const std::uint64_t bufferBytes = std::uint64_t(capacity) * 2;
  auto* bytes = reinterpret_cast<unsigned char*>(buffer);
  std::fill(bytes, bytes + bufferBytes, 0);
  if (query.IsNull(1)) return false;
  const std::string_view data = query.Blob(1);
  if (data.size() > bufferBytes) return false;
  // UTF-16LE bytes into code units; an odd last byte lands in the low half.
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    buffer[i / 2] = char16_t(buffer[i / 2] | (i % 2 == 0 ? byte : byte << 8));
  }
  return true;
}

bool RegWriteText(const char16_t* subKey, const char16_t* valueName, const char16_t* text,
                  int length) {
  if (subKey == nullptr || valueName == nullptr || text == nullptr) return false;
  if (length < -1) return false;
  KeyPath key;
  if (!ParseKeyPath(subKey, key)) return false;
  const std::u16string_view data =
      length == -1 ? Terminated(text) : std::u16string_view(text, std::size_t(length));
  const std::u16string_view name = Terminated(valueName);

  StoreLease db;
  if (OpenRegistryStore(OpenMode::Create, db) != OpenResult::Opened) return false;
  WriteTransaction tx(db.Get());
  if (!tx.Begun()) return false;
  for (std::size_t i = 0; i < key.foldedPrefixes.size(); ++i) {
    Statement insertKey(db.Get(), "INSERT OR IGNORE INTO reg_key(path, name) VALUES(?1, ?2)");
    if (!insertKey.Bind(1, key.foldedPrefixes[i]).Bind(2, key.namedPrefixes[i]).Run()) {
      return false;
    }
  }
  Statement upsert(db.Get(),
                   "INSERT INTO reg_value(key, name, display_name, type, data)"
                   " VALUES(?1, ?2, ?3, ?4, ?5)"
                   " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type,"
                   " data = excluded.data");
  upsert.Bind(1, key.Folded())
      .Bind(2, ToBlob(name, true))
      .Bind(3, ToBlob(name, false))
      .Bind(4, kRegSz)
      .Bind(5, ToBlob(data, false));
  if (!upsert.Run()) return false;
  return tx.Commit();
}

bool RegRemoveValue(const char16_t* subKey, const char16_t* valueName) {
  if (subKey == nullptr || valueName == nullptr) return false;
  KeyPath key;
  // A path that cannot name a key names no existing key.
  if (!ParseKeyPath(subKey, key)) return true;
  StoreLease db;
  switch (OpenRegistryStore(OpenMode::Modify, db)) {
    case OpenResult::Missing: return true;  // no store: no key
    case OpenResult::Failed: return false;  // cannot tell; the value may still be there
    case OpenResult::Opened: break;
  }
  WriteTransaction tx(db.Get());
  if (!tx.Begun()) return false;
  bool exists = false;
  if (!KeyExists(db.Get(), key.Folded(), exists)) return false;
  if (!exists) return true;
  Statement remove(db.Get(), "DELETE FROM reg_value WHERE key = ?1 AND name = ?2");
  if (!remove.Bind(1, key.Folded()).Bind(2, ToBlob(Terminated(valueName), true)).Run()) {
    return false;
  }
  if (Sqlite()->changes(db.Get()) != 1) return false;
  return tx.Commit();
}

bool RegRemoveKey(const char16_t* subKey) {
  if (subKey == nullptr) return false;
  KeyPath key;
  if (!ParseKeyPath(subKey, key)) return false;
  StoreLease db;
  if (OpenRegistryStore(OpenMode::Modify, db) != OpenResult::Opened) return false;
  WriteTransaction tx(db.Get());
  if (!tx.Begun()) return false;
  bool exists = false;
  if (!KeyExists(db.Get(), key.Folded(), exists) || !exists) return false;

  // Subkeys of P are exactly the blobs that start with P 5C 00 ('\' in
  // UTF-16LE); blobs compare bytewise, so they are the range [P 5C 00, P 5C 01).
  std::string low = key.Folded();
  AppendLe(low, u'\\');
  std::string high = key.Folded();
  AppendLe(high, char16_t(0x015C));
  Statement children(db.Get(), "SELECT 1 FROM reg_key WHERE path >= ?1 AND path < ?2 LIMIT 1");
  children.Bind(1, low).Bind(2, high);
  const int rc = children.Step();
  if (rc != SQLITE_DONE) return false;  // a subkey, or an error

  Statement values(db.Get(), "DELETE FROM reg_value WHERE key = ?1");
  if (!values.Bind(1, key.Folded()).Run()) return false;
  Statement self(db.Get(), "DELETE FROM reg_key WHERE path = ?1");
  if (!self.Bind(1, key.Folded()).Run()) return false;
  return tx.Commit();
}

}  // namespace marrowby
