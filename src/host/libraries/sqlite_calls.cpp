// SQLite, for the registry store.
#include <sqlite3.h>

#include "host/libraries/lazy_library.h"

namespace {
// Every sqlite3_ wrapper below forwards unchanged to this library under the same name and
// signature.
arbor::LazyLibrary g_sqlite("libsqlite3.so.0", "the registry");
}  // namespace

#define SQLITE(function) ARBOR_REAL(g_sqlite, function)

extern "C" {

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
  return SQLITE(sqlite3_open_v2)(filename, db, flags, vfs);
}
int sqlite3_close_v2(sqlite3* db) { return SQLITE(sqlite3_close_v2)(db); }
int sqlite3_busy_timeout(sqlite3* db, int ms) { return SQLITE(sqlite3_busy_timeout)(db, ms); }
int sqlite3_extended_result_codes(sqlite3* db, int on) { return SQLITE(sqlite3_extended_result_codes)(db, on); }
int sqlite3_errcode(sqlite3* db) { return SQLITE(sqlite3_errcode)(db); }
int sqlite3_changes(sqlite3* db) { return SQLITE(sqlite3_changes)(db); }
// With a null callback the statements only run. An error message written to `error` is allocated
// by SQLite and freed with sqlite3_free.
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* user,
                 char** error) {
  return SQLITE(sqlite3_exec)(db, sql, callback, user, error);
}
// A negative `bytes` reads `sql` up to its terminating NUL; `tail` receives the first character
// after the first statement.
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail) {
  return SQLITE(sqlite3_prepare_v2)(db, sql, bytes, statement, tail);
}
// The destructor argument passes through as is, so SQLITE_STATIC and SQLITE_TRANSIENT keep their
// meaning: the bytes are either used in place or copied.
int sqlite3_bind_blob64(sqlite3_stmt* s, int i, const void* bytes, sqlite3_uint64 n, void (*free)(void*)) {
  return SQLITE(sqlite3_bind_blob64)(s, i, bytes, n, free);
}
int sqlite3_bind_int64(sqlite3_stmt* s, int i, sqlite3_int64 value) { return SQLITE(sqlite3_bind_int64)(s, i, value); }
int sqlite3_bind_text(sqlite3_stmt* s, int i, const char* text, int n, void (*free)(void*)) {
  return SQLITE(sqlite3_bind_text)(s, i, text, n, free);
}
// A statement's life is prepare, bind, then step until SQLITE_DONE, then reset to run it again or
// finalize to free it.
int sqlite3_step(sqlite3_stmt* s) { return SQLITE(sqlite3_step)(s); }
int sqlite3_reset(sqlite3_stmt* s) { return SQLITE(sqlite3_reset)(s); }
int sqlite3_finalize(sqlite3_stmt* s) { return SQLITE(sqlite3_finalize)(s); }
// Column readers read the current row after sqlite3_step returned SQLITE_ROW. Call
// sqlite3_column_blob before sqlite3_column_bytes so the size matches the pointer returned.
const void* sqlite3_column_blob(sqlite3_stmt* s, int i) { return SQLITE(sqlite3_column_blob)(s, i); }
int sqlite3_column_bytes(sqlite3_stmt* s, int i) { return SQLITE(sqlite3_column_bytes)(s, i); }
int sqlite3_column_int(sqlite3_stmt* s, int i) { return SQLITE(sqlite3_column_int)(s, i); }
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* s, int i) { return SQLITE(sqlite3_column_int64)(s, i); }

}  // extern "C"
