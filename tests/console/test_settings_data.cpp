// The settings window's work on the database, without windows: checking and storing the operators,
// the mail server's port, the password change with the administrator's copy, and the maintenance
// deletions on fixed dates.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "console/maintenance.h"
#include "console/office_data.h"
#include "console/settings_data.h"
#include "platform/core/passwords.h"
#include "tests/console/console_fixture.h"
#include "tests/support/failing_table.h"

namespace {

using console::OperatorEntry;
using console_test::add_operator;
using console_test::add_row;
using console_test::rows;
using test_support::FailingTable;

using SettingsData = console_test::DataTest;

TEST(Operators, CheckNamesTheFirstRowAtFault) {
  struct {
    OperatorEntry entry;
    const char* why;
  } cases[] = {
      {{1, "zhang", "编辑", "建档员", "pw", 0}, ""},
      {{2, "zhang", "", "", "", 17}, ""},  // an empty password cell keeps the stored one
      {{3, "zhang san", "编辑", "建档员", "pw", 0}, "第3行操作者姓名不能为空，也不能含有空格！"},
      {{4, "", "编辑", "建档员", "pw", 0}, "第4行操作者姓名不能为空，也不能含有空格！"},
      {{5, "li", "管理员", "建档员", "pw", 0}, "第5行的职位和权限不能是“管理员”！"},
      {{6, "li", "编辑", "管理员", "pw", 0}, "第6行的职位和权限不能是“管理员”！"},
      {{7, "li", "编辑", "查阅员", "", 0}, "请输入第7行操作者的登陆口令！"},
      {{8, "li", "编辑", "查阅员", "  ", 17}, "请输入第8行操作者的登陆口令！"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(console::check_operators({c.entry}), c.why) << c.entry.grid_row;
  // The first row at fault is named.
  EXPECT_EQ(console::check_operators({cases[0].entry, cases[6].entry, cases[2].entry}),
            "请输入第7行操作者的登陆口令！");
  // Rows of blanks only are empty; a row with an operator behind it never is.
  EXPECT_TRUE(console::is_empty_operator_row({9, " ", "", " ", "", 0}));
  EXPECT_FALSE(console::is_empty_operator_row({9, "", "", "", "", 17}));
  EXPECT_FALSE(console::is_empty_operator_row({9, "", "编辑", "", "", 0}));
}

TEST_F(SettingsData, OperatorsAreStoredWholeOrNotAtAll) {
  using Outcome = console::OperatorsSaved::Outcome;
  add_operator("wang", "查阅员", "w");
  add_operator("li", "建档员", "l");
  const auto before = rows("t_caozuozhe", "t_bianhao");
  const long long wang = std::stoll(before[0][0]), li = std::stoll(before[1][0]);
  const std::vector<OperatorEntry> entries = {{1, "zhao", "发行", "建档员", "z1", 0},
                                              {2, "wang", "广告", "查阅员", "", wang}};
  // No administrator yet: nobody could administer what would be stored.
  EXPECT_EQ(console::store_operators(db, entries).outcome, Outcome::no_administrator);
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), before);

  add_operator("admin", "管理员", "a");
  const auto with_admin = rows("t_caozuozhe", "t_bianhao");
  {
    // li can be deleted, zhao cannot be added: li stays.
    FailingTable refused(db.connection, "t_caozuozhe", FailingTable::inserts);
    EXPECT_EQ(console::store_operators(db, entries).outcome, Outcome::failed);
  }
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), with_admin);
  {
    // Another machine holds the write lock past the time-out.
    test_support::OtherMachineWriting other;
    console_test::open_impatient(db);
    EXPECT_EQ(console::store_operators(db, entries).outcome, Outcome::failed);
  }
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), with_admin);
  // A row whose operator was deleted elsewhere, its password cell empty: refused, nothing changes.
  EXPECT_EQ(console::store_operators(db, {{1, "li", "编辑", "建档员", "", li + 100}}).outcome,
            Outcome::operator_gone);
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), with_admin);

  const auto saved = console::store_operators(db, entries);
  ASSERT_EQ(saved.outcome, Outcome::stored);
  const auto after = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(after.size(), 3u);
  // wang keeps his row and his password; li is gone.
  ASSERT_EQ(saved.ids.size(), 2u);
  EXPECT_EQ(saved.ids[1], wang);
  EXPECT_EQ((std::vector<std::string>(after[0].begin(), after[0].begin() + 4)),
            (std::vector<std::string>{std::to_string(wang), "wang", "广告", "查阅员"}));
  EXPECT_EQ(after[0][4], before[0][4]);
  EXPECT_EQ(after[1], with_admin[2]);  // the administrator is never touched
  EXPECT_EQ(after[2][0], std::to_string(saved.ids[0]));
  EXPECT_EQ((std::vector<std::string>(after[2].begin() + 1, after[2].end() - 2)),
            (std::vector<std::string>{"zhao", "发行", "建档员"}));
  EXPECT_EQ(after[2][5], "正常");
  EXPECT_TRUE(platform::verify_password(after[2][4], "z1"));
}

