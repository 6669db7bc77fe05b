// The main window of mavrel: its menu and toolbar, the restrictions by rights and by the count of
// experts, its usage rows, the registration window laid over its area, and the about window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "common/database.h"
#include "common/launch.h"
#include "common/usage_log.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/registration_window.h"
#include "platform/db/database_create.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/program.h"
#include "platform/core/settings.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/seams.h"
#include "tests/support/stub_programs.h"
#include "tests/support/window_test_main.h"

namespace {

using test_support::ProgramEnded;

// One row of t_syjl as usage_rows reads it, from fields 2, 3 and 4 by position; the defaulted ==
// lets a whole list be compared in a single EXPECT_EQ.
struct UsageRow {
  std::string operator_name, rights, action;
  bool operator==(const UsageRow&) const = default;
};

class MainWindow : public test_support::ProgramFolderTest {
 protected:
  void TearDown() override { window.reset(); }

  test_support::EndProgramThrows ends;
  test_support::FixedClock clock{{2026, 3, 8, 10, 30, 0}};

  // Appends n rows to t_zhuanjia named 专家0 to 专家(n-1); a window opened afterwards counts them in
  // expert_count.
  void add_experts(int n) {
    common::DatabasePair pair(common::Program::hublo);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(pair.recordset.open_recordset("t_zhuanjia", "p_bianhao=0"));
      ASSERT_TRUE(pair.recordset.add_record());
      ASSERT_TRUE(pair.recordset.write_field("p_xingming", "专家" + std::to_string(i)));
      ASSERT_TRUE(pair.recordset.update_record());
    }
    common::close_database(pair);
  }

  // Reads every usage row in r_id order through a read-only connection.
  std::vector<UsageRow> usage_rows() {
    common::DatabasePair pair(common::Program::hublo);
    EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
    std::vector<UsageRow> rows;
    auto& rs = pair.recordset;
    EXPECT_TRUE(rs.open_table_ordered("t_syjl", "r_id asc"));
    for (int i = rs.record_count(); i > 0; --i) {
      rows.push_back({rs.read_field(2), rs.read_field(3), rs.read_field(4)});
      rs.next_record();
    }
    common::close_database(pair);
    return rows;
  }

  // Any earlier window is replaced: make_unique builds the new one first, and the unique_ptr
  // assignment then destroys the old, so for a moment both exist.
  manuscripts::manuscript_window& open(const std::string& rights, const std::string& name = "clerk") {
    window = std::make_unique<manuscripts::manuscript_window>(name, rights);
    platform::show_window(window.get(), false);
    return *window;
  }

  std::unique_ptr<manuscripts::manuscript_window> window;
};

TEST_F(MainWindow, LaidOutAsDesigned) {
  auto& w = open("管理员");
  EXPECT_EQ(w.windowTitle(), "稿件管理");
  EXPECT_EQ(w.size(), QSize(662, 496));
  // 25 entries: separators at the even indices 0 to 24 and the twelve buttons at the odd indices 1
  // to 23, so entry i shows captions[i / 2]; entry 7, for example, shows captions[3], 稿件摘要.
  EXPECT_EQ(w.toolbar->entry_count(), 25);
  const char* captions[] = {"稿件登记", "送审",         "稿件处置", "稿件摘要", "查询稿件", "待发信件",
                            "拟制目录", "定制目录",     "稿件统计", "打印作者地址", "使用说明", "退出"};
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.toolbar->entry(i)->isSeparator(), i % 2 == 0);
    if (i % 2) {
      EXPECT_EQ(w.toolbar->entry(i)->text(), QString::fromUtf8(captions[i / 2]));
    }
  }
  const QStringList tops = {" 建  档 ", " 查  询 ", " 组  版 ", " 工  具 ", " 帮  助 "};
  // menu_item gives nullptr for a caption it cannot find, which would fail the check here.
  for (const QString& top : tops) EXPECT_NE(w.menu_item(top), nullptr) << top.toStdString();
  EXPECT_FALSE(w.menu_item("疑难解答")->isEnabled());
  EXPECT_FALSE(w.menu_item("检查更新")->isEnabled());
  // The area sits at (6, 44) and is 17 pixels narrower and 122 shorter than the window.
  EXPECT_EQ(w.registration_area->geometry(), QRect(6, 44, 662 - 17, 496 - 122));

  // Growing the window by 40 by 30 must grow the area by exactly the same amount, keeping those
  // margins.
  w.resize(662 + 40, 496 + 30);
  // processEvents lets the resize reach the window before the area is measured.
  QCoreApplication::processEvents();
  EXPECT_EQ(w.registration_area->size(), QSize(662 + 40 - 17, 496 + 30 - 122));
}

