// The main window of mavrel: its menu and toolbar, the restrictions by rights and by the count of
// experts, its usage rows, the registration window laid over its area, and the about window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <map>
#include <memory>
#include <set>

#include "common/database.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/registration_window.h"
#include "platform/dates.h"
#include "platform/program.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"

namespace {

struct ProgramEnded {
  int code;
};

struct UsageRow {
  std::string operator_name, rights, action;
  bool operator==(const UsageRow&) const = default;
};

class MainWindow : public test_support::ProgramFolderTest {
 protected:
  void SetUp() override {
    platform::set_end_program_handler([](int code) { throw ProgramEnded{code}; });
    platform::set_clock([] { return platform::DateTime{2026, 3, 8, 10, 30, 0}; });
  }
  void TearDown() override {
    window.reset();
    platform::reset_end_program_handler();
    platform::set_clock({});
  }

  void add_experts(int n) {
    common::DatabasePair pair(common::Program::hublo);
    ASSERT_TRUE(common::open_database(pair, common::mode_read_write));
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(pair.recordset.open_recordset("t_zhuanjia", "p_bianhao=0"));
      pair.recordset.add_record();
      pair.recordset.write_field("p_xingming", "专家" + std::to_string(i));
      ASSERT_TRUE(pair.recordset.update_record());
    }
    common::close_database(pair);
  }

  std::vector<UsageRow> usage_rows() {
    common::DatabasePair pair(common::Program::hublo);
    EXPECT_TRUE(common::open_database(pair, common::mode_read_only));
    std::vector<UsageRow> rows;
    auto& rs = pair.recordset;
    rs.open_table_ordered("t_syjl", "r_id asc");
    for (int i = rs.record_count(); i > 0; --i) {
      rows.push_back({rs.read_field(2), rs.read_field(3), rs.read_field(4)});
      rs.next_record();
    }
    common::close_database(pair);
    return rows;
  }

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
  EXPECT_EQ(w.工具条1->entry_count(), 25);
  const char* captions[] = {"稿件登记", "送审",         "稿件处置", "稿件摘要", "查询稿件", "待发信件",
                            "拟制目录", "定制目录",     "稿件统计", "打印作者地址", "使用说明", "退出"};
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.工具条1->entry(i)->isSeparator(), i % 2 == 0);
    if (i % 2) {
      EXPECT_EQ(w.工具条1->entry(i)->text(), QString::fromUtf8(captions[i / 2]));
    }
  }
  const QStringList tops = {" 建  档 ", " 查  询 ", " 组  版 ", " 工  具 ", " 帮  助 "};
  for (const QString& top : tops) EXPECT_NE(w.menu_item(top), nullptr) << top.toStdString();
  EXPECT_FALSE(w.menu_item("疑难解答")->isEnabled());
  EXPECT_FALSE(w.menu_item("检查更新")->isEnabled());
  EXPECT_EQ(w.标签2->geometry(), QRect(6, 44, 662 - 17, 496 - 122));

  w.resize(662 + 40, 496 + 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(w.标签2->size(), QSize(662 + 40 - 17, 496 + 30 - 122));
}

