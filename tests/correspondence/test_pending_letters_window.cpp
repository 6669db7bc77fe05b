// The pending-letters window driven through its controls: listing, the editor, ticking, deleting,
// replies through a real SMTP server, printing and confirming posted letters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "common/pending_letters.h"
#include "correspondence/letters.h"
#include "correspondence/pending_letters_window.h"
#include "platform/core/files.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "tests/correspondence/letter_files.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/seams.h"
#include "tests/support/smtp_server.h"
#include "tests/support/window_test_main.h"

namespace {

using correspondence::pending_letters_window;
using letters_test::put_letter;
using letters_test::sent_rows;
using test_support::ScriptedMessages;
using test_support::SmtpOptions;
using test_support::SmtpServer;

constexpr int info = platform::MB_INFORMATION;
const QString tip = "提示：";

using test_support::ProgramEnded;

class PendingLetters : public test_support::ProgramFolderTest {
 protected:
  ~PendingLetters() override {
    if (window) platform::destroy_window(window);
  }

  test_support::EndProgramThrows ends;

  void put(const std::string& name, const std::string& text) { put_letter(folder.path(), name, text); }
  bool exists(const std::string& number) const { return platform::file_exists(folder.file("tmp/" + number + ".txt")); }

  // Creates and shows the window as lettrin does (its created event lists the letters).
  void open() {
    window = new pending_letters_window("李编辑");
    platform::show_window(window, false);
  }

  QStringList column(int c) const {
    QStringList out;
    for (int r = 1; r < window->letters_grid_->grid_row_count(); ++r) out << window->letters_grid_->get_cell(r, c);
    return out;
  }
  std::vector<bool> ticks() const {
    std::vector<bool> out;
    for (int r = 1; r < window->letters_grid_->grid_row_count(); ++r) out.push_back(window->letters_grid_->is_checked(r, 0));
    return out;
  }
  void tick(std::initializer_list<int> rows) {
    for (int r : rows) window->letters_grid_->user_toggle(r, 0);
  }

