// hublo's work on the database and userid.rec, without windows: the login's password check, the
// pruning of the usage log, the office identity with the administrator's row, the journal
// parameters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/database.h"
#include "common/schema.h"
#include "console/office_data.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "tests/console/console_fixture.h"
#include "tests/support/failing_table.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

using console::CachedOperator;
using console_test::add_row;
using console_test::rows;
namespace regist = common::schema::t_regist;
namespace ops = common::schema::t_caozuozhe;

using OfficeData = console_test::DataTest;

// Hashing the same text twice gives two different strings, and each verifies only against the
// exact text. A stored value that is not a hash never verifies.
TEST(Passwords, HashesAreSaltedAndOnlyTheExactTextMatches) {
  const std::string h1 = platform::hash_password("秘密 pw");
  const std::string h2 = platform::hash_password("秘密 pw");
  ASSERT_FALSE(h1.empty());
  EXPECT_NE(h1, h2);  // salted
  EXPECT_EQ(h1.find("秘密"), std::string::npos);
  EXPECT_TRUE(platform::verify_password(h1, "秘密 pw"));
  EXPECT_TRUE(platform::verify_password(h2, "秘密 pw"));
  EXPECT_FALSE(platform::verify_password(h1, "秘密 pw "));
  EXPECT_FALSE(platform::verify_password(h1, "秘密"));
  // A stored text that is no hash (a plain password, nothing) matches nothing, not even itself.
  EXPECT_FALSE(platform::verify_password("abc", "abc"));
  EXPECT_FALSE(platform::verify_password("", ""));
  // The programs hash at libsodium's interactive cost; the tests' quick hashes check the same way.
  EXPECT_TRUE(h1.starts_with("$argon2id$v=19$m=65536,t=2,p=1$")) << h1;
  // While this object exists, hash_password uses the cheap parameters shown in the prefix below.
  // verify_password still accepts both kinds, because each encoded hash carries its own cost
  // settings.
  test_support::QuickPasswordHashes quick_hashes;
  const std::string quick = platform::hash_password("秘密 pw");
  EXPECT_TRUE(quick.starts_with("$argon2id$v=19$m=8,t=1,p=1$")) << quick;
  EXPECT_TRUE(platform::verify_password(quick, "秘密 pw"));
  EXPECT_FALSE(platform::verify_password(quick, "秘密"));
}

TEST(Login, EachPasswordOfANameLogsInWithItsOwnRow) {
  test_support::QuickPasswordHashes quick_hashes;
  // find_login picks the cache row whose name is exactly the typed name and whose hash verifies
  // the typed password, or returns -1. Two rows share the name 张三, and each of their passwords
  // selects its own row.
  const std::vector<CachedOperator> cache = {
      {"王五", "查阅员", platform::hash_password("x")},
      {"张三", "查阅员", platform::hash_password("one")},
      {"张三", "管理员", platform::hash_password("two")},
      {"张三三", "建档员", platform::hash_password("three")},
  };
  // Row is the expected index into the cache. For example, 张三 with "three" gives -1: the only row
  // with that password is named 张三三, and a name never matches by prefix, so 张 with "one" fails
  // too.
  struct Case {
    const char* name;
    const char* typed;
    int row;
  } cases[] = {
      {"张三", "one", 1},   {"张三", "two", 2},    {"张三", "two ", -1},  // no trimming of the match
      {"张三", "three", -1}, {"张三三", "three", 3}, {"张", "one", -1},    {"", "x", -1},
  };
  // The name and typed text are printed with any failure, so a broken case can be told apart from
  // the others in the loop.
  for (const auto& c : cases) EXPECT_EQ(console::find_login(cache, c.name, c.typed), c.row) << c.name << c.typed;
}

TEST_F(OfficeData, LastOperatorFileIsOneGbkLineWithCrLf) {
  // The fixture starts without the file, so reading gives an empty result rather than an empty
  // name.
  EXPECT_FALSE(console::read_last_operator());
  ASSERT_TRUE(console::write_last_operator("张三"));
  // The file holds the name in GBK and one CR LF, with nothing else. Reading it back turns that
  // into the same UTF-8 name.
  EXPECT_EQ(platform::read_whole_file(console::last_operator_file), std::string("\xD5\xC5\xC8\xFD\r\n"));
  EXPECT_EQ(console::read_last_operator(), "张三");
}

