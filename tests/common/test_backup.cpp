// The backup copy of the database and restoring it, while other connections work on the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/backup.h"
#include "common/database.h"
#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/db/database_create.h"
#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/core/settings.h"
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

// A database with the schema's tables and columns, but for one table or one column left out.
std::string schema_script(std::string_view without_table = {}, std::string_view without_column = {}) {
  std::string script;
  for (const auto& t : common::schema::tables) {
    if (t.table == without_table) continue;
    std::string columns;
    for (const char* c : t.columns)
      if (c != without_column) columns += std::string(columns.empty() ? "" : ", ") + c;
    script += "CREATE TABLE " + std::string(t.table) + " (" + columns + ");";
  }
  return script;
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
  EXPECT_FALSE(common::open_backup_copy(Program::mavrel).written());
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  EXPECT_EQ(common::backup_copy_path(), folder.file("backup/qkssjk.mdb"));
  EXPECT_TRUE(common::is_office_database(common::backup_copy_path()));
  const auto when = common::open_backup_copy(Program::mavrel).written();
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
  EXPECT_TRUE(common::is_office_database(common::database_path()));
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

// What may lie where the backup copy or the live database is expected, other than the office's
// database: SQLite opens the first four with the key and finds nothing wrong with them.
struct Foreign {
  const char* what;
  void (*make)(const std::string& path);
};
const Foreign foreign_files[] = {
    {"a zero-length file", [](const std::string& path) { ASSERT_TRUE(platform::write_whole_file(path, "")); }},
    {"the key and no tables",
     [](const std::string& path) { ASSERT_TRUE(platform::create_database(path, key(), "PRAGMA user_version=1", nullptr, true)); }},
    {"a table missing",
     [](const std::string& path) { ASSERT_TRUE(platform::create_database(path, key(), schema_script("t_ltjl"), nullptr, true)); }},
    {"a column missing",
     [](const std::string& path) {
       ASSERT_TRUE(platform::create_database(path, key(), schema_script("", "a_zzdm"), nullptr, true));
     }},
    {"another key",
     [](const std::string& path) { ASSERT_TRUE(platform::create_database(path, "another key", schema_script(), nullptr, true)); }},
    {"no database", [](const std::string& path) { ASSERT_TRUE(platform::write_whole_file(path, "not a database")); }},
};

TEST_F(Backup, OnlyTheOfficesDatabaseIsTakenForIt) {
  const std::string path = folder.file("backup/made.mdb");
  ASSERT_TRUE(platform::create_database(path, key(), schema_script()));
  EXPECT_TRUE(common::is_office_database(path));
  for (const auto& f : foreign_files) {
    SCOPED_TRACE(f.what);
    f.make(path);
    std::string error;
    EXPECT_FALSE(common::is_office_database(path, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(Backup, EveryFailedRestoreLeavesTheLiveDatabaseAsItWas) {
  const std::string copy = common::backup_copy_path();
  std::vector<Foreign> cases(std::begin(foreign_files), std::end(foreign_files));
  cases.push_back({"no copy", [](const std::string&) {}});
  cases.push_back({"a damaged copy", [](const std::string& path) {
                     ASSERT_TRUE(common::backup_database(Program::mavrel));
                     std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                     f.seekp(1024);
                     f << std::string(3000, 'x');
                   }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)platform::delete_file(copy);  // the first case finds none there
    c.make(copy);
    ASSERT_TRUE(add_handler(other, std::string(c.what)));
    const std::string before = handlers(program);
    // The window opens the copy before it asks: nothing is asked about such a copy.
    EXPECT_FALSE(common::open_backup_copy(Program::mavrel).sound());
    EXPECT_FALSE(common::restore_database(Program::mavrel));
    EXPECT_EQ(handlers(program), before);
    EXPECT_TRUE(common::is_office_database(common::database_path()));
  }
}

// The copy checked before the question is the one put back, even if another backup replaces the
// file meanwhile.
TEST_F(Backup, TheCopyCheckedIsTheCopyRestored) {
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  platform::CheckedDatabaseFile copy = common::open_backup_copy(Program::mavrel);
  ASSERT_TRUE(copy.sound());
  EXPECT_EQ(copy.written(), platform::file_time(common::backup_copy_path()));
  ASSERT_TRUE(add_handler(other, "in the second copy"));
  ASSERT_TRUE(common::backup_database(Program::hublo));
  ASSERT_TRUE(add_handler(other, "in neither"));
  ASSERT_TRUE(common::restore_database(copy));
  EXPECT_EQ(handlers(program), "kept;");
}

TEST_F(Backup, ALockHeldPastTheTimeOutFailsTheRestoreAndKeepsTheLiveData) {
  ASSERT_TRUE(common::backup_database(Program::mavrel));
  ASSERT_TRUE(add_handler(other, "locked in"));
  ASSERT_TRUE(other.connection.begin_write());
  std::string error;
  platform::CheckedDatabaseFile copy(common::backup_copy_path(), key(), {}, 200);
  ASSERT_TRUE(copy.sound());
  EXPECT_FALSE(copy.restore_into(common::database_path(), key(), &error));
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
                                              "wrong key", {}, 200, &error));
  EXPECT_FALSE(platform::backup_database_file(common::database_path(),
                                              folder.file("missing/qkssjk.mdb"), key(), {}, 200, &error));
  // A live file that is not the office's database (emptied, replaced) never becomes the copy.
  const std::string live = common::database_path(), kept = folder.file("data/kept.mdb");
  ASSERT_TRUE(platform::rename_file(live, kept));
  for (const auto& f : foreign_files) {
    SCOPED_TRACE(f.what);
    f.make(live);
    EXPECT_FALSE(common::backup_database(Program::hublo));
  }
  ASSERT_TRUE(platform::rename_file(kept, live));
  EXPECT_EQ(platform::read_whole_file(common::backup_copy_path()), earlier);
  EXPECT_EQ(platform::find_files(folder.file("backup/*")), std::vector<std::string>{"qkssjk.mdb"});
}

TEST_F(Backup, CopiesLeftByABackupThatWasCutOffGoOnceNoProcessCanWriteThem) {
  // A process of this machine that has ended, and one that still runs.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string ended = std::to_string(child), running = std::to_string(::getppid());
  const std::string own = platform::owner_tag();  // "~<this machine>~<this process>"
  const std::string here = own.substr(1, own.rfind('~') - 1);
  struct Case {
    std::string name;
    bool old;  // not written for two hours
    bool removed;
  };
  const Case cases[] = {
      {".qkssjk.mdb~" + here + "~" + ended + ".part", false, true},
      {".qkssjk.mdb~" + here + "~" + ended + ".part-journal", false, true},
      {".qkssjk.mdb~" + here + "~" + running + ".part", false, false},
      {".qkssjk.mdb~" + here + "~" + running + ".part-journal", true, true},
      {".qkssjk.mdb~another-machine~" + ended + ".part", false, false},
      {".qkssjk.mdb~another-machine~" + running + ".part", true, true},
      // As an older version named them.
      {".qkssjk.mdb.4242-0-17.part", false, false},
      {".qkssjk.mdb.4242-0-17.part-journal", true, true},
      {"notes.txt", true, false},
  };
  const timespec two_hours_ago[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
  for (const Case& c : cases) {
    const std::string path = folder.file("backup/" + c.name);
    ASSERT_TRUE(platform::write_whole_file(path, "x"));
    if (c.old) {
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), two_hours_ago, 0), 0);
    }
  }

  ASSERT_TRUE(common::backup_database(Program::hublo));
  for (const Case& c : cases)
    EXPECT_EQ(platform::file_exists(folder.file("backup/" + c.name)), !c.removed) << c.name;
  EXPECT_TRUE(common::is_office_database(common::backup_copy_path()));
}

}  // namespace