  pending_letters_window* window = nullptr;
};

TEST_F(PendingLetters, ListsEveryKindInOrderAndDropsTheEmptyRows) {
  put("tgtz_2.txt", "\r\n甲先生：\r\n");
  put("sghz20240003.txt", "c@x.org\r\n丙先生/女士：\r\n");
  put("tgtz_1.txt", "\r\n乙先生：\r\n");
  put("sghz20240001.txt", "a@x.org\r\n张三先生/女士：\r\n");
  put("sghz20240002.txt", "b@x.org\r\n李四先生/女士：\r\n");
  open();
  auto* g = window->letters_grid_;
  EXPECT_EQ(g->grid_row_count(), 6);
  EXPECT_EQ(g->get_cell(0, 0), "选择");
  EXPECT_EQ(g->get_cell(0, 3), "收信人");
  EXPECT_EQ(g->cell_text_colour(0, 2), 0xFF0000);
  EXPECT_EQ(g->column_width_of(0), 42);
  EXPECT_EQ(g->column_width_of(1), 110);
  QStringList first_three = column(1).mid(0, 3), last_two = column(1).mid(3);
  first_three.sort();
  last_two.sort();
  EXPECT_EQ(first_three, QStringList({"sghz20240001", "sghz20240002", "sghz20240003"}));
  EXPECT_EQ(last_two, QStringList({"tgtz_1", "tgtz_2"}));
  EXPECT_EQ(column(2), QStringList({"收稿回执", "收稿回执", "收稿回执", "退稿通知", "退稿通知"}));
  EXPECT_EQ(window->print_button_->toolTip(), "打印没有邮件地址的信件");
  EXPECT_EQ(window->reply_button_->text(), "回    复");
  EXPECT_FALSE(window->busy_label_->isVisible());
  EXPECT_EQ(letters_test::usage_actions(), std::vector<std::string>{"李编辑||处理待发信件"});

  // Seven letters fill seven rows; one letter leaves exactly two rows.
  platform::destroy_window(window);
  for (int i = 4; i <= 7; ++i) put("sghz2024000" + std::to_string(i) + ".txt", "x\r\n");
  open();
  EXPECT_EQ(window->letters_grid_->grid_row_count(), 10);
  EXPECT_FALSE(column(1).contains(""));
}

TEST_F(PendingLetters, ShowsAllItsControls) {
  put("sghz20240001.txt", "a@x.org\r\n张三先生/女士：\r\n  您的稿件已收到。\r\n");
  put("tgtz_1.txt", "\r\n李四先生：\r\n  退稿。\r\n");
  open();
  window->letters_grid_->user_move(1, 1);
  const QImage image = window->grab().toImage();
  EXPECT_EQ(image.size(), QSize(707, 502));
  // OFFICE_RENDER_DIR keeps a picture of the window for a look.
  if (const char* dir = std::getenv("OFFICE_RENDER_DIR"))
    image.save(QString(dir) + "/pending_letters_window.png");
  for (QWidget* w : {static_cast<QWidget*>(window->letters_grid_), static_cast<QWidget*>(window->letter_text_),
                     static_cast<QWidget*>(window->tick_all_box_), static_cast<QWidget*>(window->save_button_)})
    EXPECT_TRUE(w->isVisible() && window->rect().contains(w->mapTo(window, w->rect().bottomRight())))
        << w->objectName().toStdString();
}

TEST_F(PendingLetters, NoLetterSaysSoAndEndsWithBothUsageRows) {
  ScriptedMessages boxes;
  boxes.expect("没有待处理信件！", info, tip);
  window = new pending_letters_window("李编辑");
  try {
    platform::show_window(window, false);
    FAIL() << "the program should have ended";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(letters_test::usage_actions(),
            (std::vector<std::string>{"李编辑||处理待发信件", "李编辑||结束信件处理"}));
}

// A database that cannot be used is said before anything is listed, and the program ends: without
// the log it cannot tell a letter already sent from one still to send. No letter file is touched.
TEST_F(PendingLetters, AnUnusableDatabaseIsSaidAndTouchesNoLetter) {
  put("sghz1.txt", "\r\n甲先生\r\n正文甲");
  put("sghz2.txt", "b@x.org\r\n乙先生\r\n正文乙");
  letters_test::set_written(folder.file("tmp/sghz1.txt"), {2024, 3, 7, 9, 0, 0});
  {
    common::DatabasePair pair(common::Program::lettrin);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    ASSERT_TRUE(correspondence::record_sent_letter(pair.recordset, correspondence::SentBy::post, "甲",
                                                   "收稿回执", "\r\n甲先生\r\n正文甲", "李编辑"));
    common::close_database(pair);
  }
  const std::string before = letters_test::file_bytes(folder.file("tmp/sghz1.txt"));
  // The sent-letter log cannot be read; then the database cannot even be opened.
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    if (opens)
      folder.break_table("t_fxjl");
    else
      std::filesystem::rename(folder.database(), folder.file("data/gone.mdb"));
    ScriptedMessages boxes;
    boxes.expect("数据库没有连接！", platform::MB_ERROR, tip);
    window = new pending_letters_window("李编辑");
    EXPECT_THROW(platform::show_window(window, false), ProgramEnded);
    EXPECT_FALSE(window->isVisible());
    platform::destroy_window(window);
    window = nullptr;
    EXPECT_EQ(letters_test::file_bytes(folder.file("tmp/sghz1.txt")), before);
    EXPECT_TRUE(exists("sghz2"));
  }
}

TEST_F(PendingLetters, EditorShowsAndSavesKeepingEveryUnchangedByte) {
  // A mixed file: CR LF lines, a lone LF, no final line end.
  put("sghz20240001.txt", "a@x.org\r\n张三先生/女士：\r\n  第一段。\n第二段\r\n\r\n编辑部");
  put("sghz20240002.txt", "b@x.org\r\n李四先生/女士：\r\n");
  open();
  const std::string path_a = folder.file("tmp/sghz20240001.txt");
  const std::string before_a = letters_test::file_bytes(path_a);
  window->letters_grid_->user_move(1, 2);
  // The editor shows one kind of line end.
  EXPECT_EQ(window->letter_text_->text().toStdString(),
            "a@x.org\r\n张三先生/女士：\r\n  第一段。\r\n第二段\r\n\r\n编辑部");
  EXPECT_FALSE(window->letters_grid_->grid_editable());  // only the tick column is editable
  window->letters_grid_->user_move(1, 0);
  EXPECT_TRUE(window->letters_grid_->grid_editable());

  // Saved unchanged: the same bytes.
  {
    ScriptedMessages boxes;
    boxes.expect("修改内容已保存", info, tip);
    window->save_button_->click();
  }
  EXPECT_EQ(letters_test::file_bytes(path_a), before_a);

  // Letter A shown, then B; an edit then goes into B's file.
  window->letters_grid_->user_move(2, 1);
  window->letter_text_->set_text(window->letter_text_->text().replace("李四", "王五"));
  {
    ScriptedMessages boxes;
    boxes.expect("修改内容已保存", info, tip);
    window->save_button_->click();
  }
  EXPECT_EQ(letters_test::file_bytes(folder.file("tmp/sghz20240002.txt")),
            *platform::to_gbk("b@x.org\r\n王五先生/女士：\r\n"));
  EXPECT_EQ(letters_test::file_bytes(path_a), before_a);
  EXPECT_EQ(window->letters_grid_->get_cell(2, 3), "李四");  // the row is not refreshed

  // An edit of one line of A changes only that line: the lone LF elsewhere stays.
  window->letters_grid_->user_move(1, 1);
  window->letter_text_->set_text(window->letter_text_->text().replace("第二段", "第二段（改）"));
  {
    ScriptedMessages boxes;
    boxes.expect("修改内容已保存", info, tip);
    window->save_button_->click();
  }
  EXPECT_EQ(letters_test::file_bytes(path_a),
            *platform::to_gbk("a@x.org\r\n张三先生/女士：\r\n  第一段。\n第二段（改）\r\n\r\n编辑部"));

  // The letter has left meanwhile (sent from another machine): not written back.
  window->letters_grid_->user_move(2, 1);
  ASSERT_TRUE(platform::delete_file(folder.file("tmp/sghz20240002.txt")));
  {
    ScriptedMessages boxes;
    boxes.expect("信件sghz20240002已不存在，修改内容未保存！", info, tip);
    window->save_button_->click();
  }
  EXPECT_FALSE(exists("sghz20240002"));
}

TEST_F(PendingLetters, TickAllAndUntickOne) {
  for (int i = 1; i <= 3; ++i) put("qstz_" + std::to_string(i) + ".txt", "x\r\n");
  open();
  window->tick_all_box_->click();
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, true}));
  window->letters_grid_->user_toggle(2, 0);
  EXPECT_FALSE(window->tick_all_box_->is_checked());
  EXPECT_EQ(ticks(), (std::vector<bool>{true, false, true}));
  window->tick_all_box_->click();  // ticked again: all ticked
  window->tick_all_box_->click();  // unticked: the ticks stay
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, true}));
}

TEST_F(PendingLetters, DeleteAsksAndRemovesOnlyTheTicked) {
  put("sghz1.txt", "a\r\n");
  put("sghz2.txt", "b\r\n");
  put("sghz3.txt", "c\r\n");
  open();
  {
    ScriptedMessages boxes;
    boxes.expect("没有选择要删除的信件！", info, tip);
    window->delete_button_->click();
  }
  tick({1, 2});
  {
    ScriptedMessages boxes;
    boxes.expect("真的要删除选中的信件？", platform::MB_QUESTION, "询问？", platform::ANSWER_NO);
    window->delete_button_->click();
  }
  EXPECT_FALSE(window->busy_label_->isVisible());
  EXPECT_TRUE(exists("sghz1") && exists("sghz2") && exists("sghz3"));
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, false}));
  {
    ScriptedMessages boxes;
    boxes.expect("真的要删除选中的信件？", platform::MB_QUESTION, "询问？", platform::ANSWER_YES)
        .expect("信件已删除！", info, tip);
    window->delete_button_->click();
  }
  EXPECT_EQ(column(1), QStringList{"sghz3"});
  EXPECT_FALSE(exists("sghz1") || exists("sghz2"));
  EXPECT_TRUE(exists("sghz3"));
  EXPECT_EQ(window->progress_bar_->position(), 100);
  EXPECT_TRUE(sent_rows().empty());
}

