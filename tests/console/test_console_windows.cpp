// hublo's windows driven through their controls: the first-run set-up from an empty database to the
// console, the login, the console's entries and launches (recorded by stub programs in the test's
// program folder), closing the system, the settings window's 初始化 and 期刊参数 tabs, the share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/database.h"
#include "common/launch.h"
#include "console/console_window.h"
#include "console/hublo.h"
#include "console/login_window.h"
#include "console/office_data.h"
#include "console/personnel_window.h"
#include "console/settings_window.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "platform/core/processes.h"
#include "platform/core/share.h"
#include "tests/console/console_fixture.h"
#include "tests/console/console_window_fixture.h"
#include "tests/support/failing_table.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/stub_programs.h"
#include "tests/support/window_test_main.h"

namespace {

using platform::ANSWER_NO;
using platform::ANSWER_YES;
using platform::MB_ERROR;
using platform::MB_INFORMATION;
using platform::MB_QUESTION;
using console_test::add_operator;
using console_test::rows;
using test_support::ScriptedMessages;

class Console : public console_test::ConsoleTest {
 protected:
  void SetUp() override {
    write_stub("sharecheck", "#!/bin/sh\nexit 1\n");  // the share is missing
    write_recorder("shareadd");
    write_recorder("sharedel");
    ::setenv("OFFICE_SHARE_CHECK_COMMAND", (folder.path() + "/sharecheck %1").c_str(), 1);
    ::setenv("OFFICE_SHARE_COMMAND", (folder.path() + "/shareadd %1 %2").c_str(), 1);
    ::setenv("OFFICE_UNSHARE_COMMAND", (folder.path() + "/sharedel %1").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("OFFICE_SHARE_CHECK_COMMAND");
    ::unsetenv("OFFICE_SHARE_COMMAND");
    ::unsetenv("OFFICE_UNSHARE_COMMAND");
  }

  void write_stub(const std::string& name, const std::string& body) {
    const std::string path = folder.file(name);
    std::ofstream(path) << body;
    QFile::setPermissions(QString::fromStdString(path),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A stub that records its arguments (tests/support), and what it recorded.
  void write_recorder(const std::string& name) { test_support::write_recording_stub(folder.path(), name); }
  std::optional<std::vector<std::string>> recorded(const std::string& name, int wait_ms = 5000) {
    return test_support::recorded_arguments(folder.path(), name, wait_ms);
  }

  // (operator, rights, action) of every usage row.
  std::vector<std::vector<std::string>> usage() {
    std::vector<std::vector<std::string>> out;
    for (auto& r : rows("t_syjl", "r_id")) out.push_back({r[2], r[3], r[4]});
    return out;
  }

  // A logged-in console, as log_in leaves it.
  console::console_window* open_console(const std::string& name, const std::string& rights) {
    log_in_as(name, rights);
    auto* w = new console::console_window(program);
    platform::show_window(w, false);
    return w;
  }
};

using console_test::q;

// ---- first run -----------------------------------------------------------------------------------

TEST_F(Console, FirstRunLeadsFromTheEmptyDatabaseToTheConsole) {
  ScriptedMessages messages;
  messages.expect("数据已保存！", MB_INFORMATION, "提示：").expect("已保存！", MB_INFORMATION, "提示：");
  auto* login = new console::login_window(program);
  platform::show_window(login, false);

  bool console_shown = false;
  std::string operator_in_console, rights_in_console;
  QTimer::singleShot(0, [&] {
    console::settings_window* s = program.settings;
    if (!s || !s->isVisible()) {
      ADD_FAILURE() << "no set-up window";
      return;
    }
    EXPECT_EQ(s->windowTitle(), "设置");
    EXPECT_EQ(s->tabs_->current_page(), 0);
    EXPECT_EQ(program.open_child, 1);
    platform::Grid* g = s->identity_grid_;
    EXPECT_EQ(g->get_cell(6, 0), "管理员");
    EXPECT_EQ(g->cell_text_colour(0, 0), 0xFF0000);
    EXPECT_TRUE(g->is_masked(7, 1));
    EXPECT_EQ(g->column_width_of(0), 80);
    EXPECT_EQ(g->column_width_of(1), 188);
    g->user_edit(0, 1, q("编辑部"));
    g->user_edit(6, 1, "admin");
    g->user_edit(7, 1, "secret");
    s->identity_save_button_->click();

    s->tabs_->user_pick(4);
    platform::Grid* p = s->parameter_grid_;
    EXPECT_EQ(p->get_cell(9, 0), "稿件编号累加值");
    p->user_edit(3, 1, " 100 ");
    EXPECT_EQ(p->get_cell(3, 1), "100");  // trimmed when the edit ends
    p->user_edit(8, 1, "0001");
    QTimer::singleShot(0, [&] {
      console_shown = program.console && program.console->isVisible();
      operator_in_console = program.current_operator;
      rights_in_console = program.current_rights;
      EXPECT_FALSE(program.login->isVisible());
      EXPECT_FALSE(platform::window_exists(program.settings));
      if (program.console) platform::destroy_window(program.console);
    });
    s->parameters_save_button_->click();
  });
  ASSERT_TRUE(login->load_operators());

  EXPECT_TRUE(console_shown);
  EXPECT_EQ(operator_in_console, "admin");
  EXPECT_EQ(rights_in_console, "管理员");
  EXPECT_EQ(program.open_child, 0);
  // That log-in wrote no userid.rec, no usage row and made no share.
  EXPECT_FALSE(platform::file_exists(console::last_operator_file));
  EXPECT_TRUE(usage().empty());
  EXPECT_FALSE(recorded("shareadd", 0));
  // The stored set-up: the administrator can log in with the typed password.
  const auto admins = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(admins.size(), 1u);
  EXPECT_EQ(admins[0][1], "admin");
  EXPECT_TRUE(platform::verify_password(admins[0][4], "secret"));
  const auto regist = rows("t_regist", "t_id");
  ASSERT_EQ(regist.size(), 2u);
  EXPECT_EQ(regist[0][0], "qkcs");
  EXPECT_EQ(regist[0][4], "100;;;;;0001;");
  EXPECT_EQ(regist[1][1], "编辑部");
  // Back at the login, the operators are loaded again.
  EXPECT_EQ(login->operator_box_->items(), QStringList{"admin"});
  EXPECT_TRUE(end_codes.empty());
}

TEST_F(Console, ClosingTheSetUpBeforeSavingEndsTheProgram) {
  auto* login = new console::login_window(program);
  platform::show_window(login, false);
  QTimer::singleShot(0, [&] {
    if (program.settings) program.settings->close_button_->click();
  });
  EXPECT_FALSE(login->load_operators());
  EXPECT_EQ(end_codes, std::vector<int>{0});
  EXPECT_TRUE(rows("t_regist", "t_id").empty());
  EXPECT_TRUE(rows("t_caozuozhe", "t_bianhao").empty());
}

// Operators stored before the administrator (授权 saved first, or a set-up left half done) never
// lock the office out of its administration: 授权 stores nothing until 初始化 has been saved, and
// every start runs the set-up until the administrator exists.
TEST_F(Console, NoOfficeIsLeftWithoutItsAdministrator) {
  // One start of hublo: `in_setup` runs on the set-up window; false when no set-up window came.
  auto start = [&](console::Hublo& run, const std::function<void(console::settings_window&)>& in_setup) {
    run.end_handler = [this](int code) { end_codes.push_back(code); };
    auto* login = new console::login_window(run);
    platform::show_window(login, false);
    bool set_up = false;
    QTimer when_shown;  // goes with this start when no set-up window came
    when_shown.setSingleShot(true);
    QObject::connect(&when_shown, &QTimer::timeout, [&] {
      if (!run.settings || !run.settings->isVisible()) return;
      set_up = true;
      in_setup(*run.settings);
    });
    when_shown.start(0);
    const bool loaded = login->load_operators();
    EXPECT_EQ(loaded, !run.ended);  // false only when the set-up ended the program
    return set_up;
  };
  auto type_operator = [](console::settings_window& s) {
    s.tabs_->user_pick(1);
    s.operator_grid_->user_edit(1, 0, "wang");
    s.operator_grid_->user_edit(1, 1, q("编辑"));
    s.operator_grid_->user_edit(1, 2, q("查阅员"));
    s.operator_grid_->user_edit(1, 3, "w1");
    s.operators_save_button_->click();
  };
  {
    // A new office: 授权 first stores nothing and says so; closed so, the program ends.
    ScriptedMessages messages;
    messages.expect("请先完成初始化！", MB_ERROR, "提示：");
    console::Hublo run;
    EXPECT_TRUE(start(run, [&](console::settings_window& s) {
      type_operator(s);
      s.close_button_->click();
    }));
  }
  EXPECT_EQ(end_codes, std::vector<int>{0});
  EXPECT_TRUE(rows("t_caozuozhe", "t_bianhao").empty());

  // An office left half set up: its identity and an operator, no administrator.
  console_test::add_row("t_regist", {{"t_id", "zcdw"}, {"t_dw", "编辑部"}});
  add_operator("wang", "查阅员", "w1");
  {
    // Every start runs the set-up; closing it unfinished ends the program (not the set-up again).
    console::Hublo run;
    EXPECT_TRUE(start(run, [](console::settings_window& s) { s.close_button_->click(); }));
  }
  EXPECT_EQ(end_codes, (std::vector<int>{0, 0}));
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, "提示：").expect("已保存！", MB_INFORMATION, "提示：");
    console::Hublo run;
    EXPECT_TRUE(start(run, [&](console::settings_window& s) {
      EXPECT_EQ(s.identity_grid_->get_cell(0, 1), q("编辑部"));
      s.identity_grid_->user_edit(6, 1, "admin");
      s.identity_grid_->user_edit(7, 1, "secret");
      s.identity_save_button_->click();
      s.tabs_->user_pick(4);
      QTimer::singleShot(0, [&] {
        EXPECT_TRUE(run.console && run.console->isVisible());
        if (run.console) platform::destroy_window(run.console);
      });
      s.parameters_save_button_->click();
    }));
    EXPECT_EQ(run.login->operator_box_->items(), (QStringList{"wang", "admin"}));
  }
  // The office is set up: the next start goes straight to the login, and the administrator's
  // 授权 stores operators.
  console::Hublo run;
  EXPECT_FALSE(start(run, [](console::settings_window&) {}));
  EXPECT_EQ(run.login->operator_box_->items(), (QStringList{"wang", "admin"}));
  EXPECT_EQ(end_codes, (std::vector<int>{0, 0}));
  ScriptedMessages messages;
  messages.expect("数据已保存！", MB_INFORMATION, "提示：");
  run.current_operator = "admin";
  run.current_rights = "管理员";
  auto* s = new console::settings_window(run);
  platform::show_window(s, false);
  s->tabs_->user_pick(1);
  s->operator_grid_->user_edit(2, 0, "li");
  s->operator_grid_->user_edit(2, 2, q("建档员"));
  s->operator_grid_->user_edit(2, 3, "l2");
  s->operators_save_button_->click();
  const auto stored = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2][1], "li");
}

