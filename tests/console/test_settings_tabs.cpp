// The settings window's tabs for the operators (授权), the mail server (服务器), maintenance
// (检查与优化) and the password change (改口令), driven through their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>

#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/backup.h"
#include "console/hublo.h"
#include "console/office_data.h"
#include "console/settings_window.h"
#include "platform/ui/messages.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/passwords.h"
#include "tests/console/console_fixture.h"
#include "tests/console/console_window_fixture.h"
#include "tests/support/failing_table.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/smtp_server.h"
#include "tests/support/window_test_main.h"

namespace {

using console_test::add_operator;
using console_test::add_row;
using console_test::q;
using console_test::rows;
using platform::ANSWER_NO;
using platform::ANSWER_YES;
using platform::MB_ERROR;
using platform::MB_INFORMATION;
using platform::MB_QUESTION;
using test_support::ScriptedMessages;

// Title shared by most ScriptedMessages expectations below. Tests that expect another title, such
// as 成功！ or 失败！ from the mail server test or 询问？ for a deletion, spell it out themselves.
const QString tip = q("提示：");

// Positions 1 to 5 of the mail server row.
std::vector<std::string> mail_row() {
  // Scans every t_regist row instead of asking for one key, so a table without a fwqsz row yields
  // an empty vector. A comparison with five values then fails rather than indexing past the end.
  // Positions 1 to 5 are t_dw, t_yb, t_txdz, t_dh and t_dzyj, which the tests below fill with
  // server, port, user, password and sender.
  for (auto& r : rows("t_regist", "t_id"))
    if (r[0] == "fwqsz") return {r[1], r[2], r[3], r[4], r[5]};
  // No fwqsz row: empty, which never equals the five-value vectors the tests expect.
  return {};
}

// Tests here use program, folder and log_in_as from ConsoleTest, and rows reads through the same
// database, so a helper sees whatever the window just stored.
class SettingsTabs : public console_test::ConsoleTest {
 protected:
  // The settings window as 系统管理 opens it, showing `tab`.
  console::settings_window* open_settings(int tab) {
    // Built on program, the logged-in instance. The window is never deleted here, so a test that
    // opens another destroys the first with platform::destroy_window, as several below do.
    auto* s = new console::settings_window(program);
    platform::show_window(s, false);
    // Tab 0 is whatever the window shows on opening. Any other tab is picked the way a user would,
    // so its load when shown runs as in use; the failed-read test depends on that load happening
    // at pick time.
    if (tab != 0) s->tabs_->user_pick(tab);
    return s;
  }
  // Name, position, rights and hash of the operators other than the administrator, in id order.
  static std::vector<std::vector<std::string>> operators() {
    // The administrator is recognised by rights column 3 holding 管理员 and left out. Each kept row
    // is cut to columns 1 to 4, so index 3 of a result is the stored hash that verify_password
    // checks below.
    std::vector<std::vector<std::string>> out;
    for (auto& r : rows("t_caozuozhe", "t_bianhao"))
      if (r[3] != "管理员") out.push_back({r[1], r[2], r[3], r[4]});
    return out;
  }
  // Only a key press is sent, with no release; the password tab test expects its messages from the
  // press alone.
  static void press(QWidget* w, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
  }
  // 改口令: the old password, the new one twice, and 保存, which stores it.
  static void change_password(console::settings_window* s, const char* old_password, const char* new_password) {
    s->old_password_edit_->setText(old_password);
    s->new_password_edit_->setText(new_password);
    s->new_password_again_edit_->setText(new_password);
    // The expectation lives only for this helper's run, so the click must raise exactly 口令已更新
    // before it returns.
    ScriptedMessages messages;
    messages.expect("口令已更新", MB_INFORMATION, tip);
    s->password_save_button_->click();
  }
  // Sends a bare FocusIn carrying the given reason. The password tab test relies on the reason to
  // tell a move on with Tab from focus merely returning to the window.
  static void focus(QWidget* w, Qt::FocusReason reason) {
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(w, &in);
  }
};

// ---- a read that fails ---------------------------------------------------------------------------

// Another machine holds the file while a tab is shown: the tab says so, and a save over what was
// never loaded stores nothing; once the file can be read, the save keeps every stored value the
// clerk did not type over.
TEST_F(SettingsTabs, ATabWhoseReadFailedNeverStoresEmptiesOverTheStoredRow) {
  add_operator("admin", "管理员", "boss");
  add_operator("zhao", "建档员", "z1");
  // Read back after add_operator has hashed boss, so the zcdw row can carry the same text in
  // t_dlkl, the administrator's copy, and a later check can demand it unchanged.
  const std::string admin_hash = rows("t_caozuozhe", "t_bianhao")[0][4];
  // The three t_regist rows back three tabs: zcdw the office identity on tab 0, qkcs the
  // parameters on tab 4, and fwqsz the mail server on tab 2.
  add_row("t_regist", {{"t_id", "zcdw"}, {"t_dw", "编辑部"}, {"t_yb", "100871"}, {"t_txdz", "北京路1号"},
                       {"t_dh", "010-1234"}, {"t_dzyj", "office@example.org"}, {"t_wz", "www.example.org"},
                       {"t_gly", "admin"}, {"t_dlkl", admin_hash}, {"t_qq", "12345"}});
  add_row("t_regist", {{"t_id", "qkcs"}, {"t_dw", "月刊"}, {"t_yb", "每月5日"}, {"t_txdz", "30"},
                       {"t_dh", "50;60;70;80;90;0001;1"}, {"t_sn", "90"}});
  add_row("t_regist", {{"t_id", "fwqsz"}, {"t_dw", "smtp.example.org"}, {"t_yb", "587"}, {"t_txdz", "office"},
                       {"t_dh", "mailpw"}, {"t_dzyj", "old@example.org"}});
  log_in_as("admin", "管理员");
  // Returns the whole row with the given t_id, or an empty vector when it is absent. Case checks
  // therefore compare every column, including trailing empty ones.
  auto regist_row = [](const char* id) {
    for (auto& r : rows("t_regist", "t_id"))
      if (r[0] == id) return r;
    return std::vector<std::string>{};
  };

  // tab is the page shown while reads of table fail. type enters one value, save clicks that tab's
  // save button, saved is the message a successful save shows, and check inspects the stored rows
  // afterwards.
  struct Case {
    int tab;
    const char* table;  // whose reads fail
    std::function<void(console::settings_window*)> type;
    std::function<void(console::settings_window*)> save;
    const char* saved;
    std::function<void()> check;
  } cases[] = {
      {0, "t_regist", [](auto* s) { s->identity_grid_->user_edit(5, 1, "www.new.org"); },
       [](auto* s) { s->identity_save_button_->click(); }, "数据已保存！",
       [&] {
         // Only the web address (index 6) changes. Every other column keeps its stored value,
         // t_dlkl included, although the tab's first load failed and its grid started without
         // them.
         EXPECT_EQ(regist_row("zcdw"), (std::vector<std::string>{"zcdw", "编辑部", "100871", "北京路1号", "010-1234",
                                                                 "office@example.org", "www.new.org", "admin",
                                                                 admin_hash, "12345", ""}));
         // Saving the identity must leave the administrator's hash in t_caozuozhe exactly as it
         // was.
         EXPECT_EQ(rows("t_caozuozhe", "t_bianhao")[0][4], admin_hash);
       }},
      {4, "t_regist", [](auto* s) { s->parameter_grid_->user_edit(2, 1, "45"); },
       [](auto* s) { s->parameters_save_button_->click(); }, "已保存！",
       [&] {
         // Row 2 of the parameter grid is t_txdz, 30 becoming 45. The trailing 90 is t_sn, index
         // 10, which the save must keep though it was never shown.
         EXPECT_EQ(regist_row("qkcs"), (std::vector<std::string>{"qkcs", "月刊", "每月5日", "45",
                                                                 "50;60;70;80;90;0001;1", "", "", "", "", "", "90"}));
       }},
      {2, "t_regist", [](auto* s) { s->sender_edit_->setText("new@example.org"); },
       [](auto* s) { s->server_save_button_->click(); }, "数据已保存！",
       [&] {
         // Only the sender (position 5) was typed. Server, port, user and password must come out
         // as stored before the failed load.
         EXPECT_EQ(mail_row(), (std::vector<std::string>{"smtp.example.org", "587", "office", "mailpw",
                                                         "new@example.org"}));
       }},
      {1, "t_caozuozhe",
       [](auto* s) {
         // The grid is empty after the failed load, so sun goes into row 1, the first row under
         // the header.
         s->operator_grid_->user_edit(1, 0, "sun");
         s->operator_grid_->user_edit(1, 1, q("发行"));
         s->operator_grid_->user_edit(1, 2, q("查阅员"));
         s->operator_grid_->user_edit(1, 3, "s1");
       },
       [](auto* s) { s->operators_save_button_->click(); }, "数据已保存！",
       [&] {
         // zhao was never shown in the failed grid, yet the retried save must neither delete him
         // nor change his hash; sun is stored beside him.
         const auto stored = operators();
         ASSERT_EQ(stored.size(), 2u);
         EXPECT_EQ(stored[0][0], "zhao");
         EXPECT_TRUE(platform::verify_password(stored[0][3], "z1"));
         EXPECT_EQ((std::vector<std::string>(stored[1].begin(), stored[1].begin() + 3)),
                   (std::vector<std::string>{"sun", "发行", "查阅员"}));
         EXPECT_TRUE(platform::verify_password(stored[1][3], "s1"));  // the typed password kept its row
       }},
  };
  // For tab 0 the window itself is opened inside the failing scope, since that tab loads on
  // opening. Other tabs get a window opened on tab 0 first, and are then picked while reads fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    const auto regist_before = rows("t_regist", "t_id");
    const auto operators_before = rows("t_caozuozhe", "t_bianhao");
    console::settings_window* s = c.tab == 0 ? nullptr : open_settings(0);
    {
      // Reads of c.table fail only while this scope lasts.
      test_support::FailingTable locked(program.database.connection, c.table, test_support::FailingTable::reads);
      ScriptedMessages messages;
      // Order matters: the failed load when the tab appears, then the refused save over what was
      // never loaded.
      messages.expect("数据库没有连接！", MB_ERROR, tip).expect("数据库没有连接！数据保存失败！", MB_ERROR, tip);
      if (s)
        s->tabs_->user_pick(c.tab);
      else
        s = open_settings(0);
      c.type(s);
      c.save(s);
    }
    // Neither table changed, whichever tab tried to save.
    EXPECT_EQ(rows("t_regist", "t_id"), regist_before);
    EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), operators_before);
    {
      ScriptedMessages messages;
      messages.expect(q(c.saved), MB_INFORMATION, tip);
      // Same window, same typed value, lock gone. The check then demands the typed value merged
      // with every value stored before.
      c.save(s);
    }
    c.check();
    // Each case gets a fresh window, so no loaded state carries into the next case.
    platform::destroy_window(s);
  }
}