class Replies : public PendingLetters {
 protected:
  void use_server(const SmtpServer& server) {
    letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "office", "pw",
                                    "office@example.org");
  }
  // The server without login, and letters sghz1 (with an address), sghz2 and sghz3 (for the post).
  void put_three_letters(const SmtpServer& server) {
    letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
    put("sghz1.txt", "a@example.org\r\n甲先生\r\n正文甲");
    put("sghz2.txt", "\r\n乙先生\r\n正文乙");
    put("sghz3.txt", "\r\n丙先生\r\n正文丙");
  }
};

TEST_F(Replies, MixedBatchSendsTheMailableAndListsTheRest) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "pw"; o.starttls = true; }));
  ASSERT_TRUE(server.started());
  use_server(server);
  const std::string doc_bytes("\xd0\xcf\x11\xe0 doc \x00\x01", 12);
  std::ofstream(folder.file("tmp/意见.doc"), std::ios::binary) << doc_bytes;
  put("sghz20240001.txt", "zhang@example.org\r\n张三先生/女士：\r\n  稿件已收到。附件$tmp\\意见.doc$请查收，5$。\r\n");
  put("sghz20240002.txt", "\r\n李四先生/女士：\r\n  请邮寄。\r\n");
  put("qstz_7.txt", "expert@example.org\r\n尊敬的王五先生：\r\n  请审稿。\r\n");
  put("tgtz_1.txt", "bad@example.org\r\n赵六先生：\r\n$tmp\\gone.doc$\r\n");
  open();
  window->tick_all_box_->click();
  std::vector<int> steps;  // the progress after each letter, sent or not
  QObject::connect(window->progress_bar_, &QProgressBar::valueChanged, [&](int v) { steps.push_back(v); });
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的邮件发送不成功：\r\nsghz20240002", info, tip)
        .expect("以下编号的信件无法发送，仍保留：\r\ntgtz_1（附件tmp\\gone.doc无法发送）", info, tip);
    window->reply_button_->click();
  }
  EXPECT_EQ(steps, (std::vector<int>{25, 50, 75, 100}));
  EXPECT_FALSE(window->busy_label_->isVisible());
  EXPECT_FALSE(window->progress_bar_->isVisible());
  EXPECT_EQ(window->progress_bar_->position(), 100);
  // Only the unsent stay, ticked, with their files.
  EXPECT_EQ(column(1), QStringList({"sghz20240002", "tgtz_1"}));
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true}));
  EXPECT_FALSE(exists("sghz20240001") || exists("qstz_7"));
  EXPECT_TRUE(exists("sghz20240002") && exists("tgtz_1"));

  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_TRUE(mails[0].tls);
  EXPECT_EQ(mails[0].login, "office");
  EXPECT_EQ(mails[0].rcpt_tos, std::vector<std::string>{"zhang@example.org"});
  EXPECT_EQ(mails[0].mail_from, "office@example.org");
  EXPECT_EQ(mails[0].subject, "您的投稿已收到");
  EXPECT_EQ(mails[0].body_charset, "utf-8");
  const std::string body0 = "\r\n张三先生/女士：\r\n  稿件已收到。附件请查收，5$。\r\n";
  EXPECT_EQ(mails[0].body_bytes, body0);
  ASSERT_EQ(mails[0].attachments.size(), 1u);
  EXPECT_EQ(mails[0].attachments[0].filename, "意见.doc");
  EXPECT_EQ(mails[0].attachments[0].bytes, doc_bytes);
  EXPECT_EQ(mails[1].subject, "请您审理稿件");
  EXPECT_TRUE(mails[1].attachments.empty());

  const auto rows = sent_rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].recipient, "张三");
  EXPECT_EQ(rows[0].kind, "收稿回执");
  EXPECT_EQ(rows[0].text, body0);  // the body as sent, beginning with CR LF
  EXPECT_EQ(rows[0].replier, "李编辑");
  EXPECT_EQ(rows[0].method, "电子邮件");
  EXPECT_EQ(rows[0].mrq.size(), 19u);
  EXPECT_EQ(rows[1].recipient, "尊敬的王五");
  EXPECT_EQ(rows[1].kind, "请审通知");
}

TEST_F(Replies, NothingTickedOrTheServerRefusesTheLogin) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "other"; o.starttls = true; }));
  ASSERT_TRUE(server.started());
  use_server(server);
  put("sghz1.txt", "a@example.org\r\n张先生\r\n");
  open();
  {
    ScriptedMessages boxes;
    boxes.expect("没有选择需要回复的邮件！", info, tip);
    window->reply_button_->click();
  }
  tick({1});
  {
    ScriptedMessages boxes;
    boxes.expect("邮件服务器链接失败！", info, tip);
    window->reply_button_->click();
  }
  EXPECT_FALSE(window->busy_label_->isVisible());
  EXPECT_TRUE(exists("sghz1"));
  EXPECT_EQ(column(1), QStringList{"sghz1"});
  EXPECT_TRUE(sent_rows().empty());
  EXPECT_TRUE(server.received().empty());

  // A server without TLS would get the right password in clear: refused the same way.
  SmtpServer plain(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "pw"; }));
  ASSERT_TRUE(plain.started());
  use_server(plain);
  {
    ScriptedMessages boxes;
    boxes.expect("邮件服务器链接失败！", info, tip);
    window->reply_button_->click();
  }
  EXPECT_TRUE(exists("sghz1"));
  EXPECT_TRUE(plain.received().empty());

  // Settings that cannot be read are not a server that refuses.
  folder.break_table("t_regist");
  {
    ScriptedMessages boxes;
    boxes.expect("数据库没有连接！", platform::MB_ERROR, tip);
    window->reply_button_->click();
  }
  EXPECT_FALSE(window->busy_label_->isVisible());
  EXPECT_TRUE(exists("sghz1"));
  EXPECT_EQ(column(1), QStringList{"sghz1"});
  EXPECT_TRUE(sent_rows().empty());
}

