// Backup copies of the database and restoring one, through SQLite's online backup.
#include "platform/db/database.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/db/keyed_open.h"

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
  const detail::KeyedOpen opened = detail::open_keyed_file(path, flags | SQLITE_OPEN_NOMUTEX, key, timeout_ms, &h.db);
  switch (opened.failed) {
    case detail::KeyedStep::open:
      set(error, "cannot open " + path + ": " + (h.db ? sqlite3_errmsg(h.db) : "out of memory"));
      return false;
    case detail::KeyedStep::key:
      set(error, "cannot set the key of " + path);
      return false;
    case detail::KeyedStep::read:
      set(error, opened.rc == SQLITE_NOTADB ? path + " cannot be read: wrong key or not a database"
                                            : path + ": " + sqlite3_errmsg(h.db));
      return false;
    case detail::KeyedStep::done:
      break;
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

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every table of `shape` with every column it names (SQLite's names match regardless of ASCII case).
bool has_shape(sqlite3* db, const std::string& path, DatabaseShape shape, std::string* error) {
  for (const TableShape& t : shape) {
    sqlite3_stmt* st = nullptr;
    // The table's name as a quoted identifier: it is the caller's, never a user's, but quoted all the same.
    std::string quoted = "\"";
    for (const char* c = t.table; *c; ++c) quoted += *c == '"' ? "\"\"" : std::string(1, *c);
    quoted += '"';
    if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + quoted + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) {
      set(error, path + ": " + sqlite3_errmsg(db));
      return false;
    }
    std::vector<std::string> columns;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
      if (const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))
        columns.push_back(lower_ascii(name));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
      set(error, path + ": " + sqlite3_errmsg(db));
      return false;
    }
    if (columns.empty()) {
      set(error, path + " holds no table " + t.table);
      return false;
    }
    for (const char* column : t.columns)
      if (std::find(columns.begin(), columns.end(), lower_ascii(column)) == columns.end()) {
        set(error, path + ": table " + t.table + " has no column " + column);
        return false;
      }
  }
  return true;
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

// A backup writes its copy as ".<name>~<machine>~<process>.part" beside the copy (with SQLite's
// "-journal" beside that while it writes), so that a backup cut off (program killed, power lost)
// leaves a file that says whose it was.
struct Place {
  std::string folder, name;
};
Place place_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string temporary_copy_path(const std::string& target) {
  const Place p = place_of(target);
  return p.folder + "/." + p.name + owner_tag() + ".part";
}

// The temporary copies of earlier backups are as large as the database: each goes as soon as no
// process can still be writing it. One whose process has ended on this machine goes at once; one of
// another machine (or of an older version, which named them ".<name>.<process>-<n>-<r>.part") only
// once it has not been written for an hour, which no running backup leaves it.
void remove_leftover_copies(const std::string& target) {
  constexpr long long stale_after_seconds = 3600;
  const auto [folder, name] = place_of(target);
  for (const std::string& leftover : find_files(folder + "/." + name + "*.part*")) {
    std::string_view rest = std::string_view(leftover).substr(name.size() + 1);
    if (rest.ends_with("-journal")) rest.remove_suffix(std::string_view("-journal").size());
    if (!rest.ends_with(".part")) continue;
    rest.remove_suffix(std::string_view(".part").size());
    const auto owned = split_owner_tag(rest);
    bool free = owned && owned->stem.empty() && owner_state(owned->owner) == OwnerState::ended;
    const std::string path = folder + "/" + leftover;
    if (!free) {
      const auto age = file_age_seconds(path);
      free = age && *age > stale_after_seconds;
    }
    if (free) std::remove(path.c_str());
  }
}

}  // namespace

CheckedDatabaseFile::CheckedDatabaseFile(const std::string& path, const std::string& key,
                                         DatabaseShape shape, int timeout_ms)
    : timeout_ms_(timeout_ms) {
  if (!file_exists(path)) {
    error_ = path + " does not exist";
    return;
  }
  Handle h;
  if (!open_keyed(native_path(path), key, SQLITE_OPEN_READONLY, timeout_ms, h, &error_) ||
      !quick_check(h.db, path, &error_) || !has_shape(h.db, path, shape, &error_))
    return;
  written_ = file_time(path);
  std::swap(db_, h.db);
}

CheckedDatabaseFile::~CheckedDatabaseFile() {
  if (db_) sqlite3_close_v2(db_);
}

CheckedDatabaseFile::CheckedDatabaseFile(CheckedDatabaseFile&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      timeout_ms_(other.timeout_ms_),
      written_(std::move(other.written_)),
      error_(std::move(other.error_)) {}

bool CheckedDatabaseFile::restore_into(const std::string& live_path, const std::string& key,
                                       std::string* error) {
  if (!db_) {
    set(error, error_);
    return false;
  }
  Handle live;
  // No SQLITE_OPEN_CREATE: restoring never makes a database where there was none.
  return open_keyed(native_path(live_path), key, SQLITE_OPEN_READWRITE, timeout_ms_, live, error) &&
         copy_pages(live.db, db_, error);
}

bool check_database_file(const std::string& path, const std::string& key, DatabaseShape shape,
                         std::string* error) {
  const CheckedDatabaseFile file(path, key, shape, 0);
  if (!file.sound()) set(error, file.error());
  return file.sound();
}

bool backup_database_file(const std::string& source_path, const std::string& target_path,
                          const std::string& key, DatabaseShape shape, int timeout_ms,
                          std::string* error) {
  Handle source;
  if (!open_keyed(native_path(source_path), key, SQLITE_OPEN_READONLY, timeout_ms, source, error))
    return false;
  const std::string target = native_path(target_path);
  remove_leftover_copies(target);
  const std::string temp = temporary_copy_path(target);
  // The copy is the office's: every machine's backup replaces it.
  if (!create_new_file(temp, FileAccess::office)) {
    set(error, "cannot write beside " + target);
    return false;
  }
  bool ok;
  {
    Handle copy;
    ok = open_keyed(temp, key, SQLITE_OPEN_READWRITE, timeout_ms, copy, error) &&
         copy_pages(copy.db, source.db, error);
  }
  // The copy is checked, not the live file: it is what the live file held, and what would replace
  // the earlier copy.
  ok = ok && check_database_file(temp, key, shape, error);
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    set(error, "cannot replace " + target);
    ok = false;
  }
  if (!ok) remove_with_journal(temp);
  return ok;
}

}  // namespace platform