TEST_F(Console, UnreadableDatabaseIsReportedNotSetUp) {
  std::ofstream(folder.database(), std::ios::trunc) << "not a database at all, just text";
  ScriptedMessages messages;
  messages.expect("数据库没有连接！无法登陆！！", MB_ERROR, "提示：");
  auto* login = new console::login_window(program);
  platform::show_window(login, false);
  EXPECT_FALSE(login->load_operators());
  EXPECT_EQ(end_codes, std::vector<int>{1});
  EXPECT_FALSE(program.settings);
}

TEST_F(Console, SetUpRefusesAnAdministratorWithoutNameOrPassword) {
  ScriptedMessages messages;
  messages.expect("管理员姓名不能为空，也不能含有空格！", MB_ERROR, "提示：")
      .expect("请输入管理员的登陆口令！", MB_ERROR, "提示：")
      .expect("参数中不能含有分号“;”！", MB_ERROR, "提示：")
      .expect("数据保存失败！", MB_ERROR, "提示：");
  ASSERT_TRUE(common::open_database(program.database, common::mode_read_write));
  auto* s = new console::settings_window(program);
  platform::show_window(s, false);
  s->identity_grid_->user_edit(0, 1, q("编辑部"));
  s->identity_grid_->user_edit(6, 1, "zhang san");
  s->identity_grid_->user_edit(7, 1, "pw");
  s->identity_save_button_->click();
  s->identity_grid_->user_edit(6, 1, "zhang");
  s->identity_grid_->user_edit(7, 1, "   ");  // the login would refuse it as empty
  s->identity_save_button_->click();
  EXPECT_TRUE(s->identity_busy_label_->isHidden());
  s->tabs_->user_pick(4);
  s->parameter_grid_->user_edit(5, 1, "1;2");
  s->parameters_save_button_->click();
  EXPECT_TRUE(s->parameters_busy_label_->isHidden());
  // The operator row cannot be stored: the office identity is not stored either.
  s->tabs_->user_pick(0);
  s->identity_grid_->user_edit(7, 1, "pw");
  {
    test_support::FailingTable refused(program.database.connection, "t_caozuozhe",
                                       test_support::FailingTable::writes);
    s->identity_save_button_->click();
  }
  EXPECT_TRUE(rows("t_regist", "t_id").empty());
  EXPECT_TRUE(rows("t_caozuozhe", "t_bianhao").empty());
}