TEST_F(Replies, AttachmentOnADriveIsFoundThroughTheDriveSetting) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.user = "office"; o.password = "pw"; o.starttls = true; }));
  ASSERT_TRUE(server.started());
  use_server(server);
  // The office's d: drive is a folder of this machine.
  const std::string drive = folder.file("drive-d");
  std::filesystem::create_directories(drive + "/稿件");
  std::ofstream(drive + "/稿件/意见.doc", std::ios::binary) << "opinion";
  put("xgtz_5.txt", "a@example.org\r\n王五先生：\r\n请按$d:\\稿件\\意见.doc$修改。\r\n");
  open();
  tick({1});
  {
    ScriptedMessages boxes;  // no setting for d: the attachment is not found and the letter stays
    boxes.expect("以下编号的信件无法发送，仍保留：\r\nxgtz_5（附件d:\\稿件\\意见.doc无法发送）", info, tip);
    window->reply_button_->click();
  }
  EXPECT_TRUE(server.received().empty());
  ::setenv("OFFICE_DRIVE_D", drive.c_str(), 1);
  {
    ScriptedMessages boxes;
    boxes.expect("邮件处理完毕！", info, tip);
    window->reply_button_->click();
  }
  ::unsetenv("OFFICE_DRIVE_D");
  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 1u);
  ASSERT_EQ(mails[0].attachments.size(), 1u);
  EXPECT_EQ(mails[0].attachments[0].filename, "意见.doc");
  EXPECT_EQ(mails[0].attachments[0].bytes, "opinion");
  EXPECT_FALSE(exists("xgtz_5"));
}

TEST_F(Replies, ServerGoesAwayMidBatch) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) {
    o.vanish_after = 1; }));
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  put("sghz1.txt", "a@example.org\r\n甲先生\r\n正文1");
  put("sghz2.txt", "b@example.org\r\n乙先生\r\n正文2");
  put("sghz3.txt", "c@example.org\r\n丙先生\r\n正文3");
  open();
  // Listing order within a kind is the search's: send in that order, whatever it is.
  const QStringList order = column(1);
  window->tick_all_box_->click();
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的邮件发送不成功：\r\n" + order[1] + "\r\n" + order[2], info, tip);
    window->reply_button_->click();
  }
  EXPECT_EQ(column(1), order.mid(1));
  EXPECT_EQ(server.received().size(), 1u);
  const auto rows = sent_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(exists(order[0].toStdString()));
  EXPECT_TRUE(exists(order[1].toStdString()) && exists(order[2].toStdString()));
}

TEST_F(Replies, AutoReplyTicksTheAddressedAndTriesTheTickedToo) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  put("sghz1.txt", "a@example.org\r\n甲先生\r\n");
  put("sghz2.txt", "邮寄\r\n乙先生\r\n");
  put("sghz3.txt", "\r\n丙先生\r\n");
  put("tgtz1.txt", "d@example.org\r\n丁先生\r\n");
  open();
  const int post_row = column(1).indexOf("sghz2") + 1;
  tick({post_row});
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的邮件发送不成功：\r\nsghz2", info, tip);
    window->auto_reply_button_->click();
  }
  QStringList left = column(1);
  left.sort();
  EXPECT_EQ(left, QStringList({"sghz2", "sghz3"}));
  EXPECT_EQ(server.received().size(), 2u);

  // Nothing left with an address.
  {
    ScriptedMessages boxes;
    boxes.expect("没有可以发出的邮件！", info, tip);
    window->auto_reply_button_->click();
  }
  EXPECT_FALSE(window->busy_label_->isVisible());
}

TEST_F(Replies, AllSentSaysDoneAndALetterGoneMeanwhileIsSkipped) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  put("sghz1.txt", "a@example.org\r\n甲先生\r\n");
  put("sghz2.txt", "b@example.org\r\n乙先生\r\n");
  open();
  window->tick_all_box_->click();
  ASSERT_TRUE(platform::delete_file(folder.file("tmp/sghz2.txt")));  // sent from another machine
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件已不存在，未作处理：\r\nsghz2", info, tip);
    window->reply_button_->click();
  }
  EXPECT_EQ(window->letters_grid_->grid_row_count(), 1);
  EXPECT_EQ(sent_rows().size(), 1u);

  put("sghz3.txt", "c@example.org\r\n丙先生\r\n");
  platform::destroy_window(window);
  open();
  tick({1});
  {
    ScriptedMessages boxes;
    boxes.expect("邮件处理完毕！", info, tip);
    window->reply_button_->click();
  }
  EXPECT_EQ(sent_rows().size(), 2u);
}

