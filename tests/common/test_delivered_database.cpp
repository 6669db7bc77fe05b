// The delivered database: opens only with the key, holds exactly the tables and columns the programs
// address (in order, with their kinds), the one row of letter templates and otherwise nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "common/database.h"
#include "common/schema.h"
#include "platform/db/database.h"
#include "platform/db/database_create.h"
#include "platform/core/settings.h"
#include "tests/support/program_folder.h"

// SQLITE_HAS_CODEC is defined before the header so the SQLCipher build of the header is used; the
// test calls only sqlite3_exec and SQLITE_OK from it.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

namespace schema = common::schema;

// The key is read from the platform settings each time, so every test here opens with whatever key
// those settings hold.
std::string key() { return platform::setting(platform::settings::database_key); }

// Declared type and default that the delivered file gives each kind of column.
std::pair<std::string, std::string> declaration(schema::Kind kind) {
  // auto_id and both date kinds have no default, the two text kinds default to a pair of quotes
  // and integer to 0; the empty pair after the switch is reached only for a value outside the
  // listed kinds.
  switch (kind) {
    case schema::Kind::auto_id: return {"INTEGER", ""};
    case schema::Kind::text: return {"TEXT", "''"};
    case schema::Kind::long_text: return {"LONGTEXT", "''"};
    case schema::Kind::integer: return {"INTEGER", "0"};
    case schema::Kind::date: return {"DATE", ""};
    case schema::Kind::date_time: return {"DATETIME", ""};
  }
  return {};
}

// Before each test the folder's database is opened read-write with the settings key and the
// recordset is bound to it; a failed connect ends the test with the connection's last error.
class DeliveredDatabase : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    connection.set_connection_mode(platform::OpenMode::ReadWrite);
    ASSERT_TRUE(connection.connect_database(folder.database(), key())) << connection.last_error();
    recordset.bind_recordset(connection);
  }
  platform::Connection connection;
  platform::Recordset recordset;
};

TEST(DeliveredDatabaseKey, OpensOnlyWithTheKey) {
  test_support::TempProgramFolder folder;
  // Each of the three wrong keys, the empty one included, must fail and leave the connection
  // unconnected before the right key is tried.
  for (const std::string& wrong : {std::string("pkwqze408195"), std::string("wrong"), std::string()}) {
    platform::Connection c;
    EXPECT_FALSE(c.connect_database(folder.database(), wrong)) << "key '" << wrong << "'";
    EXPECT_FALSE(c.is_connected());
  }
  platform::Connection c;
  EXPECT_TRUE(c.connect_database(folder.database(), key())) << c.last_error();
}

TEST_F(DeliveredDatabase, HoldsExactlyTheSchemaTablesAndColumnsInOrder) {
  std::vector<std::string> expected_tables;
  for (const auto& t : schema::tables) expected_tables.push_back(t.table);
  // Names are compared as ordered vectors, so an extra, missing or reordered table fails here.
  EXPECT_EQ(platform::table_names(connection), expected_tables);

  for (const auto& t : schema::tables) {
    SCOPED_TRACE(t.table);
    auto columns = platform::table_columns(connection, t.table);
    ASSERT_EQ(columns.size(), t.columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      SCOPED_TRACE(t.columns[i]);
      EXPECT_EQ(columns[i].name, t.columns[i]);
      // For position i the column's name, declared type and default are checked against the
      // schema's columns[i] and kinds[i]; only auto_id columns may be primary keys.
      auto [type, fallback] = declaration(t.kinds[i]);
      EXPECT_EQ(columns[i].declared_type, type);
      EXPECT_EQ(columns[i].primary_key, t.kinds[i] == schema::Kind::auto_id);
      // a_date is exempt from the default comparison; the manuscript test below shows a new row
      // receives its creation time in that column.
      if (std::string(t.columns[i]) != "a_date") {
        EXPECT_EQ(columns[i].default_value, fallback);
      }
    }
    // The recordset sees the same positions the programs address.
    ASSERT_TRUE(recordset.open_table(t.table)) << recordset.last_error();
    // field_count and field_position together check that index i reaches the column named
    // t.columns[i], for every i.
    ASSERT_EQ(recordset.field_count(), static_cast<int>(t.columns.size()));
    for (std::size_t i = 0; i < t.columns.size(); ++i)
      EXPECT_EQ(recordset.field_position(t.columns[i]), static_cast<int>(i));
  }
}