TEST(Retention, DaysAreTheWholeNumberAndNeverNegative) {
  struct {
    const char* text;
    int days;
  } cases[] = {{"", 0}, {"abc", 0}, {"30", 30}, {"2.9", 2}, {" 7", 7}, {"-5", 0}, {"-0.5", 0}};
  for (const auto& c : cases) EXPECT_EQ(console::retention_days(c.text), c.days) << c.text;
  // The bound is the day the retention count of days back, at midnight. For example, 2026-03-31
  // 15:04:05 minus 30 days is 2026-03-01, and the time of day is dropped.
  EXPECT_EQ(console::pruning_bound({2026, 3, 31, 15, 4, 5}, 30), (platform::DateTime{2026, 3, 1, 0, 0, 0}));
}

TEST_F(OfficeData, PruningKeepsTheBoundsDayAndLater) {
  add_row("t_regist", {{"t_id", "qkcs"}, {"t_sn", "30"}});
  // With 30 days from 2026-03-31 10:00 the bound is 2026-03-01 00:00:00. The rows of 02-28
  // 23:59:59, 2025-12-31 and 02-09 fall before it, and the row at exactly the bound is kept.
  for (const char* when : {"2026-02-28 23:59:59", "2026-03-01 00:00:00", "2026-03-01 08:00:00",
                           "2025-12-31 10:00:00", "2026-03-31 09:00:00", "2026-02-09 10:00:00"})
    add_row("t_syjl", {{"r_sj", when}, {"r_czz", "张三"}, {"r_cz", "登陆系统"}});
  ASSERT_TRUE(console::prune_usage_log(db.recordset, {2026, 3, 31, 10, 0, 0}));
  std::vector<std::string> left;
  for (const auto& r : rows("t_syjl", "r_sj")) left.push_back(r[1]);
  EXPECT_EQ(left, (std::vector<std::string>{"2026-03-01 00:00:00", "2026-03-01 08:00:00", "2026-03-31 09:00:00"}));

  // An empty retention keeps today's rows only.
  ASSERT_TRUE(console::prune_usage_log(db.recordset, {2026, 3, 31, 10, 0, 0}) );
  // The same retention on the same day deletes nothing more, so a second prune is harmless.
  EXPECT_EQ(rows("t_syjl", "r_sj").size(), 3u);  // still 30 days
  ASSERT_TRUE(db.recordset.open_recordset("t_regist", "t_id='qkcs'"));
  // "x" gives 0 days, so the bound becomes 2026-03-31 00:00:00 and the rows of March 1 go too.
  ASSERT_TRUE(db.recordset.write_field("t_sn", "x"));
  ASSERT_TRUE(db.recordset.update_record());
  ASSERT_TRUE(console::prune_usage_log(db.recordset, {2026, 3, 31, 10, 0, 0}));
  ASSERT_EQ(rows("t_syjl", "r_sj").size(), 1u);
  EXPECT_EQ(rows("t_syjl", "r_sj")[0][1], "2026-03-31 09:00:00");
}

TEST_F(OfficeData, NoPruningWithoutTheRetention) {
  add_row("t_regist", {{"t_id", "qkcs"}, {"t_sn", "30"}});
  add_row("t_syjl", {{"r_sj", "2026-03-20 10:00:00"}, {"r_czz", "张三"}, {"r_cz", "登陆系统"}});
  {
    // The "qkcs" row cannot be read (another machine holds the file past the time-out).
    test_support::FailingTable locked(db.connection, "t_regist", test_support::FailingTable::reads);
    // The prune reports failure and deletes nothing, instead of treating the unreadable row as a
    // retention of 0 days.
    EXPECT_FALSE(console::prune_usage_log(db.recordset, {2026, 3, 31, 10, 0, 0}));
  }
  EXPECT_EQ(rows("t_syjl", "r_sj").size(), 1u);
  // A database without the row has no retention: only today's rows stay.
  ASSERT_TRUE(db.recordset.open_recordset("t_regist", "t_id='qkcs'"));
  ASSERT_TRUE(db.recordset.delete_records(3));
  // The missing row counts as 0 days, so the bound is today at midnight and the March 20 row is
  // deleted.
  EXPECT_TRUE(console::prune_usage_log(db.recordset, {2026, 3, 31, 10, 0, 0}));
  EXPECT_TRUE(rows("t_syjl", "r_sj").empty());
}

