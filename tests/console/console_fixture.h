#pragma once
// What hublo's tests share: a program folder, rows written and read back through connections of
// their own, and a connection that gives up on a lock quickly. No widgets: the window tests add
// console_window_fixture.h (the program's state).
#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "common/database.h"
#include "platform/core/dates.h"
#include "platform/core/passwords.h"
#include "platform/core/settings.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"
#include "tests/support/test_database.h"

namespace console_test {

inline QString q(const char* s) { return QString::fromUtf8(s); }

using test_support::Fields;

// Adds one row to a table through a connection of its own (another machine, as far as the program
// is concerned).
inline void add_row(const std::string& table, const Fields& fields) {
  test_support::TestDatabase().add(table, fields);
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
inline test_support::Rows rows(const std::string& table, const std::string& order) {
  return test_support::TestDatabase().ordered(table, order);
}

// Opens `pair` as its program does, but waiting only `timeout_ms` for a lock, so that a test of a
// locked database does not wait the program's full time-out.
inline void open_impatient(common::DatabasePair& pair, int timeout_ms = 200) {
  ASSERT_TRUE(test_support::reconnect_with_timeout(pair, timeout_ms));
}

// A program folder and a connection of hublo's to its database, for tests without windows.
class DataTest : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(common::open_database(db, common::mode_read_write)); }
  test_support::QuickPasswordHashes quick_hashes;
  common::DatabasePair db{common::Program::hublo};
};

}  // namespace console_test