// ---- 授权 ----------------------------------------------------------------------------------------

TEST_F(SettingsTabs, TwelveOperatorsKeepTheirPasswordsThroughDeletionsAndSaves) {
  add_operator("admin", "管理员", "boss");
  // Hashing is slow on purpose: op02 gets a real one, the others a distinct stored text each, which
  // must stay with its operator.
  auto number = [](int i) { return std::string(i < 10 ? "0" : "") + std::to_string(i); };
  // Only op02 gets a real hash, so only op02 can be checked by logging in. The other eleven texts
  // are compared verbatim after both saves, which shows each stayed with its own operator.
  auto stored_text = [&](int i) { return i == 2 ? platform::hash_password("pw02") : "stored-" + number(i); };
  // Indexed by operator number 1 to 12; slots 0 and 13 stay unused.
  std::vector<std::string> seeded(14);
  for (int i = 1; i <= 12; ++i) {
    seeded[i] = stored_text(i);
    // i % 3 gives 发行 for 3, 6, 9 and 12 and 编辑 otherwise. i % 2 gives 建档员 for odd numbers. So op11
    // is 编辑 with 建档员 and op12 is 发行, as checked below.
    add_row("t_caozuozhe", {{"t_xingming", "op" + number(i)},
                            {"t_zhiwei", i % 3 ? "编辑" : "发行"},
                            {"t_quanxian", i % 2 ? "建档员" : "查阅员"},
                            {"t_kouling", seeded[i]},
                            {"t_zhuangtai", "正常"}});
  }
  log_in_as("admin", "管理员");
  auto* s = open_settings(1);
  platform::Grid* g = s->operator_grid_;
  // 14 rows: the header, the twelve operators, and one empty row for a new entry. The
  // administrator is not in the grid.
  ASSERT_EQ(g->grid_row_count(), 14);
  EXPECT_EQ(g->get_cell(0, 3), "口令");
  EXPECT_EQ(g->cell_text_colour(0, 2), 0xFF0000);
  EXPECT_EQ(g->get_cell(11, 0), "op11");
  EXPECT_EQ(g->get_cell(11, 1), "编辑");
  EXPECT_EQ(g->get_cell(11, 2), "建档员");
  EXPECT_EQ(g->get_cell(12, 1), "发行");
  EXPECT_EQ(g->get_cell(13, 0), "");
  // Every data row, the empty last one included, masks the password column and shows it blank. A
  // save without typing must therefore keep each stored password.
  for (int r = 1; r < 14; ++r) {
    EXPECT_TRUE(g->is_masked(r, 3)) << r;
    EXPECT_EQ(g->get_cell(r, 3), "") << r;  // no hash is ever shown
  }
  // On the position column the cell offers the four positions as a drop-down. On the rights
  // column, column_input(1) answers Text and the choices become the two rights.
  g->user_move(2, 1);
  EXPECT_EQ(g->column_input(1), platform::InputKind::DropDown);
  EXPECT_EQ(g->cell_choices(), (QStringList{q("编辑"), q("编务"), q("发行"), q("广告")}));
  g->user_move(2, 2);
  EXPECT_EQ(g->column_input(1), platform::InputKind::Text);
  EXPECT_EQ(g->cell_choices(), (QStringList{q("建档员"), q("查阅员")}));
  // The grid's context menu holds exactly one action, used below for every deletion.
  ASSERT_EQ(s->operator_menu_->actions().size(), 1);
  EXPECT_EQ(s->operator_menu_->actions()[0]->text(), "删除此项");

  {
    ScriptedMessages messages;
    // The first question is declined and the second accepted. The header-row trigger must ask
    // nothing, or it would consume the declined answer and the counts below would shift.
    messages.expect("真的删除此项〔不可恢复！）？", MB_QUESTION, "询问？", ANSWER_NO)
        .expect("真的删除此项〔不可恢复！）？", MB_QUESTION, "询问？", ANSWER_YES);
    g->user_move(0, 1);
    s->operator_menu_->actions()[0]->trigger();  // the header row: no question, nothing deleted
    g->user_move(1, 0);
    // Declined: op01 stays in row 1.
    s->operator_menu_->actions()[0]->trigger();
    EXPECT_EQ(g->get_cell(1, 0), "op01");
    // Accepted: op01 goes, op02 moves up to row 1, and the grid shrinks to 13 rows.
    s->operator_menu_->actions()[0]->trigger();
  }
  EXPECT_EQ(g->get_cell(1, 0), "op02");
  ASSERT_EQ(g->grid_row_count(), 13);

  // A new operator in the last row: a new empty row, masked too, appears below it.
  g->user_edit(12, 0, "op13");
  g->user_edit(12, 1, q("广告"));
  // Filling the last row appends a fresh empty row, so the grid is back to 14 rows.
  EXPECT_EQ(g->grid_row_count(), 14);
  EXPECT_TRUE(g->is_masked(13, 3));
  g->user_edit(12, 2, q("建档员"));
  g->user_edit(12, 3, "pw13");
  g->user_edit(4, 3, "new05");  // typed over op05's empty cell
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, tip);
    s->operators_save_button_->click();
  }
  // The busy label is hidden again once the save has finished.
  EXPECT_TRUE(s->operators_busy_label_->isHidden());
  // The typed pw13 is cleared from the grid after saving, like every other password cell.
  EXPECT_EQ(g->get_cell(12, 3), "");

  // Loaded again in a new window and saved without a password typed: every password stays.
  platform::destroy_window(s);
  // A new window loads from the database, so every password cell starts empty for the second save.
  s = open_settings(1);
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, tip);
    s->operators_save_button_->click();
  }
  // Results are in id order: op01 is gone, so stored[0] is op02 and op13 is last at index 11. op05
  // is skipped because its stored text was replaced by the hash of new05.
  const auto stored = operators();
  ASSERT_EQ(stored.size(), 12u);
  for (int i = 2; i <= 12; ++i) {
    EXPECT_EQ(stored[i - 2][0], "op" + number(i));
    if (i != 5) {
      EXPECT_EQ(stored[i - 2][3], seeded[i]) << i;
    }
  }
  EXPECT_EQ((std::vector<std::string>(stored[11].begin(), stored[11].begin() + 3)),
            (std::vector<std::string>{"op13", "广告", "建档员"}));
  // The login cache is read afresh. op02's real hash, op05's new one and op13's all accept their
  // own passwords, and op13 rejects op02's, so no password moved to another row.
  auto cache = console::read_operators(program.database.recordset);
  ASSERT_TRUE(cache);
  EXPECT_GE(console::find_login(*cache, "op02", "pw02"), 0);
  EXPECT_GE(console::find_login(*cache, "op05", "new05"), 0);
  EXPECT_GE(console::find_login(*cache, "op13", "pw13"), 0);
  EXPECT_LT(console::find_login(*cache, "op13", "pw02"), 0);
}