// Nine cells: the administrator's name is cell 6, the password cell 7, and cell 8 is a plain value
// stored as typed.
console::IdentityCells identity(const std::string& admin, const std::string& password) {
  return {"编辑部", "100000", "北京", "010-1", "a@b.cn", "www.b.cn", admin, password, "123"};
}

TEST_F(OfficeData, OfficeIdentityKeepsPasswordsAsHashesInStep) {
  auto& rs = db.recordset;
  std::optional<console::IdentityCells> loaded;
  // An empty database loads successfully with no identity, which is distinct from a failed read.
  EXPECT_TRUE(console::load_office_identity(rs, loaded));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(console::office_identity_count(rs), 0);

  // check_office_identity returns an empty string when the cells may be stored, and otherwise the
  // message to show.
  ASSERT_EQ(console::check_office_identity(rs, identity("张三", "pw1")), "");
  ASSERT_TRUE(console::store_office_identity(db, identity("张三", "pw1")));
  // The identity row has t_id "zcdw" and the administrator's name in column 7. The operator row
  // holds the name, 管理员 twice, the hash in column 4 and 正常 in column 5.
  auto regist = rows("t_regist", "t_id");
  auto admins = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(regist.size(), 1u);
  ASSERT_EQ(admins.size(), 1u);
  EXPECT_EQ(regist[0][0], "zcdw");
  EXPECT_EQ(regist[0][7], "张三");
  EXPECT_EQ((std::vector<std::string>(admins[0].begin() + 1, admins[0].begin() + 4)),
            (std::vector<std::string>{"张三", "管理员", "管理员"}));
  EXPECT_EQ(admins[0][5], "正常");
  EXPECT_EQ(regist[0][8], admins[0][4]);  // the same hash in both rows
  EXPECT_TRUE(platform::verify_password(admins[0][4], "pw1"));

  // Loading never shows the password back.
  ASSERT_TRUE(console::load_office_identity(rs, loaded));
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)[6], "张三");
  // The password cell comes back empty, while the other cells, such as "123", come back as stored.
  EXPECT_EQ((*loaded)[7], "");
  EXPECT_EQ((*loaded)[8], "123");

  // Saving again renames in place; an empty password cell keeps the stored password in both rows.
  ASSERT_EQ(console::check_office_identity(rs, identity("李四", "")), "");
  ASSERT_TRUE(console::store_office_identity(db, identity("李四", "")));
  regist = rows("t_regist", "t_id");
  admins = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(regist.size(), 1u);
  ASSERT_EQ(admins.size(), 1u);
  EXPECT_EQ(admins[0][1], "李四");
  EXPECT_TRUE(platform::verify_password(admins[0][4], "pw1"));
  EXPECT_EQ(regist[0][8], admins[0][4]);

  // A new password is hashed once and the same hash is written to both rows.
  ASSERT_TRUE(console::store_office_identity(db, identity("李四", "pw2")));
  admins = rows("t_caozuozhe", "t_bianhao");
  EXPECT_TRUE(platform::verify_password(admins[0][4], "pw2"));
  EXPECT_EQ(rows("t_regist", "t_id")[0][8], admins[0][4]);
}

