// open_database and close_database of a holder window's pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "common/database.h"
#include "common/schema.h"
#include "common/usage_log.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

using common::DatabasePair;
using common::Program;

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Any earlier value is copied into old_ before setenv, because the pointer getenv returns may
  // not stay valid once the variable changes; the destructor restores from that copy.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    // With no earlier value the variable is removed rather than set to empty, so a variable that
    // was missing is missing again after the scope.
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // name_ is kept as a pointer, not copied, so the string passed in must outlive this object; the
  // string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

// Fixture that provides the program folder as folder; database_path() must point at
// folder.database(), as the first test checks before opening.
class OpenDatabase : public test_support::ProgramFolderTest {};

TEST_F(OpenDatabase, OpensTheProgramFoldersFileAndBindsTheRecordset) {
  EXPECT_EQ(common::database_path(), folder.database());
  DatabasePair pair(Program::lettrin);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write)) << pair.connection.last_error();
  EXPECT_TRUE(pair.connection.is_connected());
  ASSERT_TRUE(pair.recordset.open_table(common::schema::t_xjys::table));
  // The template table holds a single row, so a count of 1 shows the bound recordset reads the
  // program folder's file.
  EXPECT_EQ(pair.recordset.record_count(), 1);
  EXPECT_TRUE(common::append_usage_row(pair.recordset, "张三", "", "x"));

  common::close_database(pair);
  EXPECT_FALSE(pair.connection.is_connected());
  EXPECT_FALSE(pair.recordset.is_open());
  // After close the recordset reports zero records rather than the count it had while open.
  EXPECT_EQ(pair.recordset.record_count(), 0);
  common::close_database(pair);  // twice is harmless

  // A closed pair opens again.
  ASSERT_TRUE(common::open_database(pair, common::mode_read_only));
  ASSERT_TRUE(pair.recordset.open_table(common::schema::t_syjl::table));
  // This table's single row is the usage row appended before the close, so that write was stored
  // and is still read after reopening.
  EXPECT_EQ(pair.recordset.record_count(), 1);
}

TEST_F(OpenDatabase, ReadOnlyRefusesWritesButAnOpenPairKeepsItsMode) {
  DatabasePair reader(Program::tollux);
  ASSERT_TRUE(common::open_database(reader, common::mode_read_only));
  // A pair opened read-only fails the write instead of storing the row.
  EXPECT_FALSE(common::append_usage_row(reader.recordset, "张三", "", "x"));

  // A read-only call on a pair open for writing leaves it writable, and leaves its open set.
  DatabasePair writer(Program::mavrel);
  ASSERT_TRUE(common::open_database(writer, common::mode_read_write));
  ASSERT_TRUE(writer.recordset.open_table(common::schema::t_xjys::table));
  ASSERT_TRUE(common::open_database(writer, common::mode_read_only));
  EXPECT_TRUE(writer.recordset.is_open());
  EXPECT_EQ(writer.recordset.record_count(), 1);
  // The write still succeeds, so the second call neither reopened the connection read-only nor
  // dropped the bound table.
  EXPECT_TRUE(common::append_usage_row(writer.recordset, "张三", "管理员", "x"));
}

TEST_F(OpenDatabase, MissingFileOrWrongKeyLeavesThePairClosed) {
  {
    // A wrong key fails the open; the braces end the ScopedEnv, restoring the key before the
    // missing-file case below.
    ScopedEnv key("OFFICE_DATABASE_KEY", "not-the-key");
    DatabasePair pair(Program::hublo);
    EXPECT_FALSE(common::open_database(pair, common::mode_read_write));
    EXPECT_FALSE(pair.connection.is_connected());
    // On a failed open the recordset refuses tables and reads an empty string for a field instead
    // of failing harder.
    EXPECT_FALSE(pair.recordset.open_table(common::schema::t_xjys::table));
    EXPECT_EQ(pair.recordset.read_field(0), "");
  }
  // With the file removed, open must fail and must not create a new empty database in its place.
  std::filesystem::remove(folder.database());
  DatabasePair pair(Program::migrel);
  EXPECT_FALSE(common::open_database(pair, common::mode_read_write));
  EXPECT_FALSE(pair.connection.is_connected());
  EXPECT_FALSE(std::filesystem::exists(folder.database())) << "a missing file must not be created";
  EXPECT_FALSE(common::append_usage_row(pair.recordset, "张三", "", "x"));
}

// Two programs have their own longer waits; the other three share 5000 ms.
TEST(ConnectionTimeout, PerProgram) {
  EXPECT_EQ(common::connection_timeout_ms(Program::hublo), 6000);
  EXPECT_EQ(common::connection_timeout_ms(Program::mavrel), 8000);
  EXPECT_EQ(common::connection_timeout_ms(Program::tollux), 5000);
  EXPECT_EQ(common::connection_timeout_ms(Program::migrel), 5000);
  EXPECT_EQ(common::connection_timeout_ms(Program::lettrin), 5000);
  {
    // A test's limit shortens every program's wait, and only while it is set.
    test_support::ShortLockWaits short_waits(300);
    // While ShortLockWaits lives its 300 ms replaces each program's wait; after its scope the 8000
    // ms for mavrel is back.
    EXPECT_EQ(common::connection_timeout_ms(Program::mavrel), 300);
    EXPECT_EQ(common::connection_timeout_ms(Program::lettrin), 300);
  }
  EXPECT_EQ(common::connection_timeout_ms(Program::mavrel), 8000);
}

}  // namespace
