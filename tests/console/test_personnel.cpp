// The personnel window: experts kept in t_zhuanjia, authors looked up in t_gjxx.
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "console/personnel_data.h"
#include "console/personnel_window.h"
#include "platform/ui/messages.h"
#include "tests/console/console_fixture.h"
#include "tests/console/console_window_fixture.h"
#include "tests/support/failing_table.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test_main.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

namespace {

using console_test::add_row;
using console_test::q;
using console_test::rows;
using platform::ANSWER_NO;
using platform::ANSWER_YES;
using platform::MB_ERROR;
using platform::MB_INFORMATION;
using platform::MB_QUESTION;
using test_support::ScriptedMessages;

const char* const expert_columns[] = {"p_xingming", "p_xingbie", "p_shengri", "p_hangye", "p_zhuanye",
                                      "p_youbian",  "p_dizhi",   "p_danwei",  "p_zhiwu",  "p_zhicheng",
                                      "p_dianhua",  "p_qq",      "p_youxiang", "p_beizhu"};

// An expert whose every field is distinct: "<tag>-<column>", with the given name and unit.
std::vector<std::string> expert(const std::string& tag, const std::string& name, const std::string& unit) {
  std::vector<std::string> v;
  for (const char* c : expert_columns) v.push_back(tag + "-" + c);
  v[0] = name;
  v[7] = unit;
  return v;
}

void add_expert(const std::vector<std::string>& v) {
  console_test::Fields f;
  for (int i = 0; i < 14; ++i) f.push_back({expert_columns[i], v[i]});
  add_row("t_zhuanjia", f);
}

class Personnel : public console_test::ConsoleTest {
 protected:
  console::personnel_window* open(console::PersonMode mode) {
    program.person_mode = mode;
    auto* w = new console::personnel_window(program);
    platform::show_window(w, false);
    return w;
  }
  static std::vector<std::string> shown(console::personnel_window* w) {
    std::vector<std::string> out;
    for (int r = 0; r < 14; ++r) out.push_back(w->record_grid_->get_cell(r, 1).toStdString());
    return out;
  }
  static std::vector<bool> enabled(console::personnel_window* w) {
    return {w->previous_button_->isEnabled(), w->next_button_->isEnabled(), w->add_button_->isEnabled(),
            w->delete_button_->isEnabled(), w->save_button_->isEnabled()};
  }
  // Every expert's fourteen fields, in id order.
  static std::vector<std::vector<std::string>> experts() {
    std::vector<std::vector<std::string>> out;
    for (auto& r : rows("t_zhuanjia", "p_bianhao")) out.push_back(std::vector<std::string>(r.begin() + 1, r.end()));
    return out;
  }
};

TEST_F(Personnel, ExpertsAreBrowsedChangedAddedAndDeleted) {
  const auto first = expert("a", "王五", "北大");
  add_expert(first);
  add_expert(expert("b", "王五", "北大"));  // the same pair: listed once, with the first row
  add_expert(expert("c", "王五五", "清华"));
  add_expert(expert("d", " ", "无名"));  // no name: not listed
  add_expert(expert("e", " 赵六 ", "复旦"));
  log_in_as("admin", "管理员");
  auto* w = open(console::PersonMode::experts);
  EXPECT_EQ(w->windowTitle(), "人员资料");
  EXPECT_EQ(program.open_child, 2);
  EXPECT_TRUE(w->busy_label_->isHidden());
  EXPECT_EQ(w->person_list_->items(), (QStringList{q("王五"), q("王五五"), q("赵六")}));
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, false, true, false, false}));
  platform::Grid* g = w->record_grid_;
  EXPECT_EQ(g->column_width_of(0), 40);
  EXPECT_EQ(g->column_width_of(1), 212);
  EXPECT_EQ(g->get_cell(11, 0), "QQ");
  for (auto [r, c] : {std::pair{0, 0}, {0, 1}, {13, 0}}) EXPECT_EQ(g->cell_text_colour(r, c), 0x800000);

  w->person_list_->setCurrentRow(0);  // the operator picks the first name
  EXPECT_EQ(shown(w), first);
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, true, true, true, true}));
  w->next_button_->click();
  w->next_button_->click();
  EXPECT_EQ(shown(w)[0], " 赵六 ");
  EXPECT_EQ(enabled(w), (std::vector<bool>{true, false, true, true, true}));
  w->previous_button_->click();
  EXPECT_EQ(shown(w), expert("c", "王五五", "清华"));

  // Changing 王五五: the sex from the drop-down, the labels stay as they are.
  g->user_move(1, 1);
  EXPECT_EQ(g->column_input(1), platform::InputKind::DropDown);
  EXPECT_EQ(g->cell_choices(), (QStringList{q("男"), q("女")}));
  g->user_edit(1, 1, q("女"));
  g->user_edit(10, 1, "010-6275");
  EXPECT_EQ(g->column_input(1), platform::InputKind::Text);
  g->user_edit(10, 0, "x");
  EXPECT_EQ(g->get_cell(10, 0), "电话");
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, "提示：");
    w->save_button_->click();
  }
  auto changed = expert("c", "王五五", "清华");
  changed[1] = "女";
  changed[10] = "010-6275";
  EXPECT_EQ(experts()[2], changed);

  // A new expert: 上一个 has nothing to step from; an empty name stores nothing.
  w->add_button_->click();
  EXPECT_EQ(w->person_list_->selected_index(), -1);
  EXPECT_EQ(shown(w), std::vector<std::string>(14));
  EXPECT_EQ(enabled(w), (std::vector<bool>{true, true, false, true, true}));
  w->previous_button_->click();
  EXPECT_EQ(w->person_list_->selected_index(), -1);
  w->save_button_->click();  // no name: no message
  EXPECT_TRUE(w->add_button_->isEnabled());
  w->add_button_->click();
  const auto added = expert("f", "孙七", "南开");
  for (int r = 0; r < 14; ++r) g->user_edit(r, 1, q(added[r].c_str()));
  {
    ScriptedMessages messages;
    messages.expect("数据已保存！", MB_INFORMATION, "提示：");
    w->save_button_->click();
  }
  EXPECT_EQ(experts().size(), 6u);
  EXPECT_EQ(experts()[5], added);
  EXPECT_EQ(w->person_list_->items(), (QStringList{q("王五"), q("王五五"), q("赵六"), q("孙七")}));
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, false, true, false, false}));

  // Deleting the first 王五 of 北大: the second row of that pair is listed in its place.
  w->person_list_->setCurrentRow(0);
  {
    ScriptedMessages messages;
    messages.expect("真的删除此条？不可恢复！", MB_QUESTION, "提示！", ANSWER_NO)
        .expect("真的删除此条？不可恢复！", MB_QUESTION, "提示！", ANSWER_YES);
    w->delete_button_->click();
    EXPECT_EQ(experts().size(), 6u);
    w->delete_button_->click();
  }
  EXPECT_EQ(experts().size(), 5u);
  EXPECT_EQ(experts()[0][2], "b-p_shengri");
  w->person_list_->setCurrentRow(0);
  EXPECT_EQ(shown(w), expert("b", "王五", "北大"));

  // Deleted elsewhere meanwhile: the save says it stored nothing.
  {
    common::DatabasePair other(common::Program::hublo);
    ASSERT_TRUE(common::open_database(other, common::mode_read_write));
    ASSERT_TRUE(other.recordset.open_recordset("t_zhuanjia", "p_beizhu='b-p_beizhu'"));
    ASSERT_TRUE(other.recordset.delete_records(3));
  }
  ScriptedMessages messages;
  messages.expect("数据保存失败！", MB_ERROR, "提示：");
  w->save_button_->click();
  EXPECT_EQ(experts().size(), 4u);
}