// Each unique index must cover one column and is recorded as table.column; the six expected pairs
// must match exactly, while any index, unique or not, that starts with a_diyizuozhe counts as the
// author lookup.
TEST_F(DeliveredDatabase, UniqueIndexesOnTheUniqueColumnsOnly) {
  std::set<std::string> unique;
  bool author_lookup = false;
  for (const auto& t : schema::tables)
    for (const auto& index : platform::table_indexes(connection, t.table)) {
      if (index.unique) {
        ASSERT_EQ(index.columns.size(), 1u) << index.name;
        unique.insert(std::string(t.table) + "." + index.columns[0]);
      }
      if (index.columns.size() > 0 && index.columns[0] == "a_diyizuozhe") author_lookup = true;
    }
  EXPECT_EQ(unique, (std::set<std::string>{"t_gjxx.a_bianhao", "t_kqlmlb.kqbh", "t_jbr.pnm",
                                           "t_lanmu.lmmc", "t_hangye.hymc", "t_regist.t_id"}));
  EXPECT_TRUE(author_lookup);
  // The journal mode must read as delete on the fixture's connection.
  EXPECT_EQ(platform::journal_mode(connection), "delete");
}

TEST_F(DeliveredDatabase, HoldsOnlyTheTemplateRow) {
  for (const auto& t : schema::tables) {
    ASSERT_TRUE(recordset.open_table(t.table)) << t.table;
    // t_xjys holds exactly one row and every other table none.
    EXPECT_EQ(recordset.record_count(), t.table == std::string("t_xjys") ? 1 : 0) << t.table;
  }
  ASSERT_TRUE(recordset.open_table(schema::t_xjys::table));
  for (int i = 0; i < recordset.field_count(); ++i) {
    // Every template field must be non-empty, and each LF must have a CR before it, so a text
    // starting with LF fails as well.
    std::string text = recordset.read_field(i);
    EXPECT_FALSE(text.empty()) << schema::t_xjys::columns[i];
    // Templates are stored without a final line end and with CR LF inside.
    EXPECT_NE(text.back(), '\n') << schema::t_xjys::columns[i];
    for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1))
      EXPECT_TRUE(p > 0 && text[p - 1] == '\r') << schema::t_xjys::columns[i];
  }
  // The receipt letter fills the title and the number into these two empty pairs of quotes.
  std::string receipt = recordset.read_field("sghz");
  // The second search starts at the first match, so the number's empty quotes must come after the
  // title's, not just somewhere in the letter.
  std::size_t title = receipt.find("来稿“”");
  ASSERT_NE(title, std::string::npos);
  EXPECT_NE(receipt.find("编号为“”", title), std::string::npos);
}

TEST_F(DeliveredDatabase, ManuscriptRowsKeepTheirCreationTimeAndUniqueNumber) {
  namespace g = schema::t_gjxx;
  // add selects with a_id=0, which matches no stored row since ids are positive as checked below,
  // then inserts a row with only a_bianhao written; the chain gives false at the first failing
  // step.
  auto add = [&](const char* number) {
    return recordset.open_recordset(g::table, "a_id=0") && recordset.add_record() &&
           recordset.write_field(g::a_bianhao, number) && recordset.update_record();
  };
  auto before = std::chrono::system_clock::now();
  ASSERT_TRUE(add("20240001")) << recordset.last_error();
  // The second add fails at update_record through the unique index on a_bianhao found above.
  EXPECT_FALSE(add("20240001")) << "a second row with the same number was stored";

  ASSERT_TRUE(recordset.open_recordset(g::table, "a_bianhao=?", {"20240001"}));
  ASSERT_EQ(recordset.record_count(), 1);
  // a_id is never written, yet the stored row has a positive id assigned by the database.
  EXPECT_GT(recordset.read_integer_field(g::a_id), 0);
  auto stamp = recordset.read_date_field(g::a_date);
  ASSERT_TRUE(stamp.has_value()) << "a_date: '" << recordset.read_field(g::a_date) << "'";
  // Local time of the row's creation, to the second.
  std::time_t t = std::chrono::system_clock::to_time_t(before);
  std::tm local{};
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0, hence the two offsets when building the DateTime.
  platform::DateTime now{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour,        local.tm_min,     local.tm_sec};
  // Up to one day of difference allows a run across midnight; seconds are compared only on the
  // same day, e.g. 10:00:00 against 10:00:30 gives 30, within the 60 allowed.
  EXPECT_LE(std::abs(platform::days_between(now, *stamp)), 1);
  auto seconds = [](const platform::DateTime& d) { return d.hour * 3600 + d.minute * 60 + d.second; };
  if (now.day == stamp->day) {
    EXPECT_LE(std::abs(seconds(*stamp) - seconds(now)), 60);
  }
}

