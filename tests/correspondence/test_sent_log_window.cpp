// The sent-letter log window: newest first, dates by day, the text only from the "点击查看" column,
// an empty log that keeps the window open, and its usage rows.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "correspondence/letters.h"
#include "correspondence/sent_log_window.h"
#include "platform/core/dates.h"
#include "tests/correspondence/letter_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

namespace {

using correspondence::sent_log_window;
using test_support::ScriptedMessages;

// Tests the sent-letter log window against letters written beforehand into the program's database.
// Each `log` call records one letter under a fixed clock through its own database connection,
// closed before the window opens, so the window only reads finished rows. `open` builds the window
// for the user "王主任" and keeps the pointer so the fixture can destroy any window a test leaves
// open. The tests then move through the grid and check the cells, the letter text, the message
// boxes raised and the usage rows written on opening and closing.
class SentLog : public test_support::ProgramFolderTest {
 protected:
  // Tests that close the window themselves set the pointer to null first, so it is not destroyed a
  // second time here.
  ~SentLog() override {
    if (window) platform::destroy_window(window);
  }
  void log(platform::DateTime when, const std::string& recipient, correspondence::SentBy by,
           const std::string& text) {
    common::DatabasePair pair(common::Program::lettrin);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    {
      // The clock stays fixed only inside this block, so the recorded send time is exactly `when`.
      test_support::FixedClock clock(when);
      ASSERT_TRUE(correspondence::record_sent_letter(pair.recordset, by, recipient, "收稿回执", text, "李编辑"));
    }
    common::close_database(pair);
  }
  void open() {
    window = new sent_log_window("王主任");
    platform::show_window(window, false);
  }
  sent_log_window* window = nullptr;
};

TEST_F(SentLog, NewestFirstAndTheTextOnlyFromItsColumn) {
  using correspondence::SentBy;
  // The letters are written out of date order; the grid must sort them newest first. Because dates
  // are shown by day, 00:01 on 7 March sorts after 23:59 on 6 March and shows as "2024-03-07".
  log({2024, 3, 6, 23, 59, 0}, "甲", SentBy::email, "\r\n甲先生：邮件正文");
  log({2024, 3, 8, 9, 0, 0}, "丙", SentBy::post, "c@x\r\n丙先生：全文");
  log({2024, 3, 7, 0, 1, 0}, "乙", SentBy::post, "\r\n乙先生：信件全文");
  open();
  auto* g = window->log_grid_;
  // One title row plus the three letters gives four rows.
  EXPECT_EQ(g->grid_row_count(), 4);
  EXPECT_EQ(g->get_cell(0, 5), "信件内容");
  QStringList rows;
  for (int r = 1; r < 4; ++r) {
    QStringList cells;
    for (int c = 0; c < 6; ++c) cells << g->get_cell(r, c);
    rows << cells.join("|");
  }
  EXPECT_EQ(rows, QStringList({"2024-03-08|丙|收稿回执|李编辑|邮递信件|点击查看",
                               "2024-03-07|乙|收稿回执|李编辑|邮递信件|点击查看",
                               "2024-03-06|甲|收稿回执|李编辑|电子邮件|点击查看"}));
  // The "点击查看" cells and the title row are drawn in red (0xFF0000); ordinary data cells keep
  // colour 0.
  EXPECT_EQ(g->cell_text_colour(3, 5), 0xFF0000);
  EXPECT_EQ(g->cell_text_colour(0, 0), 0xFF0000);
  EXPECT_EQ(g->cell_text_colour(1, 0), 0);
  EXPECT_FALSE(g->grid_editable());
  EXPECT_FALSE(window->busy_label_->isVisible());

  // A screenshot is saved only when the render folder is set, and it never affects the checks.
  if (const char* dir = std::getenv("OFFICE_RENDER_DIR")) {
    g->user_move(2, 5);
    window->grab().save(QString(dir) + "/sent_log_window.png");
  }
  g->user_move(2, 5);
  EXPECT_EQ(window->letter_text_->text(), "\r\n乙先生：信件全文");
  g->user_move(3, 1);  // another column leaves the editor as it was
  EXPECT_EQ(window->letter_text_->text(), "\r\n乙先生：信件全文");
  g->user_move(0, 5);  // the title row holds no letter
  EXPECT_EQ(window->letter_text_->text(), "\r\n乙先生：信件全文");
  g->user_move(3, 5);
  EXPECT_EQ(window->letter_text_->text(), "\r\n甲先生：邮件正文");

  window->close();
  EXPECT_FALSE(platform::window_exists(window));
  window = nullptr;
  EXPECT_EQ(letters_test::usage_actions(),
            (std::vector<std::string>{"王主任||查阅发信记录", "王主任||结束浏览发信记录"}));
}

TEST_F(SentLog, EmptyLogSaysSoAndStaysOpen) {
  {
    ScriptedMessages boxes;
    boxes.expect("没有发信记录！", platform::MB_INFORMATION, "提示：");
    open();
  }
  EXPECT_TRUE(platform::window_exists(window));
  // Even with no letters the grid keeps its title row and four empty design rows.
  EXPECT_EQ(window->log_grid_->grid_row_count(), 5);
  window->log_grid_->user_move(1, 5);  // an empty design row: nothing to show
  EXPECT_EQ(window->letter_text_->text(), "");
  window->close();
  window = nullptr;
  EXPECT_EQ(letters_test::usage_actions(),
            (std::vector<std::string>{"王主任||查阅发信记录", "王主任||结束浏览发信记录"}));
}

// A log that cannot be read is said as such, never shown as an empty log or an empty letter.
TEST_F(SentLog, AnUnreadableLogIsNotAnEmptyOne) {
  log({2024, 3, 6, 10, 0, 0}, "甲", correspondence::SentBy::post, "\r\n甲先生：全文");
  open();
  window->log_grid_->user_move(1, 5);
  ASSERT_EQ(window->letter_text_->text(), "\r\n甲先生：全文");
  // The table is broken only after one letter has loaded, so the editor already has text to keep.
  folder.break_table("t_fxjl");
  {
    ScriptedMessages boxes;
    boxes.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
    window->log_grid_->user_move(0, 5);
    window->log_grid_->user_move(1, 5);
  }
  EXPECT_EQ(window->letter_text_->text(), "\r\n甲先生：全文");
  // After a fresh open on the broken table, the grid falls back to its five design rows.
  platform::destroy_window(window);
  ScriptedMessages boxes;
  boxes.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  open();
  EXPECT_EQ(window->log_grid_->grid_row_count(), 5);
  EXPECT_FALSE(window->busy_label_->isVisible());
}

}  // namespace