// Name and password rules. Any blank anywhere in the name is refused, and the messages are
// compared exactly.
TEST_F(OfficeData, AdministratorNeedsANameWithoutBlanksAndAFirstPassword) {
  auto& rs = db.recordset;
  const std::string name_msg = "管理员姓名不能为空，也不能含有空格！";
  EXPECT_EQ(console::check_office_identity(rs, identity("", "pw")), name_msg);
  EXPECT_EQ(console::check_office_identity(rs, identity("张 三", "pw")), name_msg);
  EXPECT_EQ(console::check_office_identity(rs, identity("张三 ", "pw")), name_msg);
  const std::string password_msg = "请输入管理员的登陆口令！";
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", "")), password_msg);
  // Blanks alone could never be typed at the login, which trims before it tests for emptiness.
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", "   ")), password_msg);
  // Blanks around a password are accepted and kept, because only blank-only text counts as no
  // password.
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", " pw ")), "");
  ASSERT_TRUE(console::store_office_identity(db, identity("张三", "pw")));
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", "")), "");  // keeps the stored one
  // Once a password is stored, only a completely empty cell means "keep it". A single blank is
  // still refused.
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", " ")), password_msg);
  // The stored password cannot be read: that is no missing password, and nothing can be kept.
  test_support::FailingTable locked(db.connection, "t_caozuozhe", test_support::FailingTable::reads);
  // An unreadable operator table gives the connection message, and the store fails without writing
  // anything.
  EXPECT_EQ(console::check_office_identity(rs, identity("张三", "")), "数据库没有连接！数据保存失败！");
  EXPECT_FALSE(console::store_office_identity(db, identity("张三", "")));
}

// Both rows are written together. When the operator row is refused, the identity row keeps its old
// name and hash, so the two rows never disagree.
TEST_F(OfficeData, AFailedStoreChangesNeitherRow) {
  ASSERT_TRUE(console::store_office_identity(db, identity("张三", "pw1")));
  const auto regist = rows("t_regist", "t_id");
  const auto admins = rows("t_caozuozhe", "t_bianhao");
  {
    test_support::FailingTable refused(db.connection, "t_caozuozhe", test_support::FailingTable::writes);
    EXPECT_FALSE(console::store_office_identity(db, identity("李四", "pw2")));
  }
  EXPECT_EQ(rows("t_regist", "t_id"), regist);
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), admins);
}

// The settings window may close (and the login go on) only with exactly one identity row and, over
// the login, the administrator; a table that cannot be read says nothing either way.
TEST_F(OfficeData, TheSetUpIsDoneWithOneIdentityAndTheAdministrator) {
  using State = std::pair<std::optional<bool>, std::optional<bool>>;  // without, with the administrator
  // office_set_up gives true or false, or no value when a needed table cannot be read.
  auto state = [&] {
    return State(console::office_set_up(db.recordset, false), console::office_set_up(db.recordset, true));
  };
  EXPECT_EQ(state(), State(false, false));
  add_row("t_regist", {{"t_id", "zcdw"}, {"t_dw", "编辑部"}});
  // The identity row alone is enough when the administrator is not required.
  EXPECT_EQ(state(), State(true, false));
  console_test::add_operator("张三", "管理员", "pw");
  EXPECT_EQ(state(), State(true, true));
  {
    test_support::FailingTable locked(db.connection, "t_caozuozhe", test_support::FailingTable::reads);
    // Only the check that needs the administrator depends on t_caozuozhe, so the check without it
    // still answers.
    EXPECT_EQ(state(), State(true, std::nullopt));
  }
  {
    test_support::FailingTable locked(db.connection, "t_regist", test_support::FailingTable::reads);
    // Without t_regist neither check can answer.
    EXPECT_EQ(state(), State(std::nullopt, std::nullopt));
  }
}

// The list depends on an exact match of the type. An empty type, or one such as "月" that matches
// none, falls back to the quarterly list.
TEST(JournalParameters, PublicationDateChoicesFollowTheJournalType) {
  struct {
    const char* type;
    std::size_t count;
    const char* first;
    const char* last;
  } cases[] = {
      {"周刊", 7, "周一", "周日"},
      {"旬刊", 9, "每月1日11日和21日", "每月9日19日和29日"},
      {"半月刊", 15, "每月1日和16日", "每月15日和30日"},
      {"月刊", 30, "每月1日", "每月30日"},
      {"双月刊", 60, "单月1日", "双月30日"},
      {"季刊", 90, "季首月1日", "季末月30日"},
      {"", 90, "季首月1日", "季末月30日"},
      {"月", 90, "季首月1日", "季末月30日"},
  };
  for (const auto& c : cases) {
    const auto items = console::publication_date_choices(c.type);
    ASSERT_EQ(items.size(), c.count) << c.type;
    EXPECT_EQ(items.front(), c.first);
    EXPECT_EQ(items.back(), c.last);
  }
  // Bimonthly choices alternate odd and even month for each day, and quarterly ones cycle through
  // the first, middle and last month of the quarter.
  EXPECT_EQ(console::publication_date_choices("双月刊")[1], "双月1日");
  EXPECT_EQ(console::publication_date_choices("季刊")[1], "季中月1日");
}