// A database that cannot take the log rows: nothing is mailed, the letters stay, and once it can,
// one run mails each once. A file that cannot be written is said at the start too.
TEST_F(Replies, AnUnwritableDatabaseMailsNothing) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  common::DatabasePair other(common::Program::hublo);
  struct Case {
    const char* fault;
    std::string path;  // made unwritable; empty: another machine holds the write lock
    bool said_at_start;
  };
  const Case cases[] = {{"a read-only database file", folder.database(), true},
                        {"a read-only data folder", folder.file("data"), false},
                        {"the write lock held past the time-out", "", false}};
  std::size_t mailed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // Other letters than the last case's (the same text, logged in the same second, is taken for
    // a letter already sent).
    put("sghz1.txt", "a@example.org\r\n甲先生\r\n" + std::string(c.fault));
    put("sghz2.txt", "b@example.org\r\n乙先生\r\n" + std::string(c.fault));
    std::optional<test_support::Unwritable> locked;
    if (!c.path.empty()) {
      locked.emplace(c.path);
      if (!locked->ok()) GTEST_SKIP() << "no way to make the database unwritable here";
    }
    {
      ScriptedMessages boxes;
      if (c.said_at_start) boxes.expect("数据库无法写入，信件不能发出或登记！", platform::MB_ERROR, tip);
      open();
    }
    ASSERT_TRUE(test_support::reconnect_with_timeout(window->database(), 200));
    if (c.path.empty()) {
      ASSERT_TRUE(common::open_database(other, common::mode_read_write));
      ASSERT_TRUE(other.connection.begin_write());
    }
    {
      ScriptedMessages boxes;
      boxes.expect("数据库无法写入，信件没有发出！", platform::MB_ERROR, tip);
      window->auto_reply_button_->click();
    }
    EXPECT_FALSE(window->busy_label_->isVisible());
    EXPECT_EQ(server.received().size(), mailed);
    EXPECT_TRUE(exists("sghz1") && exists("sghz2"));
    EXPECT_EQ(column(1).size(), 2);

    // The fault clears: one run mails each once.
    if (locked) locked->release();
    common::close_database(other);
    ASSERT_TRUE(test_support::reconnect_with_timeout(window->database(), 200));
    {
      ScriptedMessages boxes;
      boxes.expect("邮件处理完毕！", info, tip);
      window->auto_reply_button_->click();
    }
    mailed += 2;
    EXPECT_EQ(server.received().size(), mailed);
    EXPECT_EQ(sent_rows().size(), mailed);
    EXPECT_FALSE(exists("sghz1") || exists("sghz2"));
    platform::destroy_window(window);
    window = nullptr;
  }
}

// The server accepted a mail and the log cannot take its row (another machine took the lock in that
// instant): the letter is no longer pending anywhere, the letters after it wait, and the next run or
// the next start stores the row, once, without mailing it again.
// Another machine's claim whose files look old by this machine's clock may still be at work (that
// machine's clock is behind this one's): a run of 回复 passes its letter over as gone rather than
// giving it back and mailing it too. The next start gives back what has stayed so.
TEST_F(Replies, ARunLeavesAnotherMachinesClaimThatLooksOld) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  put("sghz1.txt", "a@example.org\r\n甲先生\r\n正文甲");
  put("sghz2.txt", "b@example.org\r\n乙先生\r\n正文乙");
  open();
  // Another machine claims sghz1 and is mailing it; its files carry its own clock's time.
  const std::string claimed = folder.file("tmp/.sghz1.txt~other-pc~17.claimed");
  const std::string sending = folder.file("tmp/.sghz1.txt~other-pc~17.sending");
  std::filesystem::rename(folder.file("tmp/sghz1.txt"), claimed);
  std::ofstream(sending) << "{}";
  for (const std::string& f : {claimed, sending})
    letters_test::set_written(f, platform::add_to_date(platform::current_time(), platform::DateUnit::Days, -1));
  window->tick_all_box_->click();
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件已不存在，未作处理：\r\nsghz1", info, tip);
    window->reply_button_->click();
  }
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].rcpt_tos, std::vector<std::string>{"b@example.org"});
  EXPECT_TRUE(platform::file_exists(claimed) && platform::file_exists(sending));
  EXPECT_FALSE(exists("sghz1"));

  platform::destroy_window(window);
  open();
  EXPECT_EQ(column(1), QStringList{"sghz1"});
}

TEST_F(Replies, AMailAcceptedButNotLoggedIsLoggedLaterAndNeverMailedAgain) {
  // The server stores each mail at once and says so a while later: the lock is taken in between.
  SmtpServer server(test_support::smtp_options([](SmtpOptions& o) { o.answer_delay_ms = 1500; }));
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  common::DatabasePair other(common::Program::hublo);
  ASSERT_TRUE(common::open_database(other, common::mode_read_write));
  for (const bool at_next_start : {false, true}) {
    SCOPED_TRACE(at_next_start ? "the next start" : "the next run");
    const std::size_t mails_before = server.received().size(), rows_before = sent_rows().size();
    // Other texts than the last case's (the same text, logged in the same second, is taken for a
    // letter already sent).
    const std::string text_a = "正文甲" + std::to_string(at_next_start), text_b = "正文乙" + std::to_string(at_next_start);
    put("sghz1.txt", "a@example.org\r\n甲先生\r\n" + text_a);
    put("sghz2.txt", "b@example.org\r\n乙先生\r\n" + text_b);
    open();
    ASSERT_TRUE(test_support::reconnect_with_timeout(window->database(), 200));
    std::thread lock([&] {
      for (int i = 0; i < 6000 && server.received().size() == mails_before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_TRUE(other.connection.begin_write());
    });
    window->tick_all_box_->click();
    {
      ScriptedMessages boxes;
      boxes.expect("以下编号的邮件发送不成功：\r\nsghz2", info, tip)
          .expect("以下编号的邮件已发出，但发信记录暂时无法保存，将在下次处理信件时补记：\r\nsghz1", info, tip);
      window->reply_button_->click();
    }
    lock.join();
    EXPECT_EQ(column(1), QStringList{"sghz2"});
    EXPECT_FALSE(exists("sghz1"));  // mailed: hidden from every listing
    EXPECT_EQ(sent_rows().size(), rows_before);
    other.connection.rollback();

    if (at_next_start) {
      platform::destroy_window(window);
      ScriptedMessages boxes;
      boxes.expect("以下编号的信件已发出并登记，现已移出待处理信件：\r\nsghz1", info, tip);
      open();
    }
    {
      ScriptedMessages boxes;
      boxes.expect("邮件处理完毕！", info, tip);
      window->auto_reply_button_->click();
    }
    std::vector<std::string> recipients;
    for (std::size_t i = mails_before; i < server.received().size(); ++i)
      recipients.push_back(server.received()[i].rcpt_tos.at(0));
    EXPECT_EQ(recipients, (std::vector<std::string>{"a@example.org", "b@example.org"}));
    const auto rows = sent_rows();
    ASSERT_EQ(rows.size(), rows_before + 2);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.recipient == "甲"; }),
              at_next_start ? 2 : 1);
    EXPECT_EQ(rows[rows_before].text + rows[rows_before + 1].text,
              "\r\n甲先生\r\n" + text_a + "\r\n乙先生\r\n" + text_b);
    EXPECT_TRUE(platform::find_files(folder.file("tmp/*")).empty());
    platform::destroy_window(window);
    window = nullptr;
  }
}

