/*
 * Ties the backup operations to this office's database: each call gives the platform's file
 * routines the live database path, the backup setting's path, the database key and the schema's
 * table shape. The copy is therefore checked against every table and column of schema::tables.
 * restore_database(Program) first opens and checks the copy, then puts it back.
 */
#include "common/backup.h"

#include <vector>

#include "common/schema.h"
#include "platform/core/files.h"
#include "platform/core/settings.h"

namespace common {

namespace {

// Read through platform::setting on every call rather than kept, so each operation uses the key as
// the settings give it at that moment.
std::string key() { return platform::setting(platform::settings::database_key); }

// Every table of the schema with its columns.
const std::vector<platform::TableShape>& office_shape() {
  // A function-local static, built once on first use. C++ makes that first build thread-safe. It
  // keeps schema::tables' order, one entry per table.
  static const std::vector<platform::TableShape> shape = [] {
    std::vector<platform::TableShape> tables;
    for (const schema::TableInfo& t : schema::tables) tables.push_back({t.table, t.columns});
    return tables;
  }();
  return shape;
}

}  // namespace

std::string backup_copy_path() {
  return platform::native_path(platform::setting(platform::settings::backup_file));
}

bool is_office_database(const std::string& path, std::string* error) {
  return platform::check_database_file(path, key(), office_shape(), error);
}

bool backup_database(Program program) {
  // A locked live file is waited for up to the program's time-out, e.g. 8000 ms for mavrel, before
  // this gives false.
  return platform::backup_database_file(database_path(), backup_copy_path(), key(), office_shape(),
                                        connection_timeout_ms(program));
}

platform::CheckedDatabaseFile open_backup_copy(Program program) {
  return platform::CheckedDatabaseFile(backup_copy_path(), key(), office_shape(),
                                       connection_timeout_ms(program));
}

bool restore_database(platform::CheckedDatabaseFile& copy) { return copy.restore_into(database_path(), key()); }

bool restore_database(Program program) {
  // The copy is opened and checked once here and then passed on, so the restore uses exactly what
  // was checked.
  platform::CheckedDatabaseFile copy = open_backup_copy(program);
  return restore_database(copy);
}

}  // namespace common