TEST_F(SettingsTabs, OperatorRowsBelowAGapAreSavedAndFaultyRowsRefused) {
  add_operator("admin", "管理员", "boss");
  log_in_as("admin", "管理员");
  auto* s = open_settings(1);
  platform::Grid* g = s->operator_grid_;
  // With only the administrator stored, the grid still has 10 rows: the header and nine empty
  // ones.
  ASSERT_EQ(g->grid_row_count(), 10);
  EXPECT_EQ(g->get_cell(1, 0), "");
  g->user_edit(1, 0, "zhao");
  g->user_edit(1, 1, q("编务"));
  g->user_edit(1, 2, q("建档员"));
  g->user_edit(1, 3, "z1");
  // Row 2 is left empty, a gap; the rows below it must still be saved.
  g->user_edit(3, 0, "qian");
  g->user_edit(3, 1, q("发行"));
  g->user_edit(3, 2, q("查阅员"));
  g->user_edit(3, 3, "q3");
  // The name contains a blank, the first of three faults put right one by one.
  g->user_edit(4, 0, "sun li");
  {
    ScriptedMessages messages;
    // Three clicks, each refused with row 4's current fault: the blank in the name, then 管理员 typed
    // as rights, then the missing password.
    messages.expect("第4行操作者姓名不能为空，也不能含有空格！", MB_ERROR, tip)
        .expect("第4行的职位和权限不能是“管理员”！", MB_ERROR, tip)
        .expect("请输入第4行操作者的登陆口令！", MB_ERROR, tip);
    s->operators_save_button_->click();
    g->user_edit(4, 0, "sun");
    g->user_edit(4, 2, q("管理员"));  // typed into the drop-down
    s->operators_save_button_->click();
    g->user_edit(4, 2, q("查阅员"));
    s->operators_save_button_->click();
  }
  // A refused save stores none of the rows, not even zhao and qian, who had no fault.
  EXPECT_TRUE(operators().empty());
  EXPECT_TRUE(s->operators_busy_label_->isHidden());

  g->user_edit(4, 3, "s4");
  {
    // Another machine holds the database: nothing changes.
    test_support::OtherMachineWriting other;
    // The other machine holds the write lock past the connection's wait, so this save fails as a
    // whole.
    console_test::open_impatient(program.database);
    ScriptedMessages messages;
    messages.expect("数据保存失败！", MB_ERROR, tip);
    s->operators_save_button_->click();
  }
  EXPECT_TRUE(operators().empty());
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, tip);
    // The same grid, lock gone, now saves all three rows.
    s->operators_save_button_->click();
  }
  const auto stored = operators();
  // Three operators, from grid rows 1, 3 and 4, stored in grid order: zhao, qian, sun.
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ((std::vector<std::string>(stored[0].begin(), stored[0].begin() + 3)),
            (std::vector<std::string>{"zhao", "编务", "建档员"}));
  EXPECT_EQ((std::vector<std::string>(stored[1].begin(), stored[1].begin() + 3)),
            (std::vector<std::string>{"qian", "发行", "查阅员"}));
  EXPECT_EQ(stored[2][0], "sun");
  EXPECT_TRUE(platform::verify_password(stored[1][3], "q3"));
}