TEST_F(Console, ClosingAfterAFailedReadKeepsTheProgram) {
  add_operator("admin", "管理员", "pw");
  ASSERT_TRUE(common::open_database(program.database, common::mode_read_write));
  ASSERT_TRUE(console::store_office_identity(
      program.database, {"编辑部", "", "", "", "", "", "admin", "pw", ""}));
  auto* s = new console::settings_window(program);
  platform::show_window(s, false);
  {
    // Another machine holds the file: the count of "zcdw" rows cannot be read.
    test_support::FailingTable locked(program.database.connection, "t_regist",
                                      test_support::FailingTable::reads);
    ScriptedMessages messages;
    messages.expect("数据库没有连接！", MB_ERROR, "提示：");
    s->close_button_->click();
  }
  EXPECT_TRUE(platform::window_exists(s));
  EXPECT_TRUE(end_codes.empty());
  s->close_button_->click();  // read again, successfully: the window closes
  EXPECT_FALSE(platform::window_exists(s));
  EXPECT_TRUE(end_codes.empty());
}

// ---- login ---------------------------------------------------------------------------------------

TEST_F(Console, LoginChecksThePasswordOfEachRowOfTheName) {
  add_operator("张三", "查阅员", "one");
  add_operator("张三", "管理员", "two");
  add_operator("李四", "建档员", "x");
  {
    platform::TextFileWriter f(console::last_operator_file);
    f.write_line("张三");
    ASSERT_TRUE(f.close());
  }
  // An old usage row goes with the pruning (no retention: only today's rows stay).
  {
    common::DatabasePair pair(common::Program::hublo);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    ASSERT_TRUE(pair.recordset.open_recordset("t_syjl", "r_id=0"));
    ASSERT_TRUE(pair.recordset.add_record());
    ASSERT_TRUE(pair.recordset.write_field("r_sj", "2020-01-01 10:00:00"));
    ASSERT_TRUE(pair.recordset.update_record());
    common::close_database(pair);
  }

  ScriptedMessages messages;
  messages.expect("请输入口令！", MB_INFORMATION, "提示：")
      .expect("请输入登陆口令！", MB_INFORMATION, "提示：")
      .expect("用户名或口令错误！", MB_ERROR, "警告：")
      .expect("用户名或口令错误！", MB_ERROR, "警告：");
  auto* login = new console::login_window(program);
  platform::show_window(login, false);
  ASSERT_TRUE(login->load_operators());
  EXPECT_EQ(login->operator_box_->items(), (QStringList{q("张三"), q("张三"), q("李四")}));
  EXPECT_EQ(login->operator_box_->selected_index(), 0);
  EXPECT_EQ(program.current_operator, "张三");
  EXPECT_EQ(program.current_rights, "查阅员");  // the first row of the name

  login->password_edit_->setText("  ");
  login->on_password_key(13);
  login->log_in();
  login->password_edit_->setText("two ");  // a trailing blank is part of the password
  login->log_in();
  login->password_edit_->setText("x");    // 李四's password does not open 张三
  login->log_in();
  EXPECT_TRUE(login->isVisible());
  EXPECT_EQ(login->password_edit_->text(), "x");  // not cleared

  login->password_edit_->setText("two");
  login->on_password_key(13);
  EXPECT_TRUE(login->logged_in());
  EXPECT_FALSE(login->isVisible());
  ASSERT_TRUE(program.console);
  EXPECT_TRUE(program.console->isVisible());
  EXPECT_EQ(program.current_rights, "管理员");  // of the row whose password matched
  EXPECT_EQ(platform::read_whole_file(console::last_operator_file), std::string("\xD5\xC5\xC8\xFD\r\n"));
  EXPECT_EQ(usage(), (std::vector<std::vector<std::string>>{{"张三", "", "登陆系统"}}));
  // The share was missing: the registry value, then the share command with name and folder.
  EXPECT_EQ(platform::read_registry_value("LanmanServer/Parameters/SizReqbuf"), "FFFF");
  EXPECT_EQ(recorded("shareadd"), (std::vector<std::string>{"sharvo$", platform::program_folder()}));
}

