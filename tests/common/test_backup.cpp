// The backup copy of the database and restoring it, while other connections work on the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "common/backup.h"
#include "common/database.h"
#include "common/schema.h"
#include "platform/database.h"
#include "platform/database_create.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "tests/support/program_folder.h"

namespace {

using common::DatabasePair;
using common::Program;

std::string key() { return platform::setting(platform::settings::database_key); }

// The handler names of t_jbr, in stored order, read through a pair's own recordset.
std::string handlers(DatabasePair& pair) {
  std::string names;
  if (!pair.recordset.open_table("t_jbr")) return "<read failed>";
  while (pair.recordset.has_current()) {
    names += pair.recordset.read_field("pnm") + ";";
    pair.recordset.next_record();
  }
  pair.recordset.close_recordset();
  return names;
}

bool add_handler(DatabasePair& pair, const std::string& name) {
  return pair.recordset.open_recordset("t_jbr", "pnm=?", {name}) && pair.recordset.add_record() &&
         pair.recordset.write_field("pnm", name) && pair.recordset.update_record();
}

class Backup : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(common::open_database(program, common::mode_read_write));
    ASSERT_TRUE(common::open_database(other, common::mode_read_write));
    ASSERT_TRUE(add_handler(program, "kept"));
  }
  DatabasePair program{Program::mavrel};  // the window's shared pair, open throughout
  DatabasePair other{Program::tollux};    // another program on the same file
};

TEST_F(Backup, RestoreBringsBackTheCopyWhileConnectionsStayOpen) {
  EXPECT_FALSE(common::backup_copy_time());
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  EXPECT_EQ(common::backup_copy_path(), folder.file("backup/qkssjk.mdb"));
  EXPECT_TRUE(platform::check_database_file(common::backup_copy_path(), key()));
  const auto when = common::backup_copy_time();
  ASSERT_TRUE(when);
  EXPECT_TRUE(when->valid());

  // The copy is a database of its own, with the live data at the time of the backup.
  DatabasePair copy(Program::lettrin);
  copy.connection.set_connection_timeout(1000);
  ASSERT_TRUE(copy.connection.connect_database(common::backup_copy_path(), key()));
  copy.recordset.bind_recordset(copy.connection);
  EXPECT_EQ(handlers(copy), "kept;");
  common::close_database(copy);

  ASSERT_TRUE(add_handler(other, "added later"));
  EXPECT_EQ(handlers(program), "kept;added later;");
  ASSERT_TRUE(common::restore_database(Program::mavrel));
  // Both open connections see the restored content without reconnecting, and can write on.
  EXPECT_EQ(handlers(program), "kept;");
  EXPECT_EQ(handlers(other), "kept;");
  EXPECT_TRUE(add_handler(program, "after restore"));
  EXPECT_EQ(handlers(other), "kept;after restore;");
  EXPECT_TRUE(platform::check_database_file(common::database_path(), key()));
}

TEST_F(Backup, ASecondBackupReplacesTheFirstAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  ASSERT_TRUE(add_handler(other, "second"));
  ASSERT_TRUE(common::backup_database(Program::hublo));
  ASSERT_TRUE(add_handler(other, "third"));
  ASSERT_TRUE(common::restore_database(Program::mavrel));
  EXPECT_EQ(handlers(program), "kept;second;");
  EXPECT_EQ(platform::find_files(folder.file("backup/*")), std::vector<std::string>{"qkssjk.mdb"});
}

TEST_F(Backup, EveryFailedRestoreLeavesTheLiveDatabaseAsItWas) {
  const std::string copy = common::backup_copy_path();
  struct Case {
    const char* what;
    void (*make)(const std::string& copy);
  } cases[] = {
      {"no copy", [](const std::string&) {}},
      {"a damaged copy",
       [](const std::string& path) {
         ASSERT_TRUE(common::backup_database(Program::mavrel));
         std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(1024);
         f << std::string(3000, 'x');
       }},
      {"a copy with another key",
       [](const std::string& path) {
         ASSERT_TRUE(platform::create_database(path, "another key", "CREATE TABLE t_jbr(jbr TEXT)"));
       }},
      {"a file that is no database",
       [](const std::string& path) { ASSERT_TRUE(platform::write_whole_file(path, "not a database")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::delete_file(copy);
    c.make(copy);
    ASSERT_TRUE(add_handler(other, std::string(c.what)));
    const std::string before = handlers(program);
    EXPECT_FALSE(common::restore_database(Program::mavrel));
    EXPECT_EQ(handlers(program), before);
    EXPECT_TRUE(platform::check_database_file(common::database_path(), key()));
  }
}

TEST_F(Backup, ALockHeldPastTheTimeOutFailsTheRestoreAndKeepsTheLiveData) {
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  ASSERT_TRUE(add_handler(other, "locked in"));
  ASSERT_TRUE(other.connection.begin_write());
  std::string error;
  EXPECT_FALSE(platform::restore_database_file(common::backup_copy_path(), common::database_path(),
                                               key(), 200, &error));
  EXPECT_NE(error.find("locked"), std::string::npos) << error;
  other.connection.rollback();
  EXPECT_EQ(handlers(program), "kept;locked in;");
}

TEST_F(Backup, AFailedBackupKeepsTheEarlierCopy) {
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  const auto earlier = platform::read_whole_file(common::backup_copy_path());
  ASSERT_TRUE(add_handler(other, "not in the copy"));
  // A wrong key cannot read the live file; a missing folder cannot take the copy.
  std::string error;
  EXPECT_FALSE(platform::backup_database_file(common::database_path(), common::backup_copy_path(),
                                              "wrong key", 200, &error));
  EXPECT_FALSE(platform::backup_database_file(common::database_path(),
                                              folder.file("missing/qkssjk.mdb"), key(), 200, &error));
  EXPECT_EQ(platform::read_whole_file(common::backup_copy_path()), earlier);
  EXPECT_EQ(platform::find_files(folder.file("backup/*")), std::vector<std::string>{"qkssjk.mdb"});
}

TEST_F(Backup, CopiesLeftByABackupThatWasCutOffGoOnceTheyAreStale) {
  // What a backup killed half-way leaves beside the copy, one long ago and one that may still be
  // another machine's backup at work.
  const std::string old_piece = folder.file("backup/.qkssjk.mdb.4242-0-17.part");
  const std::string old_journal = old_piece + "-journal";
  const std::string fresh_piece = folder.file("backup/.qkssjk.mdb.4343-0-18.part");
  for (const auto& p : {old_piece, old_journal, fresh_piece}) ASSERT_TRUE(platform::write_whole_file(p, "x"));
  const timespec two_hours_ago[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, old_piece.c_str(), two_hours_ago, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, old_journal.c_str(), two_hours_ago, 0), 0);

  ASSERT_TRUE(common::backup_database(Program::hublo));
  EXPECT_EQ(platform::find_files(folder.file("backup/*")),
            (std::vector<std::string>{".qkssjk.mdb.4343-0-18.part", "qkssjk.mdb"}));
}

}  // namespace