TEST_F(MainWindow, RestrictionsByRightsAndExperts) {
  struct Case {
    const char* rights;
    int experts;
    bool file_and_layout;      // " 建  档 " and " 组  版 " usable
    bool review_items;         // 稿件送审, 催审转审, 审回登记
    std::map<int, int> states;  // toolbar button -> state bits (others 0)
  };
  const std::vector<Case> cases = {
      {"管理员", 1, true, true, {}},
      {"建档员", 3, true, true, {}},
      {"管理员", 0, true, false, {{3, 20}}},
      {"建档员", 0, true, false, {{3, 20}}},
      {"查阅员", 2, false, false, {{1, 4}, {3, 4}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
      {"", 2, false, false, {{1, 4}, {3, 4}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
      {"查阅员", 0, false, false, {{1, 4}, {3, 20}, {5, 4}, {7, 4}, {13, 4}, {15, 4}}},
  };
  int on_file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rights) + " with " + std::to_string(c.experts) + " experts");
    if (c.experts == 0 && on_file > 0) {
      common::DatabasePair pair(common::Program::hublo);
      common::open_database(pair, common::mode_read_write);
      pair.recordset.open_table("t_zhuanjia");
      pair.recordset.delete_records(3);
      common::close_database(pair);
      on_file = 0;
    }
    if (c.experts > on_file) {
      add_experts(c.experts - on_file);
      on_file = c.experts;
    }

    auto& w = open(c.rights);
    EXPECT_EQ(w.expert_count(), c.experts);
    for (const char* top : {" 建  档 ", " 组  版 "}) EXPECT_EQ(w.menu_item(top)->isEnabled(), c.file_and_layout);
    for (const char* item : {"稿件登记", "稿件处置", "稿件摘要", "初拟目录", "定制目录"})
      EXPECT_EQ(w.menu_item(item)->isEnabled(), c.file_and_layout) << item;
    for (const char* item : {"稿件送审", "催审转审", "审回登记"})
      EXPECT_EQ(w.menu_item(item)->isEnabled(), c.review_items) << item;
    // Never restricted.
    for (const char* top : {" 查  询 ", " 工  具 ", " 帮  助 "}) EXPECT_TRUE(w.menu_item(top)->isEnabled());
    for (const char* item : {"稿件信息", "历史记录", "数据恢复", "关于", "退出"})
      EXPECT_TRUE(w.menu_item(item)->isEnabled()) << item;
    for (int b = 1; b <= 23; b += 2) {
      const int bits = c.states.count(b) ? c.states.at(b) : 0;
      EXPECT_EQ(w.工具条1->button_state(b), bits) << "button " << b;
      EXPECT_EQ(w.工具条1->is_button_enabled(b), bits == 0) << "button " << b;
    }
  }
}

TEST_F(MainWindow, UsageRowsOfStartRegistrationAndEnd) {
  auto& w = open("建档员", "zhang");
  w.工具条1->click(1);
  ASSERT_TRUE(platform::window_exists(w.registration()));
  w.open_registration();  // already open: nothing
  w.menu_item("稿件登记")->trigger();
  try {
    w.menu_item("退出")->trigger();
    FAIL() << "the program did not end";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(usage_rows(), (std::vector<UsageRow>{{"zhang", "", "进行稿件管理"},
                                                 {"zhang", "", "稿件登记"},
                                                 {"zhang", "建档员", "进行稿件登记"},
                                                 {"zhang", "建档员", "结束稿件登记"}}));
  EXPECT_FALSE(w.database().connection.is_connected());
}

TEST_F(MainWindow, ToolbarIndicesThatNameNothingEndTheProgram) {
  auto& w = open("管理员");
  for (int b : {3, 5, 21}) w.dispatch_main_toolbar(b);  // tool launches: nothing yet
  for (int index : {23, 24, 99}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(w.dispatch_main_toolbar(index), ProgramEnded);
  }
}

TEST_F(MainWindow, RegistrationWindowFollowsTheArea) {
  test_support::ScriptedMessages boxes;
  auto& w = open("管理员");
  w.open_registration();
  auto* reg = w.registration();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->windowTitle(), "稿件登记");
  EXPECT_EQ(reg->parentWidget(), w.client());
  const QRect area = w.标签2->geometry();
  EXPECT_EQ(reg->geometry(), QRect(area.left() + 4, area.top() + 4, area.width() - 4, area.height() - 4));
  const QSize before = reg->size(), label = reg->标签1->size(), grid = reg->高级表格1->size();
  EXPECT_EQ(label, QSize(before.width() - 24, before.height() - 100));
  EXPECT_EQ(grid, QSize(before.width() - 40, before.height() - 140));
  EXPECT_EQ(reg->高级表格1->column_width_of(0), grid.width() / 8 - 4);

  w.resize(w.width() + 80, w.height() + 50);
  QCoreApplication::processEvents();
  EXPECT_EQ(reg->size(), before + QSize(80, 50));
  EXPECT_EQ(reg->标签1->size(), label + QSize(80, 50));
  EXPECT_EQ(reg->高级表格1->size(), grid + QSize(80, 50));
  EXPECT_EQ(reg->高级表格1->column_width_of(5), (grid.width() + 80) / 8 - 4);
  EXPECT_EQ(reg->标签3->x(), (reg->width() - 176) / 2);
  EXPECT_EQ(reg->标签3->y(), reg->高级表格1->y() + reg->高级表格1->height() / 2 - 30);

  // A resize of the registration window itself puts it back over the area.
  reg->resize(100, 100);
  QCoreApplication::processEvents();
  EXPECT_EQ(reg->size(), before + QSize(80, 50));
}

TEST_F(MainWindow, AboutWindow) {
  auto& w = open("管理员");
  QString caption;
  QSize size;
  QString product;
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

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  return RUN_ALL_TESTS();
}