// The server accepted the mail, but its row file cannot be marked due (a folder stands where it
// goes, so neither the rename nor a fresh write can take its place). A log that takes the row
// completes the letter as usual; a log that is locked as well leaves nothing that says the letter
// went, and the operator is told that it will be listed again.
TEST_F(Replies, AMailThatCannotBeMarkedMailedIsLoggedOrSaidToBeUnrecorded) {
  SmtpServer server(test_support::smtp_options([](SmtpOptions& o) { o.answer_delay_ms = 1500; }));
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  const std::string due = folder.file("tmp/.sghz1.txt" + platform::owner_tag() + ".logdue");
  std::filesystem::create_directories(due + "/in-the-way");
  common::DatabasePair other(common::Program::hublo);
  ASSERT_TRUE(common::open_database(other, common::mode_read_write));
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "the log locked" : "the log open");
    const std::size_t mails_before = server.received().size(), rows_before = sent_rows().size();
    const std::string text = locked ? "正文乙" : "正文甲";
    put("sghz1.txt", "a@example.org\r\n甲先生\r\n" + text);
    open();
    ASSERT_TRUE(test_support::reconnect_with_timeout(window->database(), 200));
    std::thread lock([&] {
      for (int i = 0; locked && i < 6000 && server.received().size() == mails_before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (locked) {
        EXPECT_TRUE(other.connection.begin_write());
      }
    });
    window->tick_all_box_->click();
    {
      ScriptedMessages boxes;
      if (locked)
        boxes.expect("以下编号的邮件已发出，但发信记录无法保存，下次处理信件时仍会列出，请勿再次发送：\r\nsghz1",
                     platform::MB_WARNING, tip);
      else
        boxes.expect("邮件处理完毕！", info, tip);
      window->reply_button_->click();
    }
    lock.join();
    if (locked) other.connection.rollback();
    EXPECT_EQ(server.received().size(), mails_before + 1);
    EXPECT_EQ(window->letters_grid_->grid_row_count(), 1);  // mailed: not listed in this run
    EXPECT_FALSE(exists("sghz1"));
    const auto rows = sent_rows();
    ASSERT_EQ(rows.size(), rows_before + (locked ? 0 : 1));
    if (!locked) {
      EXPECT_EQ(rows.back().text, "\r\n甲先生\r\n正文甲");
    }
    platform::destroy_window(window);
    window = nullptr;
  }
}

// A letter that cannot go as it stands (not GBK, an attachment from outside the office's folders or
// of its own data, or one that is not there) is not mailed, is named with its reason, and stays
// pending and listed as it was.
TEST_F(Replies, LettersThatCannotGoAsTheyStandAreNamedAndStay) {
  SmtpServer server;
  ASSERT_TRUE(server.started());
  letters_test::put_mail_settings("127.0.0.1", std::to_string(server.port()), "", "", "o@example.org");
  std::ofstream(folder.file("tmp/意见.doc")) << "opinion";
  const std::string utf8 = "e@example.org\r\n张三先生/女士：\r\n  稿件已收到。\r\n";
  std::ofstream(folder.file("tmp/sghz1.txt"), std::ios::binary) << utf8;  // written by another tool
  put("sghz2.txt", "f@example.org\r\n李四先生\r\n附件$/etc/hostname$");
  put("sghz3.txt", "g@example.org\r\n王五先生\r\n附件$data\\qkssjk.mdb$");
  put("sghz4.txt", "h@example.org\r\n赵六先生\r\n附件$..\\secret\\x.txt$");
  put("sghz5.txt", "i@example.org\r\n钱七先生\r\n附件$tmp\\意见.doc$");
  open();
  EXPECT_EQ(column(1), QStringList({"sghz1", "sghz2", "sghz3", "sghz4", "sghz5"}));  // listed all the same
  std::map<std::string, std::string> before;
  for (int i = 1; i <= 4; ++i)
    before["sghz" + std::to_string(i)] = letters_test::file_bytes(folder.file("tmp/sghz" + std::to_string(i) + ".txt"));
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件无法发送，仍保留：\r\nsghz1（信件不是GBK编码）\r\n"
                 "sghz2（附件/etc/hostname无法发送）\r\nsghz3（附件data\\qkssjk.mdb无法发送）\r\n"
                 "sghz4（附件..\\secret\\x.txt无法发送）",
                 info, tip);
    window->auto_reply_button_->click();
  }
  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].rcpt_tos, std::vector<std::string>{"i@example.org"});
  ASSERT_EQ(mails[0].attachments.size(), 1u);
  EXPECT_EQ(mails[0].attachments[0].bytes, "opinion");
  EXPECT_EQ(column(1), QStringList({"sghz1", "sghz2", "sghz3", "sghz4"}));
  EXPECT_EQ(ticks(), (std::vector<bool>{true, true, true, true}));
  for (const auto& [number, bytes] : before) EXPECT_EQ(letters_test::file_bytes(folder.file("tmp/" + number + ".txt")), bytes) << number;
  EXPECT_EQ(sent_rows().size(), 1u);
}