TEST(MailServer, ThePortIsTheWholeNumberOfAPort) {
  struct {
    const char* text;
    std::optional<int> port;
  } cases[] = {{"587", 587}, {" 25 ", 25}, {"465.9", 465}, {"", 0}, {"abc", 0}, {"70000", std::nullopt},
               {"-1", std::nullopt}, {"５８７", 587}};
  for (const auto& c : cases) EXPECT_EQ(console::mail_port(c.text), c.port) << c.text;
}

TEST_F(SettingsData, PasswordChangeReachesOnlyTheVerifiedRowAndTheAdministratorsCopy) {
  add_operator("zhang", "建档员", "first");
  add_operator("zhang", "建档员", "second");
  ASSERT_TRUE(console::store_office_identity(db, {"编辑部", "1", "2", "3", "4", "5", "admin", "boss", "6"}));
  auto& rs = db.recordset;
  EXPECT_EQ(console::find_operator_password(rs, "zhang", "建档员", "nope"), 0);
  EXPECT_EQ(console::find_operator_password(rs, "zhang", "查阅员", "second"), 0);
  const long long second = console::find_operator_password(rs, "zhang", "建档员", "second");
  ASSERT_GT(second, 0);
  const auto before = rows("t_caozuozhe", "t_bianhao");

  ASSERT_TRUE(console::store_operator_password(db, second, "it's new"));
  auto after = rows("t_caozuozhe", "t_bianhao");
  EXPECT_EQ(after[0], before[0]);
  EXPECT_TRUE(platform::verify_password(after[1][4], "it's new"));
  EXPECT_EQ(after[2], before[2]);  // the administrator
  EXPECT_EQ(rows("t_regist", "t_id")[0][8], before[2][4]);

  const long long admin = console::find_operator_password(rs, "admin", "管理员", "boss");
  ASSERT_GT(admin, 0);
  ASSERT_TRUE(console::store_operator_password(db, admin, " new boss "));
  after = rows("t_caozuozhe", "t_bianhao");
  EXPECT_TRUE(platform::verify_password(after[2][4], " new boss "));
  EXPECT_EQ(rows("t_regist", "t_id")[0][8], after[2][4]);  // the copy follows

  // A row deleted meanwhile: nothing stored, and said so.
  ASSERT_TRUE(rs.open_recordset("t_caozuozhe", "t_bianhao=?", {platform::Value(second)}));
  ASSERT_TRUE(rs.delete_records(3));
  EXPECT_FALSE(console::store_operator_password(db, second, "x"));
}

