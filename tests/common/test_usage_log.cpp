// Usage-log rows written and read back by position.
#include <gtest/gtest.h>

#include <string>

#include "common/database.h"
#include "common/schema.h"
#include "common/usage_log.h"
#include "platform/core/dates.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

namespace syjl = common::schema::t_syjl;

// Each test runs in a program folder from ProgramFolderTest, with hublo's connection opened
// read-write; if the open fails, the test stops before its body.
class UsageLog : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(common::open_database(pair, common::mode_read_write)); }
  common::DatabasePair pair{common::Program::hublo};
};

TEST_F(UsageLog, RowIsWrittenByPositionWithTheClocksTime) {
  // Each append stamps this clock's time into r_sj; the set() call below moves it, so the two rows
  // get different times and a known ascending order.
  test_support::FixedClock clock({2024, 3, 7, 9, 5, 3});
  ASSERT_TRUE(common::append_usage_row(pair.recordset, "张三", common::schema::rights_administrator,
                                       common::usage_actions::system_settings));
  clock.set({2024, 3, 7, 17, 30, 0});
  // Values with quotes, wildcards and separators are stored as they are; no rights is an empty text.
  ASSERT_TRUE(common::append_usage_row(pair.recordset, "o'k #1*;", "", common::usage_actions::login));

  auto& r = pair.recordset;
  // Ordering by r_sj ascending puts the 09:05:03 row first, so the checks below read each row by
  // its position.
  ASSERT_TRUE(r.open_table_ordered(syjl::table, "r_sj asc"));
  ASSERT_EQ(r.record_count(), 2);
  const auto first_id = r.read_integer_field(syjl::r_id);
  ASSERT_TRUE(first_id);
  // r_id must be filled in by the append; the second row's id must be larger.
  EXPECT_GT(first_id, 0);
  EXPECT_EQ(r.read_field(syjl::r_sj), "2024-03-07 09:05:03");
  EXPECT_EQ(r.read_field(syjl::r_czz), "张三");
  // The rights and action constants are stored as their texts.
  EXPECT_EQ(r.read_field(syjl::r_sf), "管理员");
  EXPECT_EQ(r.read_field(syjl::r_cz), "进行系统设置");
  ASSERT_TRUE(r.next_record());
  EXPECT_GT(r.read_integer_field(syjl::r_id), first_id);
  // Read back as a date, the stored time equals the clock's second setting.
  EXPECT_EQ(r.read_date_field(syjl::r_sj), (platform::DateTime{2024, 3, 7, 17, 30, 0}));
  EXPECT_EQ(r.read_field(syjl::r_czz), "o'k #1*;");
  EXPECT_EQ(r.read_field(syjl::r_sf), "");
  EXPECT_EQ(r.read_field(syjl::r_cz), "登陆系统");

  // The pruning's condition form finds the rows by their time.
  ASSERT_TRUE(r.open_recordset(syjl::table, "r_sj<#2024-3-7#"));
  // Both rows fall on 2024-3-7, so none lies before that day and both lie before 2024-3-8.
  EXPECT_EQ(r.record_count(), 0);
  ASSERT_TRUE(r.open_recordset(syjl::table, "r_sj<#2024-3-8#"));
  EXPECT_EQ(r.record_count(), 2);
}

TEST_F(UsageLog, RowIsLostOnAClosedOrReadOnlyDatabase) {
  // A read-only connection of another program to the same database; an append through it returns
  // false.
  common::DatabasePair reader(common::Program::lettrin);
  ASSERT_TRUE(common::open_database(reader, common::mode_read_only));
  EXPECT_FALSE(common::append_usage_row(reader.recordset, "张三", "", common::usage_actions::sent_log_end));
  common::close_database(pair);
  // After close_database, an append through the closed recordset also returns false.
  EXPECT_FALSE(common::append_usage_row(pair.recordset, "张三", "", common::usage_actions::sent_log_end));

  // Reopening shows that neither refused append left a row.
  ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
  ASSERT_TRUE(pair.recordset.open_table(syjl::table));
  EXPECT_EQ(pair.recordset.record_count(), 0);
}

}  // namespace