TEST_F(Console, AClerkChangesHisPasswordAndLogsInWithIt) {
  add_operator("admin", "管理员", "boss");
  add_operator("zhao", "建档员", "old");
  auto* w = open_console("zhao", "建档员");
  w->entry_list_->user_activate(2);  // 用户口令
  console::settings_window* s = program.settings;
  ASSERT_TRUE(s && s->isVisible());
  EXPECT_EQ(s->tabs_->current_page(), 5);
  s->old_password_edit_->setText("old");
  s->new_password_edit_->setText("new one");
  s->new_password_again_edit_->setText("new one");
  {
    ScriptedMessages messages;
    messages.expect("口令已更新", MB_INFORMATION, "提示：");
    s->password_save_button_->click();
  }
  // The next start of hublo: the new password opens, the old one no longer.
  console::Hublo next;
  auto* login = new console::login_window(next);
  platform::show_window(login, false);
  ASSERT_TRUE(login->load_operators());
  login->operator_box_->select_text("zhao");
  login->on_operator_selected();
  login->password_edit_->setText("old");
  {
    ScriptedMessages messages;
    messages.expect("用户名或口令错误！", MB_ERROR, "警告：");
    login->log_in();
  }
  login->password_edit_->setText("new one");
  login->log_in();
  EXPECT_TRUE(login->logged_in());
  EXPECT_EQ(next.current_rights, "建档员");
}

TEST_F(Console, LastOperatorIsPreselectedOnlyByItsWholeName) {
  add_operator("张三三", "建档员", "a");
  add_operator("张三", "查阅员", "b");
  add_operator("admin", "管理员", "c");
  struct {
    const char* file_line;
    int selected;
    const char* rights;
  } cases[] = {{"张三", 1, "查阅员"}, {"张", -1, ""}, {"张三三 ", -1, ""}, {"张三三", 0, "建档员"}};
  for (const auto& c : cases) {
    platform::TextFileWriter f(console::last_operator_file);
    f.write_line(c.file_line);
    ASSERT_TRUE(f.close());
    console::Hublo run;
    auto* login = new console::login_window(run);
    platform::show_window(login, false);
    ASSERT_TRUE(login->load_operators());
    EXPECT_EQ(login->operator_box_->selected_index(), c.selected) << c.file_line;
    EXPECT_EQ(run.current_rights, c.rights) << c.file_line;
  }
}