// Another hublo on another connection changes the operators while this 授权 is open: a password
// changed through 用户口令 stays changed through a later save here, and an operator deleted there
// is not brought back without a password typed for him.
TEST_F(SettingsTabs, OperatorsSavedHereKeepWhatAnotherHubloChangedMeanwhile) {
  add_operator("admin", "管理员", "boss");
  add_operator("wang", "查阅员", "old wang");
  add_operator("li", "建档员", "li pw");
  log_in_as("admin", "管理员");
  auto* s = open_settings(1);
  platform::Grid* g = s->operator_grid_;
  // Grid row 1 is wang and row 2 is li, in the order they were added.
  ASSERT_EQ(g->get_cell(2, 0), "li");

  // A second instance on its own connection, whose end handler does nothing. Its windows change
  // the same database while s stays open.
  console::Hublo other;
  other.end_handler = [](int) {};
  ASSERT_TRUE(common::open_database(other.database, common::mode_read_write));
  // Sets the name, rights and mode the other window opens for, destroying other.settings first
  // when it is set.
  auto open_other = [&](const char* name, const char* rights, console::PersonMode mode) {
    other.current_operator = name;
    other.current_rights = rights;
    other.person_mode = mode;
    if (other.settings) platform::destroy_window(other.settings);
    auto* w = new console::settings_window(other);
    platform::show_window(w, false);
    return w;
  };
  auto save_here = [&] {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, tip);
    s->operators_save_button_->click();
  };
  // Reads the operators afresh through this program's connection, so it sees what either
  // connection stored.
  auto logs_in = [&](const std::string& name, const std::string& password) {
    const auto cache = console::read_operators(program.database.recordset);
    return cache && console::find_login(*cache, name, password) >= 0;
  };

  // wang's 用户口令 there.
  auto* theirs = open_other("wang", "查阅员", console::PersonMode::password_only);
  // wang changes his password there, after s had already loaded the operators.
  change_password(theirs, "old wang", "new wang");
  // Here, li's position changes and the operators are saved.
  g->user_edit(2, 1, q("广告"));
  // This save rewrites li's position. It must not put back the old password of wang that s loaded
  // before the change.
  save_here();
  EXPECT_TRUE(logs_in("wang", "new wang"));
  EXPECT_FALSE(logs_in("wang", "old wang"));
  EXPECT_TRUE(logs_in("li", "li pw"));
  EXPECT_EQ(operators()[1][1], "广告");

  // The administrator there deletes li; here he is still in the grid, his password cell empty.
  theirs = open_other("admin", "管理员", console::PersonMode::all_settings);
  // On the other side the administrator opens 授权 and moves to li's row 2.
  theirs->tabs_->user_pick(1);
  theirs->operator_grid_->user_move(2, 0);
  {
    ScriptedMessages messages;
    messages.expect("真的删除此项〔不可恢复！）？", MB_QUESTION, "询问？", ANSWER_YES)
        .expect("数据已保存！", MB_INFORMATION, tip);
    theirs->operator_menu_->actions()[0]->trigger();
    theirs->operators_save_button_->click();
  }
  // Only the administrator and wang remain.
  const auto without_li = rows("t_caozuozhe", "t_bianhao");
  ASSERT_EQ(without_li.size(), 2u);
  g->user_edit(1, 1, q("编务"));
  {
    ScriptedMessages messages;
    // The first save finds li gone and says so. The second treats his row as a new operator, so it
    // asks for a password. Neither writes anything.
    messages.expect("第2行的操作者已被删除！如要保留，请输入其口令。", MB_ERROR, tip)
        .expect("请输入第2行操作者的登陆口令！", MB_ERROR, tip);
    s->operators_save_button_->click();
    s->operators_save_button_->click();
  }
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), without_li);
  // With a password typed, keeping him is the administrator's own choice.
  g->user_edit(2, 3, "li again");
  save_here();
  EXPECT_TRUE(logs_in("li", "li again"));
  EXPECT_FALSE(logs_in("li", "li pw"));
  EXPECT_TRUE(logs_in("wang", "new wang"));
  EXPECT_EQ(operators()[0][1], "编务");
}

