// Two or three machines reply to the same letters at the same moment: every letter is mailed once
// and logged once; confirmed at once, every letter is logged once. The test SMTP server counts the
// mails per recipient; it answers each mail a little late, so that the runs overlap throughout.
//
// Each machine is this test program started again as a child in driver mode (OFFICE_LETTERS_DRIVE):
// it runs lettrin's own start-up and window, waits until every machine shows its window, then
// presses 自动回复 (or 全选 and 确认回复) and answers every message box with Yes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/launch.h"
#include "correspondence/lettrin.h"
#include "correspondence/pending_letters_window.h"
#include "platform/core/files.h"
#include "platform/ui/messages.h"
#include "tests/correspondence/letter_files.h"
#include "tests/programs/program_driver.h"
#include "tests/support/program_folder.h"
#include "tests/support/smtp_server.h"

namespace {

namespace fs = std::filesystem;

// ---- one machine ---------------------------------------------------------------------------------

int drive(const std::string& what, const std::string& meeting_point) {
  platform::set_message_handler([](const QString& text, int, const QString&) {
    std::cout << text.toStdString() << std::endl;
    return platform::ANSWER_YES;
  });
  program_driver::set_words({"zhang", common::pending_letters_mode_word});
  program_driver::when_shown<correspondence::pending_letters_window>(
      "pending_letters_window", [=](correspondence::pending_letters_window& w) {
        std::ofstream(meeting_point + "/" + std::to_string(::getpid()) + ".ready");
        for (int i = 0; i < 6000 && !fs::exists(meeting_point + "/go"); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (what == "reply") {
          w.auto_reply_button_->click();
        } else {
          w.tick_all_box_->click();
          w.confirm_button_->click();
        }
      });
  return correspondence::start_correspondence();
}

// ---- the machines together -----------------------------------------------------------------------

TEST(LettersOnce, MachinesReplyingOrConfirmingAtOnceHandleEachLetterOnce) {
  constexpr int letters = 20;
  for (const char* what : {"reply", "confirm"}) {
    for (const int machines : {2, 3}) {
      SCOPED_TRACE(std::string(what) + " on " + std::to_string(machines) + " machines");
      test_support::TempProgramFolder folder;
      test_support::SmtpServer server(test_support::smtp_options([](auto& o) { o.answer_delay_ms = 40; }));
      ASSERT_TRUE(server.started());
      letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
      for (int i = 1; i <= letters; ++i) {
        const std::string n = std::to_string(i);
        letters_test::put_letter(folder.path(), "sghz" + n + ".txt",
                                 "r" + n + "@example.org\r\n作者" + n + "先生\r\n正文" + n);
      }
      const std::string meeting_point = folder.file("meeting");
      fs::create_directory(meeting_point);

      std::vector<std::unique_ptr<QProcess>> runs;
      for (int m = 0; m < machines; ++m) {
        auto p = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();  // the program folder
        env.insert("OFFICE_LETTERS_DRIVE", what);
        env.insert("OFFICE_LETTERS_MEETING", QString::fromStdString(meeting_point));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        runs.push_back(std::move(p));
      }
      // Every window is up before anyone presses.
      const auto ready = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(meeting_point)) n += e.path().extension() == ".ready";
        return n;
      };
      for (int i = 0; i < 6000 && ready() < machines; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(ready(), machines);
      std::ofstream(meeting_point + "/go");
      for (auto& p : runs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
      }

      std::map<std::string, int> mails, logs;
      for (const auto& m : server.received()) ++mails[m.rcpt_tos.at(0)];
      for (const auto& row : letters_test::sent_rows()) ++logs[row.recipient];
      EXPECT_EQ(server.received().size(), what == std::string("reply") ? std::size_t(letters) : 0u);
      EXPECT_EQ(letters_test::sent_rows().size(), std::size_t(letters));
      for (int i = 1; i <= letters; ++i) {
        const std::string n = std::to_string(i);
        if (what == std::string("reply")) {
          EXPECT_EQ(mails["r" + n + "@example.org"], 1) << n;
        }
        EXPECT_EQ(logs["作者" + n], 1) << n;
      }
      EXPECT_TRUE(platform::find_files(folder.file("tmp/*")).empty());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (const char* what = std::getenv("OFFICE_LETTERS_DRIVE"))
    return drive(what, std::getenv("OFFICE_LETTERS_MEETING"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