// A letter whose file cannot be renamed or removed cannot be claimed: it is neither mailed nor
// confirmed, and that is said; a deletion that fails says so and keeps the row. One that a run which
// died had logged is named at the start and passed over by every handler; once its file can go, the
// next start completes it, and nothing is sent or logged twice.
TEST_F(Replies, LettersThatCannotBeRemovedAreNamedAndNeverSentTwice) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) { o.starttls = true; }));
  ASSERT_TRUE(server.started());
  put_three_letters(server);
  letters_test::set_written(folder.file("tmp/sghz2.txt"), {2024, 3, 7, 9, 0, 0});
  {
    common::DatabasePair pair(common::Program::lettrin);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    ASSERT_TRUE(correspondence::record_sent_letter(pair.recordset, correspondence::SentBy::post, "乙",
                                                   "收稿回执", "\r\n乙先生\r\n正文乙", "李编辑"));
  }
  letters_test::Undeletable stuck1(folder.file("tmp/sghz1.txt")), stuck2(folder.file("tmp/sghz2.txt")),
      stuck3(folder.file("tmp/sghz3.txt"));
  if (!stuck1.ok() || !stuck2.ok() || !stuck3.ok()) GTEST_SKIP() << "no way to make a file undeletable here";
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件已发出并登记，但信件文件无法删除，本次不再处理：\r\nsghz2", info, tip);
    open();
  }
  {
    ScriptedMessages boxes;
    tick({1});
    boxes.expect("以下编号的邮件发送不成功：\r\nsghz1", info, tip);
    window->reply_button_->click();
    boxes.expect("以下编号的信件登记失败，信件仍保留：\r\nsghz1", info, tip);
    window->confirm_button_->click();
    window->letters_grid_->set_check(1, 0, false);
    // 全选 and 自动打印 pass over the letter logged as posted: it is never printed for the post again.
    window->tick_all_box_->click();
    EXPECT_EQ(ticks(), (std::vector<bool>{true, false, true}));
    platform::PrintSink sink;
    platform::set_print_sink(&sink);
    boxes.expect("打印完成！", info, tip);
    window->print_button_->click();
    platform::set_print_sink(nullptr);
    ASSERT_EQ(sink.jobs.size(), 1u);
    const QString printed = sink.jobs[0].pages.at(0).lines().join("|");
    EXPECT_TRUE(printed.contains("甲先生") && printed.contains("丙先生"));
    EXPECT_FALSE(printed.contains("乙先生"));
    boxes.expect("真的要删除选中的信件？", platform::MB_QUESTION, "询问？", platform::ANSWER_YES)
        .expect("以下编号的信件无法删除，仍保留：\r\nsghz1\r\nsghz3", info, tip);
    window->delete_button_->click();
  }
  EXPECT_EQ(column(1), QStringList({"sghz1", "sghz2", "sghz3"}));
  EXPECT_TRUE(server.received().empty());
  EXPECT_EQ(sent_rows().size(), 1u);

  stuck1.release();
  stuck2.release();
  stuck3.release();
  platform::destroy_window(window);
  {
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件已发出并登记，现已移出待处理信件：\r\nsghz2", info, tip);
    open();
    boxes.expect("邮件处理完毕！", info, tip);
    window->auto_reply_button_->click();
  }
  EXPECT_EQ(column(1), QStringList{"sghz3"});
  EXPECT_FALSE(exists("sghz1") || exists("sghz2"));
  EXPECT_EQ(server.received().size(), 1u);
  EXPECT_EQ(sent_rows().size(), 2u);
}