// The indexes that this version added are the delivered file's own, statement for statement; a file
// made by an earlier version gets them once, and the rows it holds stay.
TEST_F(DeliveredDatabase, AFileOfAnEarlierVersionGetsTheLaterIndexes) {
  // statement_of gives the stored CREATE text from sqlite_master, or empty when the name has no
  // row, and closes the recordset so the next query starts fresh.
  auto statement_of = [&](const char* name) {
    std::string sql;
    EXPECT_TRUE(recordset.open_recordset("sqlite_master", "name=?", {name})) << recordset.last_error();
    if (recordset.record_count() == 1) sql = recordset.read_field("sql");
    recordset.close_recordset();
    return sql;
  };
  // Each index in later_indexes must already be in the delivered file with exactly its recorded
  // statement.
  for (const auto& index : common::later_indexes) EXPECT_EQ(statement_of(index.name), index.statement);

  // The earlier file: the same tables and rows, without these indexes.
  common::DatabasePair pair(common::Program::hublo);
  // The pair opens a second connection to the same file; it and the fixture's connection both see
  // the row and the drops below.
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  EXPECT_FALSE(common::lacks_later_indexes(pair));
  // A stored t_fyjl row lets the test check that recreating indexes keeps existing rows.
  ASSERT_TRUE(recordset.open_recordset("t_fyjl", "fyid=0") && recordset.add_record() &&
              recordset.write_field("gjbh", "20240001") && recordset.update_record());
  recordset.close_recordset();
  platform::Connection& c = connection;
  for (const auto& index : common::later_indexes)
    ASSERT_EQ(sqlite3_exec(c.handle(), ("DROP INDEX " + std::string(index.name)).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
  EXPECT_TRUE(common::lacks_later_indexes(pair));
  EXPECT_EQ(platform::missing_indexes(c, common::later_indexes)->size(), common::later_indexes.size());
  // complete_indexes recreates them with their recorded statements; the second call finds none
  // missing and still succeeds.
  ASSERT_TRUE(common::complete_indexes(pair));
  EXPECT_FALSE(common::lacks_later_indexes(pair));
  for (const auto& index : common::later_indexes) EXPECT_EQ(statement_of(index.name), index.statement);
  ASSERT_TRUE(common::complete_indexes(pair));  // nothing to do the second time
  EXPECT_EQ(recordset.count_records("t_fyjl", "gjbh=?", {"20240001"}), 1);
  // Only index statements are made.
  std::string error;
  // add_indexes refuses a statement that does not create an index and sets error, and the table
  // with its row survives.
  EXPECT_FALSE(platform::add_indexes(c, {{"x", "DROP TABLE t_fyjl"}}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(recordset.count_records("t_fyjl"), 1);
  common::close_database(pair);
}

// The builder's own step: a new file with a script, refused over an existing file.
TEST(CreateDatabase, RefusesAnExistingFileAndLeavesNothingOnAFailedScript) {
  test_support::TempProgramFolder folder;
  // path lies under tmp and does not exist yet.
  const std::string path = folder.file("tmp/new.mdb");
  std::string error;
  // Creating over the existing database fails with an error, and the file still opens with the
  // original key.
  EXPECT_FALSE(platform::create_database(folder.database(), "k", "CREATE TABLE x (a TEXT);", &error));
  EXPECT_FALSE(error.empty());
  platform::Connection still;
  EXPECT_TRUE(still.connect_database(folder.database(), key())) << "the existing file was touched";

  // A syntax error in the second statement must leave no file at path, not a half-built one.
  EXPECT_FALSE(platform::create_database(path, "k", "CREATE TABLE x (a TEXT); CREATE TABL y;", &error));
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(platform::create_database(path, "k", "CREATE TABLE x (a TEXT DEFAULT '');", &error)) << error;
  // With the final true the file just made is replaced: the new key k2 opens it, k does not, and
  // only table y remains.
  ASSERT_TRUE(platform::create_database(path, "k2", "CREATE TABLE y (b TEXT);", &error, true)) << error;
  platform::Connection c;
  EXPECT_FALSE(c.connect_database(path, "k"));
  ASSERT_TRUE(c.connect_database(path, "k2")) << c.last_error();
  EXPECT_EQ(platform::table_names(c), std::vector<std::string>{"y"});
}

}  // namespace
