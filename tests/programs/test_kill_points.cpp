// A program killed between the steps of a reply, a confirmation, a deletion or a fee save: the next
// start finds the database and the letter files consistent, and no letter that was logged is
// mailed again (the test SMTP server counts every mail).
//
// The killed run is this test program started again as a child in driver mode (OFFICE_KILL_DRIVE):
// it runs the program's own start-up and window, clicks what a user would click, answers every
// message box with Yes, and dies at the named point (OFFICE_CRASH_POINT, exit code 86) as on a
// power cut.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "common/database.h"
#include "common/launch.h"
#include "common/schema.h"
#include "correspondence/lettrin.h"
#include "correspondence/pending_letters_window.h"
#include "fees/fee_window.h"
#include "fees/tollux.h"
#include "platform/ui/controls.h"
#include "platform/core/files.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "platform/ui/window_loop.h"
#include "tests/correspondence/letter_files.h"
#include "tests/programs/program_driver.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/smtp_server.h"

namespace {

// ---- the killed run ------------------------------------------------------------------------------

using program_driver::set_words;
using program_driver::when_shown;

int drive(const std::string& what) {
  platform::set_message_handler([](const QString& text, int, const QString&) {
    std::cout << text.toStdString() << std::endl;
    return platform::ANSWER_YES;
  });
  if (what == "tollux save") {
    set_words({"zhang", common::fee_launch_token});
    when_shown<fees::fee_window>("fee_window", [](fees::fee_window& w) {
      auto* grid = w.findChild<platform::Grid*>("高级表格1");
      const char* numbers[] = {"20240001", "20240002", "20240003"};
      for (int r = 1; r <= 3; ++r) {
        grid->user_edit(r, 1, numbers[r - 1]);
        grid->user_edit(r, 4, "注册费");
        grid->user_edit(r, 5, QString::number(100 * r));
      }
      w.findChild<platform::ImageToolbar*>("工具条1")->click(fees::fee_window::save_button);
    });
    return fees::run_fee_program();
  }
  set_words({"zhang", common::pending_letters_mode_word});
  when_shown<correspondence::pending_letters_window>(
      "pending_letters_window", [what](correspondence::pending_letters_window& w) {
        if (what == "lettrin auto") return w.auto_reply_button_->click();
        w.tick_all_box_->click();
        if (what == "lettrin reply") w.reply_button_->click();
        if (what == "lettrin confirm") w.confirm_button_->click();
        if (what == "lettrin delete") w.delete_button_->click();
      });
  return correspondence::start_correspondence();
}

// ---- the table -----------------------------------------------------------------------------------

struct KillPoint {
  const char* run;    // what the killed run does
  const char* point;  // where it dies
  // Afterwards, letter sghz1 (the first one handled; it has an address): how often it was mailed
  // and logged in all, and whether the next start completed it. Fees: the rows stored.
  int mails_1, logs_1;
  bool completed_at_start;
  int fee_rows;
};

const KillPoint kill_points[] = {
    // The one instant that cannot be closed: accepted by the server, not yet logged. The letter
    // is still pending and is mailed again (the README says so).
    {"lettrin reply", "lettrin-mail-accepted", 2, 1, false, -1},
    {"lettrin reply", "lettrin-mail-logged", 1, 1, true, -1},
    {"lettrin auto", "lettrin-mail-logged", 1, 1, true, -1},
    {"lettrin confirm", "lettrin-post-logged", 0, 1, true, -1},
    {"lettrin delete", "lettrin-letter-deleted", 0, 0, false, -1},
    {"tollux save", "tollux-fee-row-written", 0, 0, false, 0},
    {"tollux save", "tollux-fees-committed", 0, 0, false, 3},
};

int run_killed(const KillPoint& k) {
  QProcess p;
  auto env = QProcessEnvironment::systemEnvironment();  // the program folder and the mail CA
  env.insert("OFFICE_KILL_DRIVE", k.run);
  env.insert("OFFICE_CRASH_POINT", k.point);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  p.start(QCoreApplication::applicationFilePath(), {});
  if (!p.waitForFinished(120000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::vector<std::vector<std::string>> rows_of(const char* table) {
  common::DatabasePair pair(common::Program::hublo);
  EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
  auto& rs = pair.recordset;
  std::vector<std::vector<std::string>> out;
  EXPECT_TRUE(rs.open_table(table));
  for (int i = rs.record_count(); i > 0; --i) {
    std::vector<std::string> row;
    for (int c = 0; c < rs.field_count(); ++c) row.push_back(rs.read_field(c));
    out.push_back(row);
    rs.next_record();
  }
  common::close_database(pair);
  return out;
}

TEST(KillPoints, TheNextStartIsConsistentAndMailsNothingLoggedAgain) {
  for (const KillPoint& k : kill_points) {
    SCOPED_TRACE(std::string(k.run) + " killed at " + k.point);
    test_support::TempProgramFolder folder;
    test_support::SmtpServer server(test_support::smtp_options([](auto& o) { o.starttls = true; }));
    ASSERT_TRUE(server.started());
    letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
    letters_test::put_letter(folder.path(), "sghz1.txt", "a@example.org\r\n甲先生\r\n正文甲");
    letters_test::put_letter(folder.path(), "sghz2.txt", "b@example.org\r\n乙先生\r\n正文乙");
    letters_test::put_letter(folder.path(), "sghz3.txt", "\r\n丙先生\r\n正文丙");

    ASSERT_EQ(run_killed(k), platform::crash_point_exit_code);

    if (k.fee_rows >= 0) {
      // All rows of the save or none; the database opens and takes the next save.
      EXPECT_EQ(rows_of(common::schema::t_fyjl::table).size(), std::size_t(k.fee_rows));
      continue;
    }

    // The next start: what was logged is completed, then every letter still pending is sent or
    // confirmed.
    auto* w = new correspondence::pending_letters_window("李编辑");
    {
      test_support::ScriptedMessages boxes;
      if (k.completed_at_start) boxes.expect("以下编号的信件已发出并登记，现已移出待处理信件：\r\nsghz1",
                                             platform::MB_INFORMATION, "提示：");
      platform::show_window(w, false);
    }
    {
      test_support::ScriptedMessages boxes;
      boxes.answer_next(platform::ANSWER_OK).answer_next(platform::ANSWER_OK);
      w->auto_reply_button_->click();
      w->tick_all_box_->click();
      w->confirm_button_->click();
    }
    EXPECT_EQ(w->letters_grid_->grid_row_count(), 1);
    platform::destroy_window(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::map<std::string, int> mails, logs;
    for (const auto& m : server.received()) ++mails[m.rcpt_tos.at(0)];
    for (const auto& row : rows_of(common::schema::t_fxjl::table)) ++logs[row[common::schema::t_fxjl::recipient]];
    EXPECT_EQ(mails["a@example.org"], k.mails_1);
    EXPECT_EQ(mails["b@example.org"], 1);
    EXPECT_EQ(logs["甲"], k.logs_1);
    EXPECT_EQ(logs["乙"], 1);
    EXPECT_EQ(logs["丙"], 1);
    EXPECT_TRUE(platform::find_files("tmp\\*.txt").empty());
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (const char* what = std::getenv("OFFICE_KILL_DRIVE")) return drive(what);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
