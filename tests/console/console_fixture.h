#pragma once
// What hublo's window tests share: a program folder with the program's state, rows written and
// read back through connections of their own, and a connection that gives up on a lock quickly.
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "common/database.h"
#include "console/hublo.h"
#include "platform/dates.h"
#include "platform/passwords.h"
#include "platform/settings.h"
#include "tests/support/program_folder.h"

namespace console_test {

inline QString q(const char* s) { return QString::fromUtf8(s); }

using Fields = std::vector<std::pair<const char*, std::string>>;

// Adds one row to a table through a connection of its own (another machine, as far as the program
// is concerned).
inline void add_row(const std::string& table, const Fields& fields) {
  common::DatabasePair pair(common::Program::hublo);
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  auto& rs = pair.recordset;
  ASSERT_TRUE(rs.open_recordset(table, "1=0")) << rs.last_error();
  ASSERT_TRUE(rs.add_record());
  for (const auto& [name, value] : fields) ASSERT_TRUE(rs.write_field(name, value)) << name;
  ASSERT_TRUE(rs.update_record()) << rs.last_error();
  common::close_database(pair);
}

inline void add_operator(const std::string& name, const std::string& rights, const std::string& password,
                         const std::string& position = "") {
  const std::string pos = !position.empty() ? position : rights == "管理员" ? "管理员" : "编辑";
  add_row("t_caozuozhe", {{"t_xingming", name},
                          {"t_zhiwei", pos},
                          {"t_quanxian", rights},
                          {"t_kouling", platform::hash_password(password)},
                          {"t_zhuangtai", "正常"}});
}

// Rows of a table (every field as text) in the given order.
inline std::vector<std::vector<std::string>> rows(const std::string& table, const std::string& order) {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  auto& rs = pair.recordset;
  std::vector<std::vector<std::string>> out;
  EXPECT_TRUE(rs.open_table_ordered(table, order));
  for (int n = rs.record_count(); n > 0; --n) {
    std::vector<std::string> row;
    for (int i = 0; i < rs.field_count(); ++i) row.push_back(rs.read_field(i));
    out.push_back(row);
    rs.next_record();
  }
  common::close_database(pair);
  return out;
}

// Opens `pair` as its program does, but waiting only `timeout_ms` for a lock, so that a test of a
// locked database does not wait the program's full time-out.
inline void open_impatient(common::DatabasePair& pair, int timeout_ms = 200) {
  common::close_database(pair);
  pair.connection.set_connection_timeout(timeout_ms);
  pair.connection.set_connection_mode(common::mode_read_write);
  ASSERT_TRUE(pair.connection.connect_database(common::database_path(),
                                               platform::setting(platform::settings::database_key)));
  pair.recordset.bind_recordset(pair.connection);
}

// Another machine holding the write lock while it lives.
class OtherMachineWriting {
 public:
  OtherMachineWriting() {
    EXPECT_TRUE(common::open_database(pair_, common::mode_read_write));
    EXPECT_TRUE(pair_.connection.begin_write());
  }
  ~OtherMachineWriting() { pair_.connection.rollback(); }

 private:
  common::DatabasePair pair_{common::Program::mavrel};
};

// A program folder and a connection of hublo's to its database, for tests without windows.
class DataTest : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(common::open_database(db, common::mode_read_write)); }
  ~DataTest() override { platform::set_clock({}); }
  common::DatabasePair db{common::Program::hublo};
};

// A program folder and hublo's state, with end_program recorded instead of ending the tests.
class ConsoleTest : public test_support::ProgramFolderTest {
 protected:
  ConsoleTest() {
    program.end_handler = [this](int code) { end_codes.push_back(code); };
  }
  ~ConsoleTest() override { platform::set_clock({}); }

  // The program's connection, as the login leaves it, and the operator who logged in.
  void log_in_as(const std::string& name, const std::string& rights) {
    program.current_operator = name;
    program.current_rights = rights;
    ASSERT_TRUE(common::open_database(program.database, common::mode_read_write));
  }

  console::Hublo program;
  std::vector<int> end_codes;
};

}  // namespace console_test
