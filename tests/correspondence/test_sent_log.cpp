// The sent-letter log as the log window reads it: the cells of each row in their columns, and the
// text of a letter removed by the maintenance while the list is open read as an empty letter rather
// than as a failure (an unreadable log is checked through the window).
#include <gtest/gtest.h>

#include "common/database.h"
#include "common/schema.h"
#include "correspondence/letters.h"
#include "correspondence/sent_log.h"
#include "tests/support/program_folder.h"
#include "tests/support/seams.h"

namespace {

using namespace correspondence;

class SentLogData : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override { ASSERT_TRUE(common::open_database(pair, common::mode_read_write)); }
  void TearDown() override { common::close_database(pair); }
  void log(platform::DateTime when, SentBy by, const std::string& recipient, const std::string& kind,
           const std::string& text, const std::string& replier) {
    test_support::FixedClock clock(when);
    ASSERT_TRUE(record_sent_letter(pair.recordset, by, recipient, kind, text, replier));
  }
  common::DatabasePair pair{common::Program::lettrin};
};

TEST_F(SentLogData, CellsInTheirColumnsAndALetterRemovedMeanwhile) {
  log({2024, 5, 1, 8, 0, 0}, SentBy::post, "甲", "收稿回执", "\r\n甲先生：全文", "李编辑");
  log({2024, 5, 2, 9, 30, 0}, SentBy::email, "乙", "录用通知", "\r\n乙先生：正文", "王编辑");
  platform::PagedQuery list(pair.connection);
  ASSERT_TRUE(open_sent_log(list));
  ASSERT_EQ(list.row_count(), 2);
  std::vector<platform::PagedQuery::Row> rows;
  ASSERT_TRUE(list.read_rows(0, 2, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(sent_log_cells(rows[0]), (std::vector<std::string>{"2024-05-02", "乙", "录用通知", "王编辑", "电子邮件"}));
  EXPECT_EQ(sent_log_cells(rows[1]), (std::vector<std::string>{"2024-05-01", "甲", "收稿回执", "李编辑", "邮递信件"}));

  std::optional<long long> newest, oldest;
  ASSERT_TRUE(sent_letter_at(list, 0, newest));
  ASSERT_TRUE(sent_letter_at(list, 1, oldest));
  ASSERT_TRUE(newest && oldest);
  std::string text;
  ASSERT_TRUE(read_sent_letter_text(pair.recordset, *newest, text));
  EXPECT_EQ(text, "\r\n乙先生：正文");
  for (const long long outside : {-1LL, 2LL}) {
    std::optional<long long> none = 7;
    EXPECT_TRUE(sent_letter_at(list, outside, none));
    EXPECT_FALSE(none) << outside;
  }

  // The maintenance removes the older letter while the list is open.
  {
    common::DatabasePair other(common::Program::hublo);
    ASSERT_TRUE(common::open_database(other, common::mode_read_write));
    ASSERT_TRUE(other.recordset.open_recordset(common::schema::t_fxjl::table, "mid=?", {*oldest}));
    ASSERT_TRUE(other.recordset.delete_records(3));
    other.recordset.close_recordset();
    common::close_database(other);
  }
  ASSERT_TRUE(read_sent_letter_text(pair.recordset, *oldest, text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(sent_log_cells({}).empty());
}

}  // namespace
