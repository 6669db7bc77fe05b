#pragma once
// Creating a database file and looking at what it holds. The delivered database is made by a build
// tool from a script of statements; checks of a delivered file read its tables, columns and indexes.
// Programs never create or alter tables: this is for the build and for tests, and for adding to an
// office's file the indexes that a newer version's reads need.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Connection;

// Creates a new encrypted file at `path` with `key` and runs `script` (statements separated by ";")
// in one transaction. An existing file is refused unless `overwrite`, which replaces it. The file
// keeps the rollback journal. On any failure no file is left behind and `error` says why.
[[nodiscard]] bool create_database(const std::string& path, const std::string& key, const std::string& script,
                                   std::string* error = nullptr, bool overwrite = false);

struct ColumnInfo {
  std::string name;
  std::string declared_type;  // as written in the table's definition, e.g. "TEXT", "DATETIME"
  std::string default_value;  // the DEFAULT clause's text, empty without one
  bool primary_key = false;
};

struct IndexInfo {
  std::string name;
  bool unique = false;
  std::vector<std::string> columns;  // in index order
};

// Tables of the open file in the order they were created (the engine's own tables left out).
std::vector<std::string> table_names(Connection& c);
// Columns in stored order; empty for an unknown table.
std::vector<ColumnInfo> table_columns(Connection& c, const std::string& table);
// Indexes defined on the table (not the implicit ones of a primary key).
std::vector<IndexInfo> table_indexes(Connection& c, const std::string& table);
// "delete" for the rollback journal, "wal" for write-ahead logging; empty when not connected.
std::string journal_mode(Connection& c);

// An index as the delivered file defines it: its name and its statement
// ("CREATE INDEX name ON table (columns)").
struct IndexDefinition {
  const char* name;
  const char* statement;
};
// Those of `indexes` that the open file lacks (by name). Nothing when the file cannot be read.
std::optional<std::vector<IndexDefinition>> missing_indexes(Connection& c,
                                                            const std::vector<IndexDefinition>& indexes);
// Makes them in one write transaction (waiting for another user's lock up to the connection's
// time-out); an index that another machine made meanwhile is left as it is. Tables stay as they are.
bool add_indexes(Connection& c, const std::vector<IndexDefinition>& indexes, std::string* error = nullptr);

}  // namespace platform