// ---- 服务器 --------------------------------------------------------------------------------------

TEST_F(SettingsTabs, MailServerIsLoadedFromItsRow) {
  // With no fwqsz row, every field is empty.
  log_in_as("admin", "管理员");
  auto* s = open_settings(2);
  for (auto* e : {s->server_edit_, s->port_edit_, s->server_password_edit_, s->server_password_again_edit_})
    EXPECT_EQ(e->text(), "");
  platform::destroy_window(s);

  add_row("t_regist", {{"t_id", "fwqsz"}, {"t_dw", "smtp.example.org"}, {"t_yb", ""}, {"t_txdz", "office"},
                       {"t_dh", "secret"}, {"t_dzyj", "office@example.org"}});
  s = open_settings(2);
  EXPECT_EQ(s->server_edit_->text(), "smtp.example.org");
  EXPECT_EQ(s->port_edit_->text(), "25");  // an empty port shows the standard one
  EXPECT_EQ(s->user_edit_->text(), "office");
  EXPECT_EQ(s->server_password_edit_->text(), "secret");
  EXPECT_EQ(s->server_password_again_edit_->text(), "secret");
  EXPECT_EQ(s->sender_edit_->text(), "office@example.org");
  // Both server password fields mask their text.
  EXPECT_EQ(s->server_password_edit_->echoMode(), QLineEdit::Password);
  EXPECT_EQ(s->server_password_again_edit_->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsTabs, MailServerTestTakesTheTypedValuesAndSavingNeedsTheSameConfirmation) {
  // The server demands the login office with s3cret and offers STARTTLS.
  test_support::SmtpServer server(test_support::smtp_options([](test_support::SmtpOptions& o) {
    o.user = "office";
    o.password = "s3cret";
    o.starttls = true;
  }));
  ASSERT_TRUE(server.started());
  // The stored server is mail.invalid, a name that never resolves, so the test passes only by
  // using the typed values.
  add_row("t_regist", {{"t_id", "fwqsz"}, {"t_dw", "mail.invalid"}, {"t_yb", "587"}, {"t_txdz", "old"},
                       {"t_dh", "oldpw"}, {"t_dzyj", "old@example.org"}});
  log_in_as("admin", "管理员");
  auto* s = open_settings(2);
  // Blanks around the host and the user, and a port with a fraction: the test passes, so these are
  // trimmed and the port's whole number is used, as mail_port does with 465.9.
  s->server_edit_->setText("  127.0.0.1 ");
  s->port_edit_->setText(QString::number(server.port()) + ".7");
  s->user_edit_->setText(" office");
  s->server_password_edit_->setText("s3cret");
  {
    ScriptedMessages messages;
    // The right password passes; the same values with wrong fail.
    messages.expect("发信服务器测试正常！", MB_INFORMATION, "成功！")
        .expect("发信服务器测试失败！", MB_ERROR, "失败！");
    s->server_test_button_->click();
    s->server_password_edit_->setText("wrong");
    s->server_test_button_->click();
  }
  EXPECT_TRUE(s->server_busy_label_->isHidden());
  // Neither test run stored anything.
  EXPECT_EQ(mail_row(), (std::vector<std::string>{"mail.invalid", "587", "old", "oldpw", "old@example.org"}));

  s->server_password_edit_->setText("s3cret");
  // The trailing blank makes the confirmation differ. The save refuses, empties the confirmation
  // and keeps oldpw, as checked inside.
  s->server_password_again_edit_->setText("s3cret ");
  s->sender_edit_->setText(" editor@example.org ");
  {
    ScriptedMessages messages;
    messages.expect("两次输入的口令不一致！", MB_ERROR, tip).expect("数据已保存！", MB_INFORMATION, tip);
    s->server_save_button_->click();
    EXPECT_EQ(s->server_password_again_edit_->text(), "");
    EXPECT_EQ(mail_row()[3], "oldpw");
    s->server_password_again_edit_->setText("s3cret");
    s->server_save_button_->click();
  }
  // The port is stored as typed, fraction included, while the host, user and sender are stored
  // trimmed.
  const std::string port = std::to_string(server.port()) + ".7";
  EXPECT_EQ(mail_row(), (std::vector<std::string>{"127.0.0.1", port, "office", "s3cret", "editor@example.org"}));
  EXPECT_EQ(s->server_edit_->text(), "127.0.0.1");
  EXPECT_TRUE(server.received().empty());  // the test sends nothing
}

// A server that offers no login is reached without one: a user name typed for it was never checked,
// and the test says so instead of passing it.
TEST_F(SettingsTabs, MailServerTestOfAServerWithoutLoginSaysTheLoginWasNotChecked) {
  test_support::SmtpServer server;  // no login, no TLS
  ASSERT_TRUE(server.started());
  // OFFICE_MAIL_ALLOW_PLAIN_LOGIN is set to 1 only for this test's length.
  test_support::ScopedEnv plain("OFFICE_MAIL_ALLOW_PLAIN_LOGIN", "1");
  log_in_as("admin", "管理员");
  auto* s = open_settings(2);
  s->server_edit_->setText("127.0.0.1");
  s->port_edit_->setText(QString::number(server.port()));
  // With a user typed, the test warns that login was never checked. With no user, the plain
  // success is shown.
  struct {
    const char* user;
    const char* text;
    int flags;
    const char* title;
  } cases[] = {
      {"office", "发信服务器不接受登陆，用户名和口令未经检测！", platform::MB_WARNING, "提示："},
      {"", "发信服务器测试正常！", MB_INFORMATION, "成功！"},
  };
  for (const auto& c : cases) {
    s->user_edit_->setText(c.user);
    s->server_password_edit_->setText("whatever");
    ScriptedMessages messages;
    messages.expect(q(c.text), c.flags, q(c.title));
    s->server_test_button_->click();
  }
  // The server never saw a login attempt in either case.
  EXPECT_TRUE(server.logins().empty());
}

// A listener on 127.0.0.1 that takes connections (the kernel completes them) and never speaks.
class SilentListener {
 public:
  // Binding with port 0 on loopback lets the kernel pick a free port, read back with getsockname.
  // Any failed step leaves port_ at 0, which the test's ASSERT_GT catches.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  // Closing the socket drops the listener and any connection still queued on it.
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(SettingsTabs, AServerThatNeverGreetsFailsWithinTheWait) {
  SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  log_in_as("admin", "管理员");
  auto* s = open_settings(2);
  s->server_edit_->setText("127.0.0.1");
  s->port_edit_->setText(QString::number(silent.port()));
  ScriptedMessages messages;
  messages.expect("发信服务器测试失败！", MB_ERROR, "失败！");
  QElapsedTimer clock;
  clock.start();
  s->server_test_button_->click();
  // The failure must come in under 6000 plus 2000 milliseconds, so a server that never greets
  // cannot hang the test.
  EXPECT_LT(clock.elapsed(), 6000 + 2000);
}

// ---- 检查与优化 -----------------------------------------------------------------------------------

TEST_F(SettingsTabs, MaintenanceRunsTheTickedTasksAndNamesTheFailedOnes) {
  // On 31 March 2024 the last chat day is 2024-02-29 and the last manuscript day is 2019-03-31. Of
  // each pair below, the first row is due to go and the second stays.
  test_support::FixedClock clock({2024, 3, 31, 9, 0, 0});
  for (const char* d : {"2019-03-31", "2019-04-01"}) {
    add_row("t_gjxx", {{"a_riqi", d}, {"a_bianhao", std::string("g") + d}});
    add_row("t_fxjl", {{"mrq", std::string(d) + " 18:00:00"}, {"recipient", d}});
  }
  for (const char* d : {"2024-02-29", "2024-03-01"}) add_row("t_ltjl", {{"crq", d}, {"nr", d}});
  log_in_as("admin", "管理员");
  auto* s = open_settings(3);
  platform::CheckList* list = s->maintenance_list_;
  // Three tasks: item 0 is the backup, item 1 the chats, item 2 the manuscript records.
  ASSERT_EQ(list->item_count(), 3);
  EXPECT_EQ(list->item_text(2), "删除5年前稿件相关记录");
  list->set_item_checked(1, true);
  list->set_item_checked(2, true);
  // Leaving the tab and coming back clears the ticks.
  s->tabs_->user_pick(2);
  s->tabs_->user_pick(3);
  EXPECT_FALSE(list->is_item_checked(1));  // unticked at every visit
  {
    ScriptedMessages messages;
    messages.expect("处理完毕！", MB_INFORMATION, tip);
    s->maintenance_start_button_->click();  // nothing ticked
  }

  list->set_item_checked(1, true);
  list->set_item_checked(2, true);
  {
    test_support::OtherMachineWriting other;
    console_test::open_impatient(program.database);
    ScriptedMessages messages;
    // Both failed tasks are named in one message, in list order, joined by CRLF.
    messages.expect("删除一个月前聊天记录失败！\r\n删除5年前稿件相关记录失败！", MB_ERROR, tip);
    s->maintenance_start_button_->click();
  }
  // The failed run deleted nothing from any table.
  EXPECT_EQ(rows("t_gjxx", "a_id").size(), 2u);
  EXPECT_EQ(rows("t_fxjl", "mid").size(), 2u);
  EXPECT_EQ(rows("t_ltjl", "ltid").size(), 2u);
  {
    ScriptedMessages messages;
    messages.expect("处理完毕！", MB_INFORMATION, tip);
    s->maintenance_start_button_->click();
  }
  // After a run, no item is current.
  EXPECT_EQ(list->current_item(), -1);
  EXPECT_EQ(rows("t_gjxx", "a_id").size(), 1u);
  EXPECT_EQ(rows("t_fxjl", "mid")[0][2], "2019-04-01");
  EXPECT_EQ(rows("t_ltjl", "ltid")[0][1], "2024-03-01");

  // Ticks survive a run. With item 2 unticked only the chat task runs, and the closed database
  // makes it fail.
  common::close_database(program.database);
  {
    ScriptedMessages messages;
    messages.expect("删除一个月前聊天记录失败！", MB_ERROR, tip);
    list->set_item_checked(2, false);
    s->maintenance_start_button_->click();
  }
}

TEST_F(SettingsTabs, BackupIsACheckedCopyOfTheLiveData) {
  add_row("t_jbr", {{"pnm", "first"}});
  log_in_as("admin", "管理员");
  auto* s = open_settings(3);
  // Each run first adds a row while the program holds the file open, so the copy must include data
  // written since opening.
  for (const char* handler : {"second", "third"}) {
    add_row("t_jbr", {{"pnm", handler}});  // written while the program holds the file open
    s->maintenance_list_->set_item_checked(0, true);
    ScriptedMessages messages;
    messages.expect("处理完毕！", MB_INFORMATION, tip);
    s->maintenance_start_button_->click();
  }
  // The copy lives under the test folder at backup/qkssjk.mdb.
  const std::string copy = folder.file("backup/qkssjk.mdb");
  ASSERT_TRUE(common::is_office_database(copy));
  common::DatabasePair backup(common::Program::hublo);
  // The copy is opened with the same database_key setting as the live file.
  ASSERT_TRUE(backup.connection.connect_database(copy, platform::setting(platform::settings::database_key)));
  backup.recordset.bind_recordset(backup.connection);
  ASSERT_TRUE(backup.recordset.open_table("t_jbr"));
  EXPECT_EQ(backup.recordset.record_count(), 3);  // the latest copy replaced the first
  common::close_database(backup);

  // A live database emptied (SQLite takes an empty file for an empty database): the task is named
  // and the copy stays as it was.
  const auto good_copy = platform::read_whole_file(copy);
  // The live file is moved aside and an empty file put in its place; the rename at 854 puts it
  // back.
  const std::string live = common::database_path(), aside = folder.file("data/aside.mdb");
  ASSERT_TRUE(platform::rename_file(live, aside));
  ASSERT_TRUE(platform::write_whole_file(live, ""));
  {
    s->maintenance_list_->set_item_checked(0, true);
    ScriptedMessages messages;
    messages.expect("数据库备份失败！", MB_ERROR, tip);
    s->maintenance_start_button_->click();
  }
  ASSERT_TRUE(platform::rename_file(aside, live));
  // The failed backup left the earlier copy byte for byte as it was.
  EXPECT_EQ(platform::read_whole_file(copy), good_copy);

  // A place the copy cannot be written to: the task is named, the old copy stays.
  test_support::ScopedEnv elsewhere("OFFICE_BACKUP_FILE", folder.file("no such folder/qkssjk.mdb"));
  s->maintenance_list_->set_item_checked(0, true);
  ScriptedMessages messages;
  messages.expect("数据库备份失败！", MB_ERROR, tip);
  s->maintenance_start_button_->click();
  // With the destination folder missing, the old copy still exists.
  EXPECT_TRUE(platform::file_exists(copy));
}

// ---- 改口令 ---------------------------------------------------------------------------------------

TEST_F(SettingsTabs, PasswordChangeChecksTheOldPasswordAndStoresTheNewOne) {
  add_operator("zhang", "建档员", "old pw");
  add_operator("li", "查阅员", "li's");
  log_in_as("zhang", "建档员");
  // In this mode the window opens on page 5, the password change, as checked next.
  program.person_mode = console::PersonMode::password_only;  // 用户口令
  auto* s = open_settings(0);
  EXPECT_EQ(s->tabs_->current_page(), 5);
  EXPECT_EQ(s->operator_name_edit_->text(), "zhang");
  EXPECT_EQ(s->rights_edit_->text(), q("建档员"));
  // Name and rights are shown but cannot be edited.
  EXPECT_TRUE(s->operator_name_edit_->isReadOnly());
  EXPECT_TRUE(s->rights_edit_->isReadOnly());
  for (auto* e : {s->old_password_edit_, s->new_password_edit_, s->new_password_again_edit_})
    EXPECT_EQ(e->echoMode(), QLineEdit::Password);
  const auto before = rows("t_caozuozhe", "t_bianhao");

  {
    ScriptedMessages messages;
    // One message per check, in order: Return with the field empty asks for the old password.
    // Another operator's password on Enter is wrong and empties the field. A wrong text is checked
    // on a Tab move. The ActiveWindow focus and the right password show nothing.
    messages.expect("请输入原口令！", MB_INFORMATION, tip)
        .expect("口令错误！", MB_ERROR, tip)
        .expect("口令错误！", MB_ERROR, tip);
    press(s->old_password_edit_, Qt::Key_Return);                  // empty
    s->old_password_edit_->setText("li's");                        // another operator's password
    press(s->old_password_edit_, Qt::Key_Enter);
    EXPECT_EQ(s->old_password_edit_->text(), "");
    s->old_password_edit_->setText("old");
    focus(s->new_password_edit_, Qt::TabFocusReason);             // moving on checks it
    focus(s->new_password_edit_, Qt::ActiveWindowFocusReason);    // focus coming back does not
    s->old_password_edit_->setText("old pw");
    press(s->old_password_edit_, Qt::Key_Return);                  // right: nothing shown
    focus(s->new_password_edit_, Qt::MouseFocusReason);
  }

  // A new password of blanks only counts as empty. The trailing blank in new versus new makes a
  // mismatch. The old password is checked last, with an empty one asked for and a wrong one
  // refused.
  struct {
    const char* old_password;
    const char* new_password;
    const char* confirmation;
    const char* message;
    int flags;
  } refused[] = {
      {"old pw", "", "", "输入新口令！", MB_INFORMATION},
      {"old pw", "   ", "   ", "输入新口令！", MB_INFORMATION},
      {"old pw", "new", "new ", "两次输入的新口令不一致！", MB_INFORMATION},
      {"", "new", "new", "请输入原口令！", MB_INFORMATION},
      {"old", "new", "new", "口令错误！", MB_ERROR},
  };
  for (const auto& c : refused) {
    s->old_password_edit_->setText(c.old_password);
    s->new_password_edit_->setText(c.new_password);
    s->new_password_again_edit_->setText(c.confirmation);
    {
      ScriptedMessages messages;
      messages.expect(q(c.message), c.flags, tip);
      s->password_save_button_->click();
    }
    // The confirmation is emptied only when it differs.
    const bool mismatch = std::string(c.message) == "两次输入的新口令不一致！";
    EXPECT_EQ(s->new_password_again_edit_->text(), mismatch ? QString() : q(c.confirmation)) << c.message;
  }
  // No refused case changed any row.
  EXPECT_EQ(rows("t_caozuozhe", "t_bianhao"), before);

  change_password(s, "old pw", " it's new ");
  const auto after = rows("t_caozuozhe", "t_bianhao");
  EXPECT_TRUE(platform::verify_password(after[0][4], " it's new "));  // stored with its blanks
  // li's row is untouched by zhang's change.
  EXPECT_EQ(after[1], before[1]);

  // With the database closed, Return in the old password field reports the missing connection
  // instead of a wrong password.
  common::close_database(program.database);
  s->old_password_edit_->setText(" it's new ");
  ScriptedMessages messages;
  messages.expect("数据库没有连接！无法登陆！！", MB_ERROR, tip);
  press(s->old_password_edit_, Qt::Key_Return);
}

}  // namespace