TEST_F(MainWindow, RestrictionsByRightsAndExperts) {
  struct Case {
    const char* rights;
    int experts;
    bool file_and_layout;      // " 建  档 " and " 组  版 " usable
    bool review_items;         // 稿件送审, 催审转审, 审回登记
    std::map<int, int> states;  // toolbar button -> state bits (others 0)
  };
  // State 4 goes with rights other than 管理员 and 建档员 (查阅员 or an empty string), and state 20 goes
  // with button 3 when no expert is on file. Since 20 = 16 + 4 already holds the 4 bit, 查阅员 with
  // no expert still shows 20 on button 3.
  const std::vector<Case> cases = {
      {"管理员", 1, true, true, {}},
      {"建档员", 3, true, true, {}},
      {"管理员", 0, true, false, {{3, 20}}},
      {"建档员", 0, true, false, {{3, 20}}},
      {"查阅员", 2, false, false, {{1, 4}, {3, 4}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
      {"", 2, false, false, {{1, 4}, {3, 4}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
      {"查阅员", 0, false, false, {{1, 4}, {3, 20}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
  };
  // The database lasts from case to case, so experts are only added up to the count a case needs.
  // The cases are ordered so that the count never has to fall to a nonzero value: 1, 3, 0
  // (emptied), 0, 2, 2, 0 (emptied).
  int on_file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rights) + " with " + std::to_string(c.experts) + " experts");
    if (c.experts == 0 && on_file > 0) {
      common::DatabasePair pair(common::Program::hublo);
      ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
      ASSERT_TRUE(pair.recordset.open_table("t_zhuanjia"));
      ASSERT_TRUE(pair.recordset.delete_records(3));
      common::close_database(pair);
      on_file = 0;
    }
    if (c.experts > on_file) {
      add_experts(c.experts - on_file);
      on_file = c.experts;
    }

    // Each case builds a new window, so the restrictions are worked out again from that case's
    // rights and experts.
    auto& w = open(c.rights);
    EXPECT_EQ(w.expert_count(), c.experts);
    for (const char* top : {" 建  档 ", " 组  版 "}) EXPECT_EQ(w.menu_item(top)->isEnabled(), c.file_and_layout);
    for (const char* item : {"稿件登记", "稿件处置", "稿件摘要", "初拟目录", "定制目录"})
      EXPECT_EQ(w.menu_item(item)->isEnabled(), c.file_and_layout) << item;
    for (const char* item : {"稿件送审", "催审转审", "审回登记"})
      EXPECT_EQ(w.menu_item(item)->isEnabled(), c.review_items) << item;
    // Never restricted.
    for (const char* top : {" 查  询 ", " 工  具 ", " 帮  助 "}) EXPECT_TRUE(w.menu_item(top)->isEnabled());
    for (const char* item : {"稿件信息", "历史记录", "数据备份", "关于", "退出"})
      EXPECT_TRUE(w.menu_item(item)->isEnabled()) << item;
    // Only an administrator may put the backup copy over the live data.
    EXPECT_EQ(w.menu_item("数据恢复")->isEnabled(), std::string(c.rights) == "管理员");
    // Buttons are the odd entries 1 to 23; a button the case does not list must show state 0 and
    // be enabled, and a listed one must be disabled.
    for (int b = 1; b <= 23; b += 2) {
      const int bits = c.states.count(b) ? c.states.at(b) : 0;
      EXPECT_EQ(w.toolbar->button_state(b), bits) << "button " << b;
      EXPECT_EQ(w.toolbar->is_button_enabled(b), bits == 0) << "button " << b;
    }
  }
}

TEST_F(MainWindow, UsageRowsOfStartRegistrationAndEnd) {
  auto& w = open("建档员", "zhang");
  // Button 1 is 稿件登记 (captions[0]).
  w.toolbar->click(1);
  ASSERT_TRUE(platform::window_exists(w.registration()));
  w.open_registration();  // already open: nothing
  // Registration is opened three ways here, yet the expected rows hold a single 进行稿件登记, so the two
  // later openings add no row of that kind.
  w.menu_item("稿件登记")->trigger();
  try {
    // 退出 ends the program, which arrives here as a ProgramEnded exception with code 0.
    w.menu_item("退出")->trigger();
    FAIL() << "the program did not end";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  // Rows written by the main window carry empty rights, and rows written by the registration
  // window carry 建档员.
  EXPECT_EQ(usage_rows(), (std::vector<UsageRow>{{"zhang", "", "进行稿件管理"},
                                                 {"zhang", "", "稿件登记"},
                                                 {"zhang", "建档员", "进行稿件登记"},
                                                 {"zhang", "建档员", "结束稿件登记"}}));
  // Ending the program also drops the window's database connection.
  EXPECT_FALSE(w.database().connection.is_connected());
}

TEST_F(MainWindow, ToolbarIndicesThatNameNothingEndTheProgram) {
  auto& w = open("管理员");
  // 23 is the 退出 button (captions[11]), 24 is the last separator, and 99 lies past all 25 entries.
  for (int index : {23, 24, 99}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(w.dispatch_main_toolbar(index), ProgramEnded);
  }
}

// At the toolbar's own 576 pixels no button may hide behind Qt's overflow arrow.
TEST_F(MainWindow, EveryToolbarButtonIsVisible) {
  auto& w = open("管理员");
  QCoreApplication::processEvents();
  // The checks below hold for the toolbar's width at the default window size.
  ASSERT_EQ(w.toolbar->width(), 576);
  for (int i = 1; i < w.toolbar->entry_count(); i += 2) {
    SCOPED_TRACE(w.toolbar->entry(i)->text().toStdString());
    QWidget* button = w.toolbar->widgetForAction(w.toolbar->entry(i));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // The button's whole rectangle must lie inside the toolbar, not just part of it.
    EXPECT_TRUE(w.toolbar->rect().contains(button->geometry()));
    // The caption is not cut either.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(w.toolbar->entry(i)->text()));
  }
  // qt_toolbar_ext_button is the object name Qt gives a QToolBar's overflow arrow.
  for (auto* arrow : w.toolbar->findChildren<QToolButton*>("qt_toolbar_ext_button"))
    EXPECT_FALSE(arrow->isVisible());
}

// Each menu item and toolbar button starts its program from the program folder with the
// operator's name and its own word; the rights go to no program.
TEST_F(MainWindow, MenuItemsAndButtonsLaunchTheirPrograms) {
  struct Case {
    const char* item;  // menu caption, or nullptr for the toolbar button
    int button;
    const char* program;
    std::vector<std::string> words;
  };
  // The two words for lettrin come from common; every other word is written out in the cases.
  const std::string pending = common::pending_letters_mode_word, sent = common::sent_log_mode_word;
  const std::vector<Case> cases = {
      {"稿件送审", 0, "revion", {"zhang", "RvSd"}},     {"催审转审", 0, "urgelo", {"zhang", "UrG"}},
      {"审回登记", 0, "returo", {"zhang", "RtRg"}},     {"稿件处置", 0, "dispona", {"zhang", "DsPo"}},
      {"稿件摘要", 0, "summara", {"zhang", "SmRy"}},    {"稿件信息", 0, "findura", {"zhang", "FdQr"}},
      {"待发信件", 0, "lettrin", {"zhang", pending}},   {"信件信息", 0, "lettrin", {"zhang", sent}},
      {"文章摘要", 0, "abstrim", {"zhang", "AbSt"}},    {"期刊目次", 0, "tocana", {"zhang", "TcIs"}},
      {"初拟目录", 0, "layvo", {"zhang", "LyDr"}},      {"定制目录", 0, "layvo", {"zhang", "LyCs"}},
      {"统计", 0, "statro", {"zhang", "Tj"}},           {"网页", 0, "exporo", {"zhang", "XpWb"}},
      {"作者邮件地址", 0, "exporo", {"zhang", "XpMl"}}, {"打印作者地址", 0, "labelor", {"zhang", "LbAdRs"}},
      {"如何使用", 0, "helpvan", {"use"}},
      {nullptr, 3, "revion", {"zhang", "RvSd"}},        {nullptr, 5, "dispona", {"zhang", "DsPo"}},
      {nullptr, 7, "summara", {"zhang", "SmRy"}},       {nullptr, 9, "findura", {"zhang", "FdQr"}},
      {nullptr, 11, "lettrin", {"zhang", pending}},     {nullptr, 13, "layvo", {"zhang", "LyDr"}},
      {nullptr, 15, "layvo", {"zhang", "LyCs"}},        {nullptr, 17, "statro", {"zhang", "Tj"}},
      {nullptr, 19, "labelor", {"zhang", "LbAdRs"}},    {nullptr, 21, "helpvan", {"use"}},
  };
  // One expert keeps the review items enabled, since they are disabled with none on file.
  add_experts(1);
  auto& w = open("管理员", "zhang");
  test_support::ScriptedMessages boxes;  // a launch shows nothing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item ? c.item : "button " + std::to_string(c.button));
    test_support::write_recording_stub(folder.path(), c.program);
    if (c.item)
      w.menu_item(c.item)->trigger();
    else
      w.toolbar->click(c.button);
    // The arguments are compared as a whole list: the operator's name, then the program's word;
    // helpvan gets only "use", without the operator.
    EXPECT_EQ(test_support::recorded_arguments(folder.path(), c.program), c.words);
  }
  // 疑难解答 and 检查更新 stay disabled.
  EXPECT_FALSE(w.menu_item("疑难解答")->isEnabled());
  EXPECT_FALSE(w.menu_item("检查更新")->isEnabled());
  // A program that is missing starts nothing and shows nothing.
  ASSERT_TRUE(platform::delete_file(folder.file("statro")));
  w.menu_item("统计")->trigger();
  EXPECT_FALSE(test_support::recorded_arguments(folder.path(), "statro", 300));
}

// A database that cannot be opened is reported at start; the window still comes up, and nothing
// is taken from the failed read (a save's leftover file stays for a later start to settle).
TEST_F(MainWindow, ADatabaseThatCannotBeOpenedIsReported) {
  // Overwriting the database file with plain text makes the open at start fail.
  std::ofstream(folder.database(), std::ios::binary | std::ios::trunc) << "not a database";
  // Named like a save's temporary letter from a machine called other. It has to survive, because a
  // failed read cannot tell whether its number was stored.
  const std::string leftover = folder.file("tmp/.sghz20260001.txt~other~1.saving");
  std::ofstream(leftover) << "letter";
  test_support::ScriptedMessages boxes;
  boxes.expect("数据库没有连接！", 16, "提示：");
  auto& w = open("管理员");
  boxes.verify();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(platform::file_exists(leftover));
}

TEST_F(MainWindow, BackupAndRestoreFromTheMenu) {
  auto& w = open("管理员");
  // A connection of another program, through which the test sees a restore reach other connections
  // as well as the window's own.
  common::DatabasePair other(common::Program::tollux);
  ASSERT_TRUE(common::open_database(other, common::mode_read_write));
  // Counts the t_zhuanjia rows through the given connection and closes the recordset again.
  auto experts = [&](common::DatabasePair& pair) {
    EXPECT_TRUE(pair.recordset.open_table("t_zhuanjia"));
    const int n = pair.recordset.record_count();
    pair.recordset.close_recordset();
    return n;
  };
  const std::string copy = folder.file("backup/qkssjk.mdb");
  test_support::ScriptedMessages boxes;

  // No copy yet: no question.
  boxes.expect("数据恢复失败！", 64, "提示：");
  w.menu_item("数据恢复")->trigger();
  boxes.verify();

  boxes.expect("数据备份完成！", 64, "提示：");
  w.menu_item("数据备份")->trigger();
  boxes.verify();
  ASSERT_TRUE(platform::file_exists(copy));
  add_experts(2);  // changed after the backup, by another program
  // The question quotes the copy's own file time, so the expected text is built from that time.
  const QString question =
      "系统数据将恢复至" + QString::fromStdString(platform::date_time_text(*platform::file_time(copy))) + "确定吗？";

  // Answering no leaves the two experts added after the backup in place.
  boxes.expect(question, 36, "询问？", platform::ANSWER_NO);
  w.menu_item("数据恢复")->trigger();
  boxes.verify();
  EXPECT_EQ(experts(other), 2);

  // Answering yes puts the copy back, so both connections then count the copy's zero experts.
  boxes.expect(question, 36, "询问？", platform::ANSWER_YES);
  boxes.expect("数据恢复成功！", 64, "提示：");
  w.menu_item("数据恢复")->trigger();
  boxes.verify();
  EXPECT_EQ(experts(other), 0);
  EXPECT_EQ(experts(w.database()), 0);
  // The program's connection goes on storing.
  EXPECT_TRUE(common::append_usage_row(w.database().recordset, "zhang", "", "after restore"));

  // A copy that is not the office's database is not offered: damaged, under another key, emptied,
  // or a database of the right key without the office's tables.
  add_experts(1);
  const std::function<void()> not_the_office[] = {
      [&] { std::ofstream(copy, std::ios::binary | std::ios::trunc) << "damaged"; },
      [&] {
        ASSERT_TRUE(platform::create_database(copy, "another key", "CREATE TABLE t_zhuanjia (p_bianhao INTEGER)",
                                              nullptr, true));
      },
      [&] { std::ofstream(copy, std::ios::binary | std::ios::trunc); },
      [&] {
        // The right key, but only the t_zhuanjia table is in the database.
        ASSERT_TRUE(platform::create_database(copy, platform::setting(platform::settings::database_key),
                                              "CREATE TABLE t_zhuanjia (p_bianhao INTEGER)", nullptr, true));
      },
  };
  // Each bad copy must get the failure box and leave both connections still counting one expert.
  for (const auto& make : not_the_office) {
    make();
    boxes.expect("数据恢复失败！", 64, "提示：");
    w.menu_item("数据恢复")->trigger();
    boxes.verify();
    EXPECT_EQ(experts(other), 1);
    EXPECT_EQ(experts(w.database()), 1);
  }

  // A backup that cannot be written says so.
  ::setenv("OFFICE_BACKUP_FILE", folder.file("missing/qkssjk.mdb").c_str(), 1);
  boxes.expect("数据备份失败！", 64, "提示：");
  w.menu_item("数据备份")->trigger();
  ::unsetenv("OFFICE_BACKUP_FILE");
}

TEST_F(MainWindow, RegistrationWindowFollowsTheArea) {
  test_support::ScriptedMessages boxes;
  auto& w = open("管理员");
  w.open_registration();
  auto* reg = w.registration();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->windowTitle(), "稿件登记");
  // The registration window is a child of the main window's client area, so it moves with that
  // area.
  EXPECT_EQ(reg->parentWidget(), w.client());
  const QRect area = w.registration_area->geometry();
  // Inset 4 pixels from the area's top-left corner, and therefore 4 pixels smaller in each
  // direction.
  EXPECT_EQ(reg->geometry(), QRect(area.left() + 4, area.top() + 4, area.width() - 4, area.height() - 4));
  const QSize before = reg->size(), label = reg->title_label->size(), grid = reg->sheet->size();
  EXPECT_EQ(label, QSize(before.width() - 24, before.height() - 100));
  EXPECT_EQ(grid, QSize(before.width() - 40, before.height() - 140));
  // An eighth of the grid width less 4, with integer division. With the 601-pixel grid of the
  // default size, 601 / 8 - 4 = 71; after the resize below, 681 / 8 - 4 = 81.
  EXPECT_EQ(reg->sheet->column_width_of(0), grid.width() / 8 - 4);

  w.resize(w.width() + 80, w.height() + 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(reg->size(), before + QSize(80, 50));
  EXPECT_EQ(reg->title_label->size(), label + QSize(80, 50));
  EXPECT_EQ(reg->sheet->size(), grid + QSize(80, 50));
  EXPECT_EQ(reg->sheet->column_width_of(5), (grid.width() + 80) / 8 - 4);
  // Centres a 176-pixel label across the window: with a 721-pixel window, x = (721 - 176) / 2 =
  // 272.
  EXPECT_EQ(reg->saving_label->x(), (reg->width() - 176) / 2);
  // Places the label 30 pixels above the grid's vertical middle.
  EXPECT_EQ(reg->saving_label->y(), reg->sheet->y() + reg->sheet->height() / 2 - 30);

  // A resize of the registration window itself puts it back over the area.
  reg->resize(100, 100);
  QCoreApplication::processEvents();
  // The window returns to the area's size, not to the size it was asked for.
  EXPECT_EQ(reg->size(), before + QSize(80, 50));
}

TEST_F(MainWindow, AboutWindow) {
  auto& w = open("管理员");
  QString caption;
  QSize size;
  QString product;
  // A zero-time timer fires inside the about window's modal loop, records what the window shows
  // and closes it, and that close lets trigger return.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->objectName() == "manuscript_about_window") {
        caption = top->windowTitle();
        size = top->size();
        for (QLabel* l : top->findChildren<QLabel*>())
          if (!l->text().isEmpty()) product = l->text();
        top->close();
      }
  });
  w.menu_item("关于")->trigger();  // modal: returns when the window closes
  EXPECT_EQ(caption, "关于");
  EXPECT_EQ(size, QSize(403, 309));
  EXPECT_EQ(product, "Merovane");
}

}  // namespace