TEST_F(Console, ExistingShareIsLeftAlone) {
  write_stub("sharecheck", "#!/bin/sh\nexit 0\n");
  console::ensure_share();
  EXPECT_EQ(platform::read_registry_value("LanmanServer/Parameters/SizReqbuf"), "");
  EXPECT_FALSE(recorded("shareadd", 300));
  // A folder with a blank stays one word of the command.
  EXPECT_EQ(platform::share_command_words("net usershare add %1 %2", "sharvo$", "/a b/c%1"),
            (std::vector<std::string>{"net", "usershare", "add", "sharvo$", "/a b/c%1"}));
}

// A settings.ini that others can change runs none of its commands: its share check (a marker here)
// does not run, the defaults do, and the console says why once after the login. A private one's
// commands run and nothing is said.
TEST_F(Console, SettingsThatOthersCanChangeRunNoneOfTheirCommands) {
  namespace fs = std::filesystem;
  add_operator("张三", "管理员", "pw");
  ::unsetenv("OFFICE_SHARE_CHECK_COMMAND");  // from settings.ini, or the default
  write_recorder("planted");
  const std::string settings = folder.file("settings.ini");
  std::ofstream(settings) << "[office]\nshare_check_command=" << folder.file("planted") << " %1\n";
  struct {
    const char* what;
    fs::perms file, folder;
    bool used;
  } cases[] = {
      {"private", fs::perms(0644), fs::perms(0700), true},
      {"group-writable", fs::perms(0664), fs::perms(0700), false},
      {"writable by others", fs::perms(0606), fs::perms(0700), false},
      {"in a group-writable folder", fs::perms(0600), fs::perms(0770), false},
  };
  for (const auto& c : cases) {
    fs::permissions(settings, c.file);
    fs::permissions(folder.path(), c.folder);
    console::Hublo run;
    run.end_handler = [](int) {};
    auto* login = new console::login_window(run);
    platform::show_window(login, false);
    ASSERT_TRUE(login->load_operators());
    login->operator_box_->select_text(q("张三"));
    login->on_operator_selected();
    login->password_edit_->setText("pw");
    {
      ScriptedMessages messages;
      if (!c.used) messages.expect(q("设置文件可被他人修改，未采用其中的命令！"), platform::MB_WARNING, "提示：");
      login->log_in();
    }
    ASSERT_TRUE(login->logged_in()) << c.what;
    if (c.used) {
      EXPECT_EQ(recorded("planted"), (std::vector<std::string>{"sharvo$"})) << c.what;
      EXPECT_FALSE(recorded("shareadd", 300)) << c.what;  // the marker said the share is there
    } else {
      EXPECT_FALSE(recorded("planted", 300)) << c.what;
      // The default check finds no share here: the share command of the environment runs.
      EXPECT_EQ(recorded("shareadd"), (std::vector<std::string>{"sharvo$", folder.path()})) << c.what;
    }
  }
  fs::permissions(folder.path(), fs::perms(0700));
}

// ---- console -------------------------------------------------------------------------------------

TEST_F(Console, EntriesStartTheProgramsWithTheOperatorsWords) {
  for (const char* name : {"mavrel", "tollux", "almanor", "guidel"}) write_recorder(name);
  auto* w = open_console("张三", "建档员");
  EXPECT_EQ(w->windowTitle(), "Vorlen期刊社办公系统");
  EXPECT_EQ(w->size(), QSize(169, 358));
  ASSERT_EQ(w->entry_list_->row_count(), 7);
  // Every entry's icon fills the list's icon size, so that the captions line up behind them; the
  // picture buttons tell what they do.
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(w->entry_list_->topLevelItem(r)->icon(0).actualSize(w->entry_list_->iconSize()),
              w->entry_list_->iconSize())
        << r;
  EXPECT_EQ(w->help_button_->toolTip(), "帮助");
  EXPECT_EQ(w->close_system_button_->toolTip(), "关闭系统");

  w->entry_list_->user_activate(0);
  EXPECT_EQ(recorded("mavrel"), (std::vector<std::string>{"张三", "建档员", common::manuscript_launch_token}));
  w->entry_list_->user_activate(5);
  EXPECT_EQ(recorded("tollux"), (std::vector<std::string>{"张三", common::fee_launch_token}));
  w->entry_list_->user_activate(6);
  EXPECT_EQ(recorded("almanor"), (std::vector<std::string>{"张三", common::contact_launch_token}));
  w->help_button_->click();
  EXPECT_EQ(recorded("guidel"), std::vector<std::string>{});
  // A missing program does nothing.
  ASSERT_TRUE(platform::delete_file("tollux"));
  w->entry_list_->user_activate(5);
  EXPECT_FALSE(recorded("tollux", 300));
  EXPECT_TRUE(usage().empty());  // entries 0, 5 and 6 write no usage row
}