// A row of each dated table on each of these days.
void add_dated_rows(std::initializer_list<std::string> days) {
  for (const std::string& d : days) {
    add_row("t_ltjl", {{"crq", d}, {"fxr", "a"}, {"jsr", "b"}, {"nr", "chat " + d}});
    add_row("t_fxjl", {{"mrq", d + " 23:59:00"}, {"recipient", "r " + d}});
    add_row("t_fyjl", {{"riqi", d}, {"gjbh", "f " + d}});
    add_row("t_gjxx", {{"a_riqi", d}, {"a_bianhao", "g " + d}});
    add_row("t_sgjl", {{"t_songshenriqi", d}, {"t_gjbh", "s " + d}});
  }
}

void add_issues(std::initializer_list<std::string> codes) {
  for (const std::string& code : codes) add_row("t_kqlmlb", {{"kqbh", code}, {"kqlm", "contents " + code}});
}

std::vector<std::string> column_of(const std::string& table, const std::string& order, int column) {
  std::vector<std::string> out;
  for (const auto& r : rows(table, order)) out.push_back(r[column]);
  return out;
}

TEST_F(SettingsData, MaintenanceTakesWholeDaysUpToItsBounds) {
  struct {
    platform::DateTime now;
    const char* last_chat_day;
    const char* last_manuscript_day;
  } cases[] = {
      {{2024, 3, 31, 10, 0, 0}, "2024-02-29", "2019-03-31"},
      {{2024, 2, 29, 23, 0, 0}, "2024-01-29", "2019-02-28"},
      {{2024, 3, 15, 0, 0, 1}, "2024-02-15", "2019-03-15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::date_time_text(console::last_chat_day(c.now), true), c.last_chat_day);
    EXPECT_EQ(platform::date_time_text(console::last_manuscript_day(c.now), true), c.last_manuscript_day);
  }

  // On 29 February 2024: chats up to 29 January, the rest up to 28 February 2019, issues of 2019.
  const platform::DateTime now{2024, 2, 29, 23, 0, 0};
  add_dated_rows({"2019-02-28", "2019-03-01", "2024-01-29", "2024-01-30"});
  add_issues({"201801", "201912", "202001"});
  ASSERT_TRUE(console::delete_old_chats(db, now));
  EXPECT_EQ(column_of("t_ltjl", "crq", 1), std::vector<std::string>{"2024-01-30"});
  EXPECT_EQ(rows("t_fxjl", "mid").size(), 4u);  // the other tables are untouched

  ASSERT_TRUE(console::delete_old_manuscript_records(db, now));
  EXPECT_EQ(column_of("t_fxjl", "mrq", 1),
            (std::vector<std::string>{"2019-03-01 23:59:00", "2024-01-29 23:59:00", "2024-01-30 23:59:00"}));
  EXPECT_EQ(column_of("t_fyjl", "riqi", 2), (std::vector<std::string>{"2019-03-01", "2024-01-29", "2024-01-30"}));
  EXPECT_EQ(column_of("t_gjxx", "a_riqi", 2), (std::vector<std::string>{"2019-03-01", "2024-01-29", "2024-01-30"}));
  EXPECT_EQ(column_of("t_sgjl", "t_songshenriqi", 4),
            (std::vector<std::string>{"2019-03-01", "2024-01-29", "2024-01-30"}));
  EXPECT_EQ(column_of("t_kqlmlb", "kqbh", 0), std::vector<std::string>{"202001"});
}

TEST_F(SettingsData, OldManuscriptRecordsGoTogetherOrNotAtAll) {
  add_dated_rows({"2019-02-28", "2019-03-01"});
  add_issues({"201912", "202001"});
  const auto letters = rows("t_fxjl", "mid");
  {
    // The review records cannot be deleted: the letters, fees, manuscripts and issues stay too.
    FailingTable refused(db.connection, "t_sgjl", FailingTable::writes);
    EXPECT_FALSE(console::delete_old_manuscript_records(db, {2024, 2, 29, 9, 0, 0}));
  }
  EXPECT_EQ(rows("t_fxjl", "mid"), letters);
  EXPECT_EQ(rows("t_gjxx", "a_id").size(), 2u);
  EXPECT_EQ(rows("t_kqlmlb", "kqbh").size(), 2u);
}

}  // namespace