// Another machine holds the file: no record stays on screen under a name it is not, where 保　存
// would store it over that person or store a new expert twice.
TEST_F(Personnel, AFailedReadLeavesNothingToBeSavedOverAnotherExpert) {
  add_expert(expert("a", "王五", "北大"));
  add_expert(expert("b", "赵六", "复旦"));
  log_in_as("admin", "管理员");
  auto* w = open(console::PersonMode::experts);
  w->person_list_->setCurrentRow(0);
  EXPECT_EQ(shown(w)[0], "王五");
  {
    test_support::FailingTable locked(program.database.connection, "t_zhuanjia",
                                      test_support::FailingTable::reads);
    ScriptedMessages messages;
    messages.expect("数据库没有连接！", MB_INFORMATION, "提示：");
    w->person_list_->setCurrentRow(1);
  }
  EXPECT_EQ(shown(w), std::vector<std::string>(14));
  EXPECT_FALSE(w->save_button_->isEnabled());
  EXPECT_TRUE(w->delete_button_->isEnabled());  // goes by the id, after the question

  // The list read again after a new expert was stored, and that read fails.
  w->add_button_->click();
  w->record_grid_->user_edit(0, 1, q("孙七"));
  {
    test_support::FailingTable locked(program.database.connection, "t_zhuanjia",
                                      test_support::FailingTable::reads);
    ScriptedMessages messages;
    messages.expect("数据库没有连接！", MB_INFORMATION, "提示：");
    w->load_person_list();
  }
  EXPECT_EQ(shown(w), std::vector<std::string>(14));
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, false, false, false, false}));
  EXPECT_EQ(w->person_list_->items(), (QStringList{q("王五"), q("赵六")}));  // as last read
  EXPECT_EQ(experts(), (std::vector<std::vector<std::string>>{expert("a", "王五", "北大"), expert("b", "赵六", "复旦")}));
}