TEST_F(Console, SettingsEntriesCheckRightsAndLogTheirUse) {
  ScriptedMessages messages;
  messages.expect("您没有该项授权！", MB_INFORMATION, "提示：");
  write_recorder("mavrel");
  auto* w = open_console("李四", "查阅员");
  w->entry_list_->user_activate(1);
  EXPECT_FALSE(program.settings);

  w->entry_list_->user_activate(2);
  console::settings_window* s = program.settings;
  ASSERT_TRUE(s && s->isVisible());
  EXPECT_EQ(program.person_mode, console::PersonMode::password_only);
  EXPECT_EQ(s->tabs_->current_page(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(s->tabs_->is_tab_enabled(i)) << i;
  EXPECT_TRUE(s->identity_grid_->get_cell(0, 0).isEmpty());  // never loaded

  // Entries 3 and 4 show the personnel window modally, in the mode they set.
  std::vector<std::string> shown;
  auto close_personnel_window = [&] {
    QTimer::singleShot(0, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<console::personnel_window*>(top); p && p->isVisible()) {
          shown.push_back(p->add_button_->isEnabled() ? "experts" : "authors");
          EXPECT_EQ(program.open_child, 2);
          p->close_button_->click();
        }
    });
  };
  close_personnel_window();
  w->entry_list_->user_activate(3);
  EXPECT_FALSE(platform::window_exists(s));  // any entry closes an open settings window first
  EXPECT_EQ(program.person_mode, console::PersonMode::experts);
  close_personnel_window();
  w->entry_list_->user_activate(4);
  EXPECT_EQ(program.person_mode, console::PersonMode::authors);
  EXPECT_EQ(shown, (std::vector<std::string>{"experts", "authors"}));
  EXPECT_EQ(program.open_child, 0);

  program.current_rights = "管理员";
  w->entry_list_->user_activate(1);
  s = program.settings;
  ASSERT_TRUE(s && platform::window_exists(s));
  EXPECT_EQ(s->tabs_->current_page(), 0);
  EXPECT_TRUE(s->tabs_->is_tab_enabled(0));
  EXPECT_EQ(program.open_child, 1);
  w->entry_list_->user_activate(0);
  EXPECT_FALSE(platform::window_exists(s));
  EXPECT_EQ(program.open_child, 0);
  EXPECT_TRUE(recorded("mavrel"));

  EXPECT_EQ(usage(), (std::vector<std::vector<std::string>>{{"李四", "查阅员", "更改登陆口令"},
                                                             {"李四", "查阅员", "管理专家档案"},
                                                             {"李四", "查阅员", "查询作者信息"},
                                                             {"李四", "管理员", "进行系统设置"}}));
}

TEST_F(Console, CloseSystemAsksBeforeItEndsAnything) {
  write_stub("mavrel", "#!/bin/sh\ntrap 'exit 0' TERM\nwhile :; do sleep 0.1; done\n");
  auto* w = open_console("张三", "管理员");
  ASSERT_TRUE(platform::run_command_line("mavrel", {}));
  // Only this folder's stub counts: other tests and programs may run a mavrel of their own.
  const std::string stub = folder.file("mavrel");
  auto mavrel_running = [&stub] {
    for (const auto& p : platform::list_processes())
      if (p.executable == "mavrel" && p.path == stub) return true;
    return false;
  };
  for (int i = 0; i < 100 && !mavrel_running(); ++i) platform::delay(20);
  ASSERT_TRUE(mavrel_running());
  program.usage_action = "进行系统设置";

  {
    ScriptedMessages messages;
    messages.expect("关闭系统将中断所有用户连接，请确保无客户端在使用！", MB_QUESTION, "提示：", ANSWER_NO);
    w->close_system_button_->click();
  }
  EXPECT_TRUE(mavrel_running());
  EXPECT_TRUE(program.database.connection.is_connected());
  EXPECT_TRUE(usage().empty());
  EXPECT_TRUE(end_codes.empty());
  EXPECT_TRUE(w->isVisible());

  {
    ScriptedMessages messages;
    messages.expect("关闭系统将中断所有用户连接，请确保无客户端在使用！", MB_QUESTION, "提示：", ANSWER_YES);
    w->close();  // the close box goes the same way
  }
  EXPECT_FALSE(mavrel_running());
  EXPECT_FALSE(program.database.connection.is_connected());
  EXPECT_EQ(usage(), (std::vector<std::vector<std::string>>{{"张三", "管理员", "进行系统设置"}}));
  EXPECT_EQ(recorded("sharedel"), std::vector<std::string>{"sharvo$"});
  EXPECT_EQ(end_codes, std::vector<int>{0});
}

