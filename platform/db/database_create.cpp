/*
 * Creates an encrypted database file from a script and reads back what an open file holds: its
 * tables, columns, indexes and journal mode. It also adds missing indexes to an open file. The
 * read functions go through each_row, which prepares a statement on the Connection's handle,
 * passes each row to a callback and records any error on the Connection. create_database uses its
 * own raw handle and no Connection, while add_indexes runs inside the Connection's write
 * transaction.
 */
#include "platform/db/database_create.h"

#define SQLITE_HAS_CODEC
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "platform/db/database.h"

namespace platform {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Removes the file and its "-journal" companion and ignores failures; create_database uses it so
// that a refused or failed creation leaves neither file behind.
void remove_with_journal(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// A null `error` means the caller does not want the message, so the text is dropped.
void set(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// PRAGMA arguments cannot be bound: the name is quoted as an identifier instead.
std::string quoted_identifier(const std::string& name) {
  // Each embedded double quote is doubled, so my"t becomes "my""t".
  std::string q = "\"";
  for (char ch : name) {
    if (ch == '"') q += '"';
    q += ch;
  }
  return q + "\"";
}

std::string column_text(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  // A NULL column gives an empty string, which is why a column with no DEFAULT reports an empty
  // default_value.
  return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

// Runs a statement without parameters and hands each row to `row`. False on any error.
template <typename RowFn>
bool each_row(Connection& c, const std::string& sql, RowFn row) {
  sqlite3* db = c.handle();
  if (!db) {
    c.set_error("no open database");
    return false;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    c.set_error(sqlite3_errmsg(db));
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) row(st);
  // Any end other than SQLITE_DONE, such as SQLITE_BUSY, counts as failure, but rows already
  // handed to `row` stay with the caller.
  bool ok = rc == SQLITE_DONE;
  if (!ok) c.set_error(sqlite3_errmsg(db));
  sqlite3_finalize(st);
  return ok;
}

}  // namespace

bool create_database(const std::string& path, const std::string& key, const std::string& script,
                     std::string* error, bool overwrite) {
  // This check comes before the open because SQLITE_OPEN_CREATE would also open an existing file.
  if (exists(path)) {
    if (!overwrite) {
      set(error, "the file exists already: " + path);
      return false;
    }
    remove_with_journal(path);
    // The check is repeated because remove_with_journal does not report whether removal failed.
    if (exists(path)) {
      set(error, "cannot replace " + path);
      return false;
    }
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // `db` can be non-null even when the open fails, so it is read for the message and closed.
  if (rc != SQLITE_OK) {
    set(error, db ? sqlite3_errmsg(db) : "cannot open " + path);
    sqlite3_close(db);
    remove_with_journal(path);
    return false;
  }
  // The message is taken before the close, because sqlite3_errmsg needs the handle.
  auto fail = [&](const std::string& what) {
    std::string message = what + ": " + sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    remove_with_journal(path);
    set(error, message);
    return false;
  };
  if (sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) return fail("key");
  // Several machines open the file over a network share: write-ahead logging cannot work there.
  if (sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("journal mode");
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("begin");
  char* message = nullptr;
  // sqlite3_exec runs the statements in order and stops at the first error. The engine allocates
  // `message`, so it is released with sqlite3_free.
  if (sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "script failed";
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    remove_with_journal(path);
    set(error, "script: " + text);
    return false;
  }
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail("commit");
  // Even after a good commit, a failed close removes the file, so a true result means the file was
  // written and closed.
  if (sqlite3_close(db) != SQLITE_OK) {
    remove_with_journal(path);
    set(error, "close failed");
    return false;
  }
  return true;
}

std::vector<std::string> table_names(Connection& c) {
  std::vector<std::string> names;
  // ESCAPE makes the underscore literal; otherwise `_` would match any character, and a table
  // named "sqliteX" would be dropped too.
  each_row(c,
           "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
           "ORDER BY rowid",
           [&](sqlite3_stmt* st) { names.push_back(column_text(st, 0)); });
  return names;
}

std::vector<ColumnInfo> table_columns(Connection& c, const std::string& table) {
  std::vector<ColumnInfo> columns;
  // In table_info, column 1 is the name, 2 the declared type, 4 the default and 5 the key position
  // (0 when the column is not part of the key).
  each_row(c, "PRAGMA table_info(" + quoted_identifier(table) + ")", [&](sqlite3_stmt* st) {
    ColumnInfo info;
    info.name = column_text(st, 1);
    info.declared_type = column_text(st, 2);
    info.default_value = column_text(st, 4);
    info.primary_key = sqlite3_column_int(st, 5) != 0;
    columns.push_back(std::move(info));
  });
  return columns;
}

std::vector<IndexInfo> table_indexes(Connection& c, const std::string& table) {
  // Indexes written with CREATE INDEX carry their statement; those of keys and constraints do not.
  std::string literal = "'";
  // This builds a string literal by doubling single quotes, so o'k becomes 'o''k'.
  for (char ch : table) {
    if (ch == '\'') literal += '\'';
    literal += ch;
  }
  literal += "'";
  std::vector<IndexInfo> indexes;
  each_row(c,
           "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL AND tbl_name=" +
               literal + " ORDER BY rowid",
           [&](sqlite3_stmt* st) {
             IndexInfo info;
             info.name = column_text(st, 0);
             indexes.push_back(std::move(info));
           });
  // Column 2 of index_list is the unique flag. Only indexes found by the first query are updated.
  each_row(c, "PRAGMA index_list(" + quoted_identifier(table) + ")", [&](sqlite3_stmt* st) {
    std::string name = column_text(st, 1);
    for (IndexInfo& info : indexes)
      if (info.name == name) info.unique = sqlite3_column_int(st, 2) != 0;
  });
  // Column 2 of index_info is the column name, listed in index order.
  for (IndexInfo& info : indexes)
    each_row(c, "PRAGMA index_info(" + quoted_identifier(info.name) + ")",
             [&](sqlite3_stmt* st) { info.columns.push_back(column_text(st, 2)); });
  return indexes;
}

std::optional<std::vector<IndexDefinition>> missing_indexes(Connection& c,
                                                            const std::vector<IndexDefinition>& indexes) {
  std::vector<std::string> present;
  // Matching is by name over every table. The nullopt result keeps a file that cannot be read from
  // looking as if every index is missing.
  if (!each_row(c, "SELECT name FROM sqlite_master WHERE type='index'",
                [&](sqlite3_stmt* st) { present.push_back(column_text(st, 0)); }))
    return std::nullopt;
  std::vector<IndexDefinition> missing;
  for (const IndexDefinition& index : indexes)
    if (std::find(present.begin(), present.end(), index.name) == present.end()) missing.push_back(index);
  return missing;
}

bool add_indexes(Connection& c, const std::vector<IndexDefinition>& indexes, std::string* error) {
  if (!c.is_connected()) {
    set(error, "the database is not connected");
    return false;
  }
  // Every statement runs in this one transaction, so either all the indexes appear or none do.
  if (!c.begin_write()) {
    set(error, c.last_error());
    return false;
  }
  sqlite3* db = c.handle();
  for (const IndexDefinition& index : indexes) {
    // Only an index statement, made "if not exists" for a machine that was quicker.
    const std::string statement = index.statement;
    const std::string create = "CREATE INDEX ";
    // The check is case-sensitive, so "CREATE UNIQUE INDEX" is refused. A ';' is refused so that
    // only one statement can run.
    if (statement.compare(0, create.size(), create) != 0 || statement.find(';') != std::string::npos) {
      c.rollback();
      set(error, "not an index definition: " + statement);
      return false;
    }
    // "CREATE INDEX i ON t (a)" becomes "CREATE INDEX IF NOT EXISTS i ON t (a)".
    const std::string sql = create + "IF NOT EXISTS " + statement.substr(create.size());
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      set(error, sqlite3_errmsg(db));
      c.rollback();
      return false;
    }
  }
  if (!c.commit()) {
    set(error, c.last_error());
    c.rollback();
    return false;
  }
  return true;
}

std::string journal_mode(Connection& c) {
  std::string mode;
  // When there is no handle, each_row fails and `mode` stays empty.
  each_row(c, "PRAGMA journal_mode", [&](sqlite3_stmt* st) { mode = column_text(st, 0); });
  return mode;
}

}  // namespace platform