TEST_F(Personnel, AuthorsAreListedOncePerNameAndUnitAndOnlyLookedUp) {
  const char* const author_columns[] = {"a_lianxiren", "a_hangye", "a_youbian", "a_dizhi", "a_danwei2",
                                        "a_dianhua",   "a_qq",     "a_youxiang", "a_beizhu"};
  auto add_manuscript = [&](const std::string& number, const std::string& contact, const std::string& unit) {
    console_test::Fields f{{"a_bianhao", number}, {"a_biaoti", "title " + number}};
    for (const char* c : author_columns) f.push_back({c, number + "-" + c});
    f[2].second = contact;
    f[6].second = unit;
    add_row("t_gjxx", f);
  };
  add_manuscript("20240001", "张三", "甲大学");
  add_manuscript("20240002", "张三", "甲大学");  // the same author again: listed once
  add_manuscript("20240003", "张三", "乙大学");  // another unit: listed again
  add_manuscript("20240004", "", "丙大学");
  log_in_as("clerk", "建档员");
  auto* w = open(console::PersonMode::authors);
  EXPECT_EQ(w->person_list_->items(), (QStringList{q("张三"), q("张三")}));
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, false, false, false, false}));
  w->person_list_->setCurrentRow(0);
  const std::string n = "20240001-";
  EXPECT_EQ(shown(w), (std::vector<std::string>{"张三", "", "", n + "a_hangye", "", n + "a_youbian", n + "a_dizhi",
                                                "甲大学", "", "", n + "a_dianhua", n + "a_qq", n + "a_youxiang",
                                                n + "a_beizhu"}));
  EXPECT_EQ(enabled(w), (std::vector<bool>{false, true, false, false, false}));
  w->next_button_->click();
  EXPECT_EQ(shown(w)[7], "乙大学");
  w->record_grid_->user_edit(3, 1, "x");  // read-only
  EXPECT_EQ(shown(w)[3], "20240003-a_hangye");
  w->close_button_->click();
  EXPECT_FALSE(platform::window_exists(w));
  EXPECT_EQ(program.open_child, 0);
}

// Names and units that differ only in the spaces around them are one person, a missing unit is an
// empty one and a blank name nobody; each person keeps the lowest id among its rows, wherever that
// row stands in the index of names, and the list goes by those ids, not by the names.
TEST_F(Personnel, AuthorsThatTrimAlikeAreOnePersonListedByTheirLowestId) {
  test_support::TestDatabase db;
  const char* seed = R"(
    INSERT INTO t_gjxx (a_id, a_bianhao, a_lianxiren, a_danwei2) VALUES
      (11, '20240011', '乙', '甲大学'),
      (13, '20240013', ' 甲 ', '乙大学'),
      (12, '20240012', '甲', '乙大学 '),
      (14, '20240014', '乙', '甲大学'),
      (15, '20240015', '   ', '丙大学'),
      (16, '20240016', '丙', NULL),
      (17, '20240017', '丙', ''),
      (18, '20240018', '甲', '乙大学'),
      (19, '20240019', 'b', 'x'),
      (20, '20240020', 'a', 'x'),
      (21, '20240021', NULL, 'x'),
      (22, '20240022', 'a', 'x'),
      (23, '20240023', '乙', '甲大学 ');)";
  sqlite3* handle = db.pair.connection.handle();
  ASSERT_EQ(sqlite3_exec(handle, seed, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
  const auto list = console::read_person_list(db.pair.recordset, console::PersonKind::authors);
  ASSERT_TRUE(list);
  std::vector<std::pair<std::string, long long>> listed;
  for (const auto& p : *list) listed.emplace_back(p.name, p.id);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, long long>>{
                        {"乙", 11}, {"甲", 12}, {"丙", 16}, {"b", 19}, {"a", 20}}));
}

TEST_F(Personnel, WithoutAConnectionTheListIsNotLoaded) {
  ScriptedMessages messages;
  messages.expect("数据库没有连接！", MB_INFORMATION, "提示：");
  auto* w = open(console::PersonMode::experts);
  EXPECT_FALSE(w->busy_label_->isHidden());
  EXPECT_EQ(w->person_list_->list_item_count(), 0);
}

}  // namespace
