/*
 * Builds a throwaway program folder under the system temporary directory, with data, tmp and
 * backup subfolders and a copy of the delivered database, and points OFFICE_PROGRAM_FOLDER and
 * XDG_CONFIG_HOME at it. The earlier values are saved so that the destructor can put them back
 * before it deletes the tree. The environment is changed only after the layout has succeeded, so a
 * constructor that throws leaves it untouched. break_table opens its own read-write connection,
 * while reconnect_with_timeout reuses the caller's pair.
 */
#include "tests/support/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/database.h"
#include "platform/core/settings.h"
#include "test_paths.h"

#include <sqlcipher/sqlite3.h>

namespace fs = std::filesystem;

namespace test_support {

TempProgramFolder::TempProgramFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so afterwards the buffer holds the name of the
  // folder it created.
  std::string pattern = (fs::temp_directory_path() / "office-folder-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
  std::error_code ec;
  // Each step runs only while ec is clear, so the first failure ends the chain and is the one
  // reported.
  fs::create_directory(path_ + "/data", ec);
  if (!ec) fs::create_directory(path_ + "/tmp", ec);
  if (!ec) fs::create_directory(path_ + "/backup", ec);
  if (!ec) fs::copy_file(OFFICE_DELIVERED_DB, database(), ec);
  // No destructor runs for a constructor that throws, so the half-built folder is removed here.
  if (ec) {
    fs::remove_all(path_);
    throw std::runtime_error("cannot lay out a program folder with the delivered database " +
                             std::string(OFFICE_DELIVERED_DB) + ": " + ec.message());
  }
  // previous_ stays empty when the variable was unset, and the destructor then unsets it instead
  // of restoring a value.
  if (const char* old = std::getenv("OFFICE_PROGRAM_FOLDER")) previous_ = old;
  ::setenv("OFFICE_PROGRAM_FOLDER", path_.c_str(), 1);
  // What a program keeps for the user on this machine (the registry stand-in) goes there too.
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous_config_ = old;
  ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
}

TempProgramFolder::~TempProgramFolder() {
  if (previous_)
    ::setenv("OFFICE_PROGRAM_FOLDER", previous_->c_str(), 1);
  else
    ::unsetenv("OFFICE_PROGRAM_FOLDER");
  if (previous_config_)
    ::setenv("XDG_CONFIG_HOME", previous_config_->c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempProgramFolder::file(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempProgramFolder::break_table(std::string_view table) const {
  common::DatabasePair pair(common::Program::hublo);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  // For example, table orders becomes broken_orders.
  const std::string sql = "ALTER TABLE \"" + std::string(table) + "\" RENAME TO \"broken_" + std::string(table) + "\"";
  EXPECT_EQ(sqlite3_exec(pair.connection.handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  common::close_database(pair);
}

bool reconnect_with_timeout(common::DatabasePair& pair, int timeout_ms) {
  // Closing first means the new time-out and mode apply to a fresh connection.
  common::close_database(pair);
  pair.connection.set_connection_timeout(timeout_ms);
  pair.connection.set_connection_mode(common::mode_read_write);
  const bool connected = pair.connection.connect_database(
      common::database_path(), platform::setting(platform::settings::database_key));
  // The recordset is bound again to the new connection, whether or not connecting succeeded.
  pair.recordset.bind_recordset(pair.connection);
  return connected;
}

}  // namespace test_support
