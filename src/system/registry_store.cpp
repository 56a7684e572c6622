#include "system/registry_store.h"

#include <sqlite3.h>

#include <algorithm>

#include "system/host_files.h"
#include "system/paths.h"

namespace arbor {

RegistryStore g_registry_store;

namespace {

// Another player may hold the file for a write; waiting this long for it
// loses nothing, and no write takes nearly as long.
constexpr int kBusyTimeoutMs = 10000;
// Names past these sizes are no names the classic registry could hold.
constexpr std::size_t kMaxKeyBytes = 16384, kMaxNameBytes = 65536;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys("
    "  id INTEGER PRIMARY KEY, root INTEGER NOT NULL, path TEXT NOT NULL, folded TEXT NOT NULL,"
    "  UNIQUE(root, folded));"
    "CREATE TABLE IF NOT EXISTS registry_values("
    "  key INTEGER NOT NULL REFERENCES registry_keys(id), name TEXT NOT NULL, folded TEXT NOT NULL,"
    "  type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, folded));";

// A prepared statement that finalises itself; `ok` is false when the
// statement cannot be prepared (a damaged file or another schema).
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return ok_; }
  Statement& Bind(int i, std::int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const std::vector<std::uint8_t>& v) {
    ok_ = ok_ && sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  void Reset() { sqlite3_reset(stmt_); }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

bool Execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool NamesFit(std::string_view key, std::string_view name) {
  return key.size() <= kMaxKeyBytes && name.size() <= kMaxNameBytes;
}

bool MakeParentDirectory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return true;
  bool made = false;
  return MakeDirectories(path.substr(0, slash), made);
}

// The key's id, made when missing; 0 when it cannot be.
std::int64_t MakeKey(sqlite3* db, std::int32_t root, const std::string& path) {
  Statement insert(db, "INSERT INTO registry_keys(root, path, folded) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(root, folded) DO NOTHING");
  if (insert.Bind(1, root).Bind(2, path).Bind(3, FoldedRegistryName(path)).Step() != SQLITE_DONE) return 0;
  Statement find(db, "SELECT id FROM registry_keys WHERE root = ?1 AND folded = ?2");
  if (find.Bind(1, root).Bind(2, FoldedRegistryName(path)).Step() != SQLITE_ROW) return 0;
  return sqlite3_column_int64(find.get(), 0);
}

// A value keeps the case of its name from when it was made.
bool StoreValue(sqlite3* db, std::int64_t key, std::string_view name, const RegistryValue& value) {
  Statement upsert(db, "INSERT INTO registry_values(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  return upsert.Bind(1, key).Bind(2, name).Bind(3, FoldedRegistryName(name)).Bind(4, value.type)
             .Bind(5, value.bytes).Step() == SQLITE_DONE;
}

}  // namespace

RegistryStore::~RegistryStore() { Close(); }

void RegistryStore::SetPath(std::string path) {
  Close();
  path_ = std::move(path);
}

void RegistryStore::Close() {
  // Never opened: SQLite is not even loaded.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  writable_ = false;
}

// Reads open an existing file only; the first write makes it. A file that
// is not a database of ours fails here or at its first statement, and is
// never written over.
bool RegistryStore::Open(bool for_writing) {
  if (db_ && (writable_ || !for_writing)) return true;
  Close();
  if (path_.empty()) return false;
  if (!for_writing && !hostfs::Exists(path_)) return false;
  if (for_writing && !MakeParentDirectory(path_)) return false;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (for_writing ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  // With a write-ahead log a write holds the lock for one short append, so
  // players writing at once take turns quickly. A file another player has
  // open keeps the mode it has.
  if (for_writing) Execute(db_, "PRAGMA journal_mode=WAL");
  // Taking the write lock first: a statement that reads and then writes in
  // its own transaction gets "busy" at once, without waiting, when another
  // player is writing.
  if (for_writing && !(Execute(db_, "BEGIN IMMEDIATE") && Execute(db_, kSchema) && Execute(db_, "COMMIT"))) {
    Execute(db_, "ROLLBACK");
    Close();
    return false;
  }
  writable_ = for_writing;
  return true;
}

std::optional<RegistryValue> RegistryStore::Read(std::int32_t root, std::string_view key, std::string_view name,
                                                 std::size_t max_bytes) {
  if (!IsRegistryRoot(root) || !NamesFit(key, name) || !Open(false)) return std::nullopt;
  Statement read(db_, "SELECT v.type, substr(CAST(v.data AS BLOB), 1, ?4) FROM registry_values v "
                      "JOIN registry_keys k ON v.key = k.id WHERE k.root = ?1 AND k.folded = ?2 AND v.folded = ?3");
  read.Bind(1, root).Bind(2, FoldedRegistryName(NormalRegistryKey(key))).Bind(3, FoldedRegistryName(name))
      .Bind(4, static_cast<std::int64_t>(std::min<std::size_t>(max_bytes, INT32_MAX)));
  if (read.Step() != SQLITE_ROW) return std::nullopt;
  RegistryValue value;
  value.type = sqlite3_column_int(read.get(), 0);
  const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(read.get(), 1));
  const int size = sqlite3_column_bytes(read.get(), 1);
  if (bytes && size > 0) value.bytes.assign(bytes, bytes + std::min<std::size_t>(static_cast<std::size_t>(size), max_bytes));
  return value;
}

bool RegistryStore::Write(std::int32_t root, std::string_view key, std::string_view name,
                          const RegistryValue& value) {
  if (!IsRegistryRoot(root) || !NamesFit(key, name) || !Open(true)) return false;
  // A player that kept the file busy past the timeout is given two more
  // turns before the write is given up.
  int result = SQLITE_BUSY;
  for (int attempt = 0; attempt < 3 && (result & 0xFF) == SQLITE_BUSY; ++attempt)
    result = WriteOnce(root, key, name, value);
  return result == SQLITE_OK;
}

// SQLITE_OK, or why the write failed.
int RegistryStore::WriteOnce(std::int32_t root, std::string_view key, std::string_view name,
                             const RegistryValue& value) {
  if (!Execute(db_, "BEGIN IMMEDIATE")) return sqlite3_errcode(db_);
  const std::int64_t id = MakeKey(db_, root, NormalRegistryKey(key));
  if (id != 0 && StoreValue(db_, id, name, value) && Execute(db_, "COMMIT")) return SQLITE_OK;
  const int error = sqlite3_errcode(db_);
  Execute(db_, "ROLLBACK");
  return error == SQLITE_OK ? SQLITE_ERROR : error;
}

bool RegistryStore::Delete(std::int32_t root, std::string_view key, std::string_view name) {
  if (!IsRegistryRoot(root) || !NamesFit(key, name) || !Open(false)) return false;
  Statement erase(db_, "DELETE FROM registry_values WHERE folded = ?3 AND key = "
                       "(SELECT id FROM registry_keys WHERE root = ?1 AND folded = ?2)");
  erase.Bind(1, root).Bind(2, FoldedRegistryName(NormalRegistryKey(key))).Bind(3, FoldedRegistryName(name));
  if (!erase.ok() || !Execute(db_, "BEGIN IMMEDIATE")) return false;
  const bool erased = erase.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
  erase.Reset();
  Execute(db_, "COMMIT");
  return erased;
}

}  // namespace arbor
