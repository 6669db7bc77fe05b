// Backup copies of the database and restoring one, through SQLite's online backup.
#include "platform/database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <sys/stat.h>

#include "platform/files.h"

namespace platform {
namespace {

void set(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// One keyed handle, closed on every path out.
struct Handle {
  sqlite3* db = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (db) sqlite3_close_v2(db);
  }
};

// Opens `path` with `key` and reads one page, so that a wrong key or a file that is no database
// fails here and not in the middle of a copy.
bool open_keyed(const std::string& path, const std::string& key, int flags, int timeout_ms, Handle& h,
                std::string* error) {
  if (sqlite3_open_v2(path.c_str(), &h.db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    set(error, "cannot open " + path + ": " + (h.db ? sqlite3_errmsg(h.db) : "out of memory"));
    return false;
  }
  if (!key.empty() && sqlite3_key(h.db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
    set(error, "cannot set the key of " + path);
    return false;
  }
  sqlite3_busy_timeout(h.db, std::max(0, timeout_ms));
  const int rc = sqlite3_exec(h.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    set(error, rc == SQLITE_NOTADB ? path + " cannot be read: wrong key or not a database"
                                   : path + ": " + sqlite3_errmsg(h.db));
    return false;
  }
  return true;
}

bool quick_check(sqlite3* db, const std::string& path, std::string* error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
    set(error, path + ": " + sqlite3_errmsg(db));
    return false;
  }
  bool ok = false;
  if (sqlite3_step(st) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    ok = t && std::string(t) == "ok";
    if (!ok) set(error, path + " is damaged: " + (t ? t : ""));
  } else {
    set(error, path + ": " + sqlite3_errmsg(db));
  }
  sqlite3_finalize(st);
  return ok;
}

// Copies every page of `from` into `to` in one step. Each side waits for its lock up to its own
// busy time-out; a lock still held after that fails the copy, and the destination keeps what it had.
bool copy_pages(sqlite3* to, sqlite3* from, std::string* error) {
  sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
  if (!b) {
    set(error, sqlite3_errmsg(to));
    return false;
  }
  const int rc = sqlite3_backup_step(b, -1);
  const int finish = sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE || finish != SQLITE_OK) {
    set(error, rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? "the database is locked by another user"
                                                        : sqlite3_errmsg(to));
    return false;
  }
  return true;
}

void remove_with_journal(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// Temporary copies that an earlier backup left behind when it was cut off (power lost, program
// killed) are as large as the database: removed once they are clearly not another machine's backup
// that is still running.
void remove_stale_copies(const std::string& target) {
  constexpr std::time_t stale_after_seconds = 3600;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::time_t now = std::time(nullptr);
  for (const std::string& leftover : find_files(folder + "/." + name + ".*.part*")) {
    const std::string path = folder + "/" + leftover;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && now - st.st_mtime > stale_after_seconds)
      std::remove(path.c_str());
  }
}

}  // namespace

bool check_database_file(const std::string& path, const std::string& key, std::string* error) {
  if (!file_exists(path)) {
    set(error, path + " does not exist");
    return false;
  }
  Handle h;
  return open_keyed(native_path(path), key, SQLITE_OPEN_READONLY, 0, h, error) &&
         quick_check(h.db, path, error);
}

bool backup_database_file(const std::string& source_path, const std::string& target_path,
                          const std::string& key, int timeout_ms, std::string* error) {
  Handle source;
  if (!open_keyed(native_path(source_path), key, SQLITE_OPEN_READONLY, timeout_ms, source, error))
    return false;
  const std::string target = native_path(target_path);
  remove_stale_copies(target);
  const auto temp = create_temporary_beside(target);
  if (!temp) {
    set(error, "cannot write beside " + target);
    return false;
  }
  bool ok;
  {
    Handle copy;
    ok = open_keyed(*temp, key, SQLITE_OPEN_READWRITE, timeout_ms, copy, error) &&
         copy_pages(copy.db, source.db, error);
  }
  ok = ok && check_database_file(*temp, key, error);
  if (ok && std::rename(temp->c_str(), target.c_str()) != 0) {
    set(error, "cannot replace " + target);
    ok = false;
  }
  if (!ok) remove_with_journal(*temp);
  return ok;
}

bool restore_database_file(const std::string& source_path, const std::string& live_path,
                           const std::string& key, int timeout_ms, std::string* error) {
  if (!check_database_file(source_path, key, error)) return false;
  Handle source, live;
  // No SQLITE_OPEN_CREATE: restoring never makes a database where there was none.
  return open_keyed(native_path(source_path), key, SQLITE_OPEN_READONLY, timeout_ms, source, error) &&
         open_keyed(native_path(live_path), key, SQLITE_OPEN_READWRITE, timeout_ms, live, error) &&
         copy_pages(live.db, source.db, error);
}

}  // namespace platform