// ---- settings tabs -------------------------------------------------------------------------------

TEST_F(Console, TabsAreFilledOnlyWhileEmpty) {
  add_operator("admin", "管理员", "pw");
  {
    common::DatabasePair pair(common::Program::hublo);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    auto& rs = pair.recordset;
    ASSERT_TRUE(rs.open_recordset("t_regist", "t_id='x'"));
    ASSERT_TRUE(rs.add_record());
    for (auto [f, v] : std::vector<std::pair<const char*, const char*>>{
             {"t_id", "zcdw"}, {"t_dw", "编辑部"}, {"t_gly", "admin"}, {"t_dlkl", "hash"}, {"t_qq", "99"}})
      ASSERT_TRUE(rs.write_field(f, v));
    ASSERT_TRUE(rs.update_record());
    ASSERT_TRUE(rs.add_record());
    for (auto [f, v] : std::vector<std::pair<const char*, const char*>>{
             {"t_id", "qkcs"}, {"t_dw", "旬刊"}, {"t_dh", "1;2;3;4;5;6"}})
      ASSERT_TRUE(rs.write_field(f, v));
    ASSERT_TRUE(rs.update_record());
    common::close_database(pair);
  }
  ASSERT_TRUE(common::open_database(program.database, common::mode_read_write));
  auto* s = new console::settings_window(program);
  platform::show_window(s, false);
  platform::Grid* g = s->identity_grid_;
  EXPECT_EQ(g->get_cell(0, 1), "编辑部");
  EXPECT_EQ(g->get_cell(6, 1), "admin");
  EXPECT_EQ(g->get_cell(7, 1), "");  // the password is never shown back
  EXPECT_EQ(g->get_cell(8, 1), "99");
  g->user_edit(0, 1, "typed");

  s->tabs_->user_pick(4);
  platform::Grid* p = s->parameter_grid_;
  EXPECT_EQ(p->get_cell(0, 1), "旬刊");
  EXPECT_EQ(p->get_cell(8, 1), "6");
  EXPECT_EQ(p->get_cell(9, 1), "1");
  EXPECT_EQ(p->cell_text_colour(9, 0), 0xFF0000);
  p->user_move(1, 1);
  EXPECT_EQ(p->column_input(1), platform::InputKind::DropDown);
  EXPECT_EQ(p->cell_choices().size(), 9);
  EXPECT_EQ(p->cell_choices().front(), "每月1日11日和21日");
  p->user_move(0, 1);
  EXPECT_EQ(p->cell_choices().size(), 6);
  p->user_move(2, 1);
  EXPECT_EQ(p->column_input(1), platform::InputKind::Text);
  p->user_edit(2, 1, "45");

  s->tabs_->user_pick(0);
  EXPECT_EQ(g->get_cell(0, 1), "typed");
  s->tabs_->user_pick(4);
  EXPECT_EQ(p->get_cell(2, 1), "45");

  // Saving the identity again with an empty password keeps the stored one; the window then closes.
  ScriptedMessages messages;
  messages.expect("数据已保存！", MB_INFORMATION, "提示：").expect("已保存！", MB_INFORMATION, "提示：");
  s->tabs_->user_pick(0);
  s->identity_save_button_->click();
  s->tabs_->user_pick(4);
  s->parameters_save_button_->click();  // the login is not on screen: only stored
  EXPECT_TRUE(platform::window_exists(s));
  const auto admins = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(admins.size(), 1u);
  EXPECT_TRUE(platform::verify_password(admins[0][4], "pw"));
  const auto regist = rows("t_regist", "t_id");
  EXPECT_EQ(regist[0][3], "45");
  EXPECT_EQ(regist[0][4], "1;2;3;4;5;6;1");
  EXPECT_EQ(regist[1][1], "typed");
  EXPECT_EQ(regist[1][8], admins[0][4]);
  s->close_button_->click();
  EXPECT_FALSE(platform::window_exists(s));
  EXPECT_TRUE(end_codes.empty());
}

TEST_F(Console, SavingWithoutConnectionKeepsTheBusyLabel) {
  ScriptedMessages messages;
  messages.expect("数据库没有连接！数据保存失败！", MB_ERROR, "提示：");
  program.person_mode = console::PersonMode::all_settings;
  auto* s = new console::settings_window(program);
  platform::show_window(s, false);
  common::close_database(program.database);
  s->identity_save_button_->click();
  EXPECT_FALSE(s->identity_busy_label_->isHidden());
}