TEST_F(OfficeData, JournalParametersAreStoredAsSevenTexts) {
  auto& rs = db.recordset;
  // Ten cells: 0 to 2 go to their own columns, and 3 to 9 are joined with ';' in column 4,
  // unchanged, even when blank, padded or not numeric.
  console::ParameterCells cells = {"月刊", "每月5日", "30", "100", "", " 2.5", "abc", "80", "0001", "1"};
  ASSERT_TRUE(console::store_journal_parameters(rs, cells));
  auto regist = rows("t_regist", "t_id");
  ASSERT_EQ(regist.size(), 1u);
  // The row is keyed "qkcs". The joined text shows the cells copied verbatim, with " 2.5" keeping
  // its blank.
  EXPECT_EQ((std::vector<std::string>(regist[0].begin(), regist[0].begin() + 5)),
            (std::vector<std::string>{"qkcs", "月刊", "每月5日", "30", "100;; 2.5;abc;80;0001;1"}));

  // A second save overwrites the row and leaves the retention alone.
  ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='qkcs'"));
  ASSERT_TRUE(rs.write_field("t_sn", "90"));
  ASSERT_TRUE(rs.update_record());
  console::ParameterCells empty{};
  ASSERT_TRUE(console::store_journal_parameters(rs, empty));
  regist = rows("t_regist", "t_id");
  ASSERT_EQ(regist.size(), 1u);
  // Seven empty cells still give six separators, so the position of each field is kept.
  EXPECT_EQ(regist[0][4], ";;;;;;");
  // Column 10 is t_sn, the retention written above, which storing the parameters does not touch.
  EXPECT_EQ(regist[0][10], "90");

  cells[6] = "1;2";
  // row_with_separator gives the index of the first cell containing ';', which would shift the
  // joined fields, or -1 when no cell does.
  EXPECT_EQ(console::row_with_separator(cells), 6);
  EXPECT_EQ(console::row_with_separator(empty), -1);
}

TEST_F(OfficeData, ShortParameterListsGetOneStep) {
  auto& rs = db.recordset;
  struct {
    const char* stored;
    std::vector<const char*> rows_3_to_9;  // nullptr: left as it was
  } cases[] = {
      {"1;2;3;4;5;6;7", {"1", "2", "3", "4", "5", "6", "7"}},
      {"1;2;3;4;5;0001", {"1", "2", "3", "4", "5", "0001", "1"}},
      {"1;2;3;4;5", {"1", "2", "3", "4", "5", "1", nullptr}},
      {"1;2;3;4;5;6;7;8", {"1", "2", "3", "4", "5", "6", "7;8"}},
      {"  ", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
  };
  // t_dw holds the journal type and t_txdz cell 2. Only t_dh changes from case to case.
  add_row("t_regist", {{"t_id", "qkcs"}, {"t_dw", "周刊"}, {"t_yb", "周一"}, {"t_txdz", "20"}});
  for (const auto& c : cases) {
    ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='qkcs'"));
    ASSERT_TRUE(rs.write_field("t_dh", c.stored));
    ASSERT_TRUE(rs.update_record());
    std::optional<console::LoadedParameters> loaded;
    // Cells are optional. An unset one means the loaded text supplied nothing for that row.
    ASSERT_TRUE(console::load_journal_parameters(rs, loaded));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cells[0], "周刊");
    EXPECT_EQ(loaded->cells[2], "20");
    // Eight fields put the extra one into the last cell ("7;8"). Six give "1" for the seventh.
    // Five give "1" for the sixth and leave the seventh unset. Blank text sets none of them.
    for (int k = 0; k < 7; ++k) {
      if (c.rows_3_to_9[k])
        EXPECT_EQ(loaded->cells[3 + k], std::string(c.rows_3_to_9[k])) << c.stored << " row " << 3 + k;
      else
        EXPECT_FALSE(loaded->cells[3 + k]) << c.stored << " row " << 3 + k;
    }
  }
}

}  // namespace
