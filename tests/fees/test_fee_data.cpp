// The fee window's reads and writes without a window, on a fresh database: every field reaches its
// own column and comes back from the queries in its own cell, and a read that fails says so.
#include <gtest/gtest.h>

#include "fees/fee_data.h"
#include "tests/support/program_folder.h"
#include "tests/support/test_database.h"

namespace fees {
namespace {

class FeeData : public test_support::ProgramFolderTest {
 protected:
  test_support::TestDatabase db;
  platform::Recordset& rs = db.pair.recordset;
};

TEST_F(FeeData, StartReadsDefaultsYearsAndHandlers) {
  // No manuscripts: no years, and the handlers are not read either; no parameters: defaults "0".
  for (const char* name : {"王五", " 李四 "}) db.add("t_jbr", {{"pnm", name}});
  FeeStart none;
  ASSERT_TRUE(read_fee_start(rs, 2024, none));
  EXPECT_TRUE(none.years.empty());
  EXPECT_TRUE(none.handlers.empty());
  EXPECT_EQ(none.defaults.registration_fee, "0");

  db.add("t_regist", {{"t_id", "qkcs"}, {"t_dh", "11;22;33;44;55"}});
  for (const char* n : {"20240007", "20230008", "20210009"}) db.add("t_gjxx", {{"a_bianhao", n}});
  FeeStart start;
  ASSERT_TRUE(read_fee_start(rs, 2024, start));
  EXPECT_EQ(start.defaults.registration_fee, "11");
  EXPECT_EQ(start.defaults.review_fee, "22");
  EXPECT_EQ(start.defaults.page_fee_rate, "44");
  EXPECT_EQ(start.years, (std::vector<int>{2024, 2023}));
  EXPECT_EQ(start.handlers, (std::vector<std::string>{"李四", "王五"}));
}

// Saved entries come back from the look-up, the year query and the issue query field by field.
TEST_F(FeeData, SavedEntriesComeBackInTheirOwnCells) {
  db.add("t_gjxx", {{"a_bianhao", "20240001"}, {"a_yeshu", "12"}, {"a_danwei", "甲所"},
                    {"a_diyizuozhe", "张三"}, {"a_zhuangtai", "已刊登于202403"}});
  db.add("t_gjxx", {{"a_bianhao", "20240002"}, {"a_zhuangtai", "已刊登于202403"}});
  std::optional<EntryManuscript> found;
  ASSERT_TRUE(look_up_manuscript(rs, "20240001", found));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->page_count, "12");
  EXPECT_EQ(found->organisation, "甲所");
  EXPECT_EQ(found->first_author, "张三");
  ASSERT_TRUE(look_up_manuscript(rs, "20249999", found));
  EXPECT_FALSE(found);

  const std::vector<FeeEntry> entries = {
      {"2024-03-04", "20240001", "甲所", "张三", "版面费", "600", "钱一", "加急"},
      {"2024-05-06", "20240002", "乙所", "李四", "注册费", "100", "孙二", "补交"},
      {"不是日期", "20240001", "丙所", "王五", "审理费", "200", "钱一", ""},
  };
  ASSERT_TRUE(save_fee_entries(db.pair, "收入", entries, {"钱一", "孙二"}));
  // The same number and kind again is that row, changed.
  ASSERT_TRUE(save_fee_entries(db.pair, "收入", {{"2024-03-05", "20240001", "甲所", "张三", "版面费",
                                                  "650", "钱一", "改"}},
                               {"钱一"}));
  EXPECT_EQ(db.rows("t_jbr").size(), 2u);

  platform::PagedQuery records(db.pair.connection);
  ASSERT_TRUE(open_fee_query(records, "收入", "2024", "不限"));
  ASSERT_EQ(records.row_count(), 2);
  std::vector<platform::PagedQuery::Row> read;
  ASSERT_TRUE(records.read_rows(0, 2, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(fee_query_cells(read[0]),
            (FeeCells{"2024-03-05", "20240001", "甲所", "张三", "版面费", "650", "钱一", "改"}));
  EXPECT_EQ(fee_query_cells(read[1]),
            (FeeCells{"2024-05-06", "20240002", "乙所", "李四", "注册费", "100", "孙二", "补交"}));
  EXPECT_TRUE(fee_query_cells({}).empty());
  platform::PagedQuery expenses(db.pair.connection);
  ASSERT_TRUE(open_fee_query(expenses, "支出", "不限", "不限"));
  EXPECT_EQ(expenses.row_count(), 0);

  // The issue's manuscripts in the order found; their blocks from the last to the first.
  IssueFees issue;
  ASSERT_TRUE(read_issue_fees(rs, "202403", issue));
  EXPECT_EQ(issue.numbers, (std::vector<std::string>{"20240001", "20240002"}));
  ASSERT_EQ(issue.blocks.size(), 2u);
  ASSERT_EQ(issue.blocks[0].size(), 1u);
  EXPECT_EQ(std::vector<std::string>(issue.blocks[0][0].begin() + 1, issue.blocks[0][0].end()),
            (std::vector<std::string>{"20240002", "乙所", "李四", "注册费", "100", "孙二", "补交"}));
  ASSERT_EQ(issue.blocks[1].size(), 2u);
  EXPECT_EQ(issue.blocks[1][1][3], "王五");
  EXPECT_EQ(issue.blocks[1][1][0], "");  // a date that was none is stored empty
}

TEST_F(FeeData, AFailedReadOrWriteSaysSo) {
  db.add("t_gjxx", {{"a_bianhao", "20240001"}, {"a_zhuangtai", "已刊登于202403"}});
  folder.break_table("t_fyjl");
  IssueFees issue;
  EXPECT_FALSE(read_issue_fees(rs, "202403", issue));
  EXPECT_EQ(issue.numbers, (std::vector<std::string>{"20240001"}));  // what was read is kept
  platform::PagedQuery records(db.pair.connection);
  EXPECT_FALSE(open_fee_query(records, "收入", "不限", "不限"));
  // A failed row stores no handler name either.
  EXPECT_FALSE(save_fee_entries(db.pair, "收入", {{"2024-03-04", "20240001", "", "", "注册费", "1", "", ""}},
                                {"钱一"}));
  EXPECT_TRUE(db.rows("t_jbr").empty());

  folder.break_table("t_gjxx");
  std::optional<EntryManuscript> found;
  EXPECT_FALSE(look_up_manuscript(rs, "20240001", found));
  FeeStart start;
  EXPECT_FALSE(read_fee_start(rs, 2024, start));
}

}  // namespace
}  // namespace fees