// A list without a current item that takes the focus (its window opens, a message box closes over
// it) gets none: the operator has chosen nothing, so nothing is loaded and nothing enabled.
TEST_F(Console, AListTakingTheFocusChoosesNothing) {
  console_test::add_row("t_zhuanjia", {{"p_xingming", "王五"}, {"p_danwei", "北京大学"}, {"p_dianhua", "010-6275"}});
  log_in_as("admin", "管理员");
  console::personnel_window* people = nullptr;
  struct Case {
    const char* list;
    std::function<QListWidget*()> open;  // the window, just before the list takes the focus
  };
  const Case cases[] = {
      {"人员资料 对象列表",
       [&] {
         program.person_mode = console::PersonMode::experts;
         people = new console::personnel_window(program);
         platform::show_window(people, false);
         return people->person_list_;
       }},
      {"检查与优化 选择列表框1",
       [&] {
         auto* s = new console::settings_window(program);
         platform::show_window(s, false);
         s->tabs_->user_pick(3);
         s->maintenance_list_->set_item_checked(1, true);
         ScriptedMessages messages;
         messages.expect("处理完毕！", MB_INFORMATION, "提示：");
         s->maintenance_start_button_->click();
         return s->maintenance_list_;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    QListWidget* list = c.open();
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason, Qt::OtherFocusReason}) {
      QFocusEvent in(QEvent::FocusIn, reason);
      QApplication::sendEvent(list, &in);
      EXPECT_EQ(list->currentRow(), -1) << reason;
    }
  }
  EXPECT_FALSE(people->delete_button_->isEnabled());
  EXPECT_FALSE(people->save_button_->isEnabled());
  EXPECT_EQ(people->record_grid_->get_cell(10, 1), "");
  // The operator's own choice loads the record.
  people->person_list_->setCurrentRow(0);
  EXPECT_EQ(people->record_grid_->get_cell(10, 1), "010-6275");
  EXPECT_TRUE(people->delete_button_->isEnabled());
}

// Pictures of the windows for a look by eye, when OFFICE_SCREENSHOTS names a folder.
TEST_F(Console, Screenshots) {
  const char* dir = std::getenv("OFFICE_SCREENSHOTS");
  if (!dir) GTEST_SKIP() << "OFFICE_SCREENSHOTS not set";
  add_operator("张三", "管理员", "pw");
  auto* login = new console::login_window(program);
  platform::show_window(login, false);
  ASSERT_TRUE(login->load_operators());
  login->grab().save(QString("%1/login.png").arg(dir));
  auto* w = open_console("张三", "管理员");
  w->grab().save(QString("%1/console.png").arg(dir));
  for (int i = 1; i <= 12; ++i)
    console_test::add_row("t_caozuozhe", {{"t_xingming", "编辑" + std::to_string(i)}, {"t_zhiwei", "编务"},
                                          {"t_quanxian", "查阅员"}, {"t_kouling", "x"}});
  console_test::add_row("t_regist", {{"t_id", "fwqsz"}, {"t_dw", "smtp.example.org"}, {"t_yb", "587"},
                                     {"t_txdz", "office"}, {"t_dh", "secret"}, {"t_dzyj", "office@example.org"}});
  console_test::add_row("t_zhuanjia", {{"p_xingming", "王五"}, {"p_xingbie", "男"}, {"p_danwei", "北京大学"},
                                       {"p_dizhi", "北京市海淀区颐和园路5号"}, {"p_youxiang", "wang@pku.edu.cn"}});
  auto* s = new console::settings_window(program);
  platform::show_window(s, false);
  for (int i = 0; i < 6; ++i) {
    s->tabs_->user_pick(i);
    if (i == 1) s->operator_grid_->user_move(3, 1);
    if (i == 3) s->maintenance_list_->set_item_checked(1, true);
    QApplication::processEvents();  // the layout as the event loop leaves it on screen
    s->grab().save(QString("%1/settings_%2.png").arg(dir).arg(i));
  }
  for (console::PersonMode mode : {console::PersonMode::experts, console::PersonMode::authors}) {
    program.person_mode = mode;
    auto* p = new console::personnel_window(program);
    platform::show_window(p, false);
    QApplication::processEvents();
    if (p->add_button_->isEnabled()) p->grab().save(QString("%1/personnel_opened.png").arg(dir));
    p->person_list_->setCurrentRow(0);
    QApplication::processEvents();
    p->grab().save(QString("%1/personnel_%2.png").arg(dir).arg(p->add_button_->isEnabled() ? "experts" : "authors"));
    platform::destroy_window(p);
  }
  // The settings window's own boxes, as they come up over it.
  const struct {
    const char* file;
    const char* text;
    int flags;
  } boxes[] = {{"box_setup_first", "请先完成初始化！", MB_ERROR},
               {"box_operator_gone", "第2行的操作者已被删除！如要保留，请输入其口令。", MB_ERROR},
               {"box_no_login", "发信服务器不接受登陆，用户名和口令未经检测！", platform::MB_WARNING}};
  QApplication::setActiveWindow(s);
  for (const auto& b : boxes) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      box->grab().save(QString("%1/%2.png").arg(dir, b.file));
      box->accept();
    });
    poll.start(5);
    platform::show_message(q(b.text), b.flags, "提示：");
  }
}

}  // namespace