// A letter that leaves the list takes its text out of the editor with it.
TEST_F(Replies, TheEditorLetsGoOfALetterThatIsGone) {
  SmtpServer server(test_support::smtp_options([&](SmtpOptions& o) { o.starttls = true; }));
  ASSERT_TRUE(server.started());
  put_three_letters(server);
  put("sghz4.txt", "\r\n丁先生\r\n正文丁");
  open();
  struct Case {
    const char* number;
    platform::Button* button;
    std::vector<QString> boxes;
  };
  const Case cases[] = {{"sghz1", window->reply_button_, {"邮件处理完毕！"}},
                        {"sghz2", window->delete_button_, {"真的要删除选中的信件？", "信件已删除！"}},
                        {"sghz3", window->confirm_button_, {"邮寄发出的信件已登记！"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const int row = int(column(1).indexOf(c.number)) + 1;
    window->letters_grid_->user_move(row, 1);
    ASSERT_TRUE(window->letter_text_->text().contains("正文"));
    tick({row});
    {
      ScriptedMessages boxes;
      for (std::size_t i = 0; i < c.boxes.size(); ++i) boxes.answer_next(platform::ANSWER_YES);
      c.button->click();
      ASSERT_EQ(boxes.shown().size(), c.boxes.size());
      for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(boxes.shown()[i].text, c.boxes[i]);
    }
    EXPECT_TRUE(window->letter_text_->text().isEmpty());
    ScriptedMessages boxes;
    boxes.expect("没有选择信件！", info, tip);
    window->save_button_->click();
  }
  EXPECT_EQ(column(1), QStringList{"sghz4"});
  EXPECT_FALSE(exists("sghz1") || exists("sghz2") || exists("sghz3"));
}

class PostedLetters : public PendingLetters {
 protected:
  PostedLetters() {
    ::unsetenv("OFFICE_PRINT_TO_PDF");
    platform::set_print_sink(&sink);
  }
  ~PostedLetters() override { platform::set_print_sink(nullptr); }
  platform::PrintSink sink;
};

TEST_F(PostedLetters, PrintTicksTheAddressLessThenConfirmLogsAndRemoves) {
  put("sghz1.txt", "\r\n甲先生/女士：\r\n正文甲");
  put("sghz2.txt", "b@example.org\r\n乙先生\r\n正文乙");
  put("qstz1.txt", "邮寄地址\r\n丙先生\r\n正文丙");
  put("tgtz1.txt", "d@example.org\r\n丁先生\r\n正文丁");
  open();
  tick({4});  // a ticked letter with an address is printed too
  {
    ScriptedMessages boxes;
    boxes.expect("打印完成！", info, tip);
    window->print_button_->click();
  }
  EXPECT_EQ(ticks(), (std::vector<bool>{true, false, true, true}));
  ASSERT_EQ(sink.jobs.size(), 1u);
  ASSERT_EQ(sink.jobs[0].pages.size(), 1u);
  QStringList printed;
  for (const auto& t : sink.jobs[0].pages[0].texts)
    if (t.text.startsWith("正文") || t.text == QString(60, '-')) printed << t.text;
  EXPECT_EQ(printed, QStringList({"正文甲", QString(60, '-'), "正文丙", QString(60, '-'), "正文丁"}));
  // Printing changes nothing else.
  EXPECT_EQ(column(1).size(), 4);
  EXPECT_TRUE(sent_rows().empty());

  const std::string whole_first = platform::from_gbk(letters_test::file_bytes(folder.file("tmp/sghz1.txt")));
  {
    ScriptedMessages boxes;
    boxes.expect("邮寄发出的信件已登记！", info, tip);
    window->confirm_button_->click();
  }
  EXPECT_EQ(column(1), QStringList{"sghz2"});
  const auto rows = sent_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, whole_first);  // the whole file, line 1 included
  EXPECT_EQ(rows[0].recipient, "甲");
  EXPECT_EQ(rows[0].method, "邮递信件");
  EXPECT_EQ(rows[2].kind, "退稿通知");
  EXPECT_FALSE(exists("sghz1") || exists("qstz1") || exists("tgtz1"));
}

// A posted receipt is printed whole: its main paragraph, one line in the template, goes on over
// the next lines instead of being cut at the margin.
TEST_F(PostedLetters, AReceiptPrintsWholeOnPaper) {
  const std::string paragraph =
      "    您的来稿“基于GBK的稿件管理”已收到，编号为“20260012”,今后来函查询时请注明此编号。稿件将按本刊"
      "审稿程序送请专家审理，审理期间请勿一稿多投。我刊将在三个月内将审理结果告知您，逾期未接到通知者，"
      "可自行处理。Thank you for choosing our journal for your work. 感谢您对本刊的支持与厚爱！";
  put("sghz20260012.txt", "\r\n张三先生/女士：\r\n  \r\n" + paragraph + "\r\n  \r\n    礼！\r\n");
  open();
  platform::set_print_sink(nullptr);
  const std::string pdf = folder.file("tmp/letters.pdf");
  ::setenv("OFFICE_PRINT_TO_PDF", pdf.c_str(), 1);
  {
    ScriptedMessages boxes;
    boxes.expect("打印完成！", info, tip);
    window->print_button_->click();
  }
  ::unsetenv("OFFICE_PRINT_TO_PDF");
  // OFFICE_RENDER_DIR keeps the printed pages for a look.
  if (const char* dir = std::getenv("OFFICE_RENDER_DIR"))
    QFile::copy(QString::fromStdString(pdf), QString(dir) + "/posted_letters.pdf");
  const std::string txt = folder.file("tmp/letters.txt");
  ASSERT_EQ(std::system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'").c_str()), 0);
  QString printed = QString::fromStdString(letters_test::file_bytes(txt));
  printed.remove(QRegularExpression("\\s"));
  QString expected = QString::fromStdString(paragraph);
  expected.remove(QRegularExpression("\\s"));
  EXPECT_TRUE(printed.contains(expected)) << printed.toStdString();
  EXPECT_TRUE(printed.contains("礼！"));
}

TEST_F(PostedLetters, RefusalsCancelAndGoneLetters) {
  put("sghz1.txt", "a@example.org\r\n甲先生\r\n");
  put("sghz2.txt", "\r\n乙先生\r\n");
  open();
  {
    ScriptedMessages boxes;
    boxes.expect("没有选择信件！", info, tip);
    window->confirm_button_->click();
  }
  sink.refuse_start = true;
  {
    ScriptedMessages boxes;
    boxes.expect("打印任务被取消！", info, tip);
    window->print_button_->click();
  }
  EXPECT_EQ(ticks(), (std::vector<bool>{false, true}));  // the tick set before the start stays
  EXPECT_TRUE(sink.jobs.empty());
  // Output that could not be completed is no finished print.
  sink.refuse_start = false;
  sink.fail_end = true;
  {
    ScriptedMessages boxes;
    boxes.expect("打印没有完成！", platform::MB_ERROR, tip);
    window->print_button_->click();
  }
  sink.fail_end = false;
  sink.jobs.clear();

  // A ticked letter gone before printing: the others are printed, the gone one named.
  sink.refuse_start = false;
  put("sghz3.txt", "\r\n丙先生\r\n正文丙");
  platform::destroy_window(window);
  open();
  tick({3});
  ASSERT_TRUE(platform::delete_file(folder.file("tmp/sghz3.txt")));
  {
    ScriptedMessages boxes;
    boxes.expect("打印完成！", info, tip).expect("以下编号的信件已不存在，未作处理：\r\nsghz3", info, tip);
    window->print_button_->click();
  }
  ASSERT_EQ(sink.jobs.size(), 1u);
  EXPECT_TRUE(sink.jobs[0].pages.at(0).lines().join("|").contains("乙先生"));
  EXPECT_FALSE(sink.jobs[0].pages.at(0).lines().join("|").contains("丙先生"));
  EXPECT_EQ(ticks(), (std::vector<bool>{false, true, true}));

  // Confirmed from another machine meanwhile: skipped with a word, never logged empty.
  tick({1});
  ASSERT_TRUE(platform::delete_file(folder.file("tmp/sghz2.txt")));
  {
    ScriptedMessages boxes;
    boxes.expect("邮寄发出的信件已登记！", info, tip)
        .expect("以下编号的信件已不存在，未作处理：\r\nsghz2\r\nsghz3", info, tip);
    window->confirm_button_->click();
  }
  EXPECT_EQ(window->letters_grid_->grid_row_count(), 1);
  const auto rows = sent_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].recipient, "甲");
}

TEST_F(PostedLetters, ALetterThatCannotBeLoggedStaysPending) {
  test_support::ShortLockWaits short_waits;
  put("sghz1.txt", "\r\n甲先生\r\n");
  open();
  tick({1});
  {
    // Another machine holds the write lock for longer than lettrin waits.
    test_support::OtherMachineWriting other;
    ScriptedMessages boxes;
    boxes.expect("以下编号的信件登记失败，信件仍保留：\r\nsghz1", info, tip);
    window->confirm_button_->click();
  }
  EXPECT_TRUE(exists("sghz1"));
  EXPECT_EQ(column(1), QStringList{"sghz1"});
  EXPECT_EQ(ticks(), std::vector<bool>{true});
  EXPECT_TRUE(sent_rows().empty());
}

}  // namespace
