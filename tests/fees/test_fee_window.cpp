// The fee window offscreen, driven through its controls on a seeded database: start-up lists,
// switching pages, entry with proposed amounts, saving, the query and the statistics.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>

#include <array>
#include <map>

#include "common/database.h"
#include "common/schema.h"
#include "fees/fee_window.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/printing.h"
#include "tests/support/test_database.h"
#include "tests/support/program_folder.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

namespace {

using test_support::ScriptedMessages;
// Information messages are expected with this icon; refusals and failed reads or saves are
// expected with platform::MB_ERROR instead, each with the title the window gives them.
constexpr int kInfo = platform::MB_INFORMATION;

using test_support::Fields;

// Direct access to the test's database, for seeding and for reading back.
using Db = test_support::TestDatabase;

// Seeds one t_gjxx row. The default status "待审" has no "已刊登于" prefix, so such a manuscript belongs
// to no issue and counts only in the statistics by submission.
void add_manuscript(Db& db, const std::string& number, const std::string& pages,
                    const std::string& author, const std::string& organisation,
                    const std::string& status = "待审") {
  db.add("t_gjxx", {{"a_bianhao", number}, {"a_yeshu", pages}, {"a_diyizuozhe", author},
                    {"a_danwei", organisation}, {"a_zhuangtai", status}});
}

// Seeds one t_fyjl record. Organisation "单位" and handler "钱" are fixed so that a query result row
// can be compared whole. The author is stored in zz, which the query by author matches.
void add_fee(Db& db, const std::string& shouzhi, const std::string& date, const std::string& number,
             const std::string& kind, const std::string& amount, const std::string& author = "") {
  db.add("t_fyjl", {{"shouzhi", shouzhi}, {"riqi", date}, {"gjbh", number}, {"zz", author},
                    {"fylb", kind}, {"sl", amount}, {"dw", "单位"}, {"jbr", "钱"}, {"bz", ""}});
}

// Collects every column of row r. In the three grids here, row 0 is the header row and data begins
// at row 1.
QStringList row_of(platform::Grid* g, int r) {
  QStringList out;
  for (int c = 0; c < g->grid_column_count(); ++c) out << g->get_cell(r, c);
  return out;
}

// Each test gets a program folder of its own. The clock is fixed at 2024-05-06, so every new entry
// row is dated "2024-05-06" and the year lists begin with 2024.
class FeeWindow : public test_support::ProgramFolderTest {
 protected:
  test_support::FixedClock clock{{2024, 5, 6, 10, 0, 0}};

  // Builds the window for the given user name, which reaches the usage log when the window closes.
  // Controls are looked up by object name, and the check uses EXPECT because gtest allows ASSERT
  // only in functions returning void. Tests seed the database before calling this, since lists and
  // defaults are read while the window is built.
  std::unique_ptr<fees::fee_window> open_window() {
    auto w = std::make_unique<fees::fee_window>("zhang");
    grid1 = w->findChild<platform::Grid*>("高级表格1");
    grid2 = w->findChild<platform::Grid*>("高级表格2");
    grid3 = w->findChild<platform::Grid*>("高级表格3");
    toolbar = w->findChild<platform::ImageToolbar*>("工具条1");
    tabs = w->findChild<platform::TabControl*>("选择夹1");
    year = w->findChild<platform::ComboBox*>("组合框1");
    author = w->findChild<platform::ComboBox*>("组合框2");
    issue = w->findChild<platform::ComboBox*>("组合框3");
    stat_year = w->findChild<platform::ComboBox*>("组合框4");
    handlers = w->findChild<platform::WorkList*>("经办人列表");
    entry_box = w->findChild<QGroupBox*>("分组框1");
    EXPECT_TRUE(grid1 && grid2 && grid3 && toolbar && tabs && year && author && issue &&
                stat_year && handlers && entry_box);
    return w;
  }
  // t_dh holds the ";"-separated parameters, of which elements one, two and four become the
  // registration fee, review fee and page rate. For example, "100;200;30;50" gives 100, 200 and
  // 50, and a missing fourth element gives "0".
  void seed_parameters(const std::string& parameters) {
    Db db;
    db.add("t_regist", {{"t_id", "qkcs"}, {"t_dh", parameters}});
  }
  // The operator chooses item i of a combo box.
  static void choose(platform::ComboBox* combo, const QString& text) {
    // A missing item fails the ASSERT, which returns from this void function before any index is
    // set.
    const int i = combo->find_exact(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
  }
  // The expected message must appear while msgs lives, that is, before this returns. Pressing the
  // statistics button first shows page 2, whose earlier rows stay until 按钮1 computes new ones.
  // 单选框3 selects the statistics by submission and 单选框4 those by publication.
  void run_statistics(fees::fee_window& w, const QString& selection, bool by_submission,
                      const char* message) {
    ScriptedMessages msgs;
    msgs.expect(message, kInfo, "提示：");
    toolbar->click(fees::fee_window::statistics_button);
    stat_year->select_index(stat_year->find_exact(selection));
    w.findChild<platform::RadioButton*>(by_submission ? "单选框3" : "单选框4")->click();
    w.findChild<platform::Button*>("按钮1")->click();
  }
  // Starts at 1 to skip the header row "统计项 / 收人/元 / 支出/元".
  std::vector<QStringList> statistics_rows() {
    std::vector<QStringList> out;
    for (int r = 1; r < grid3->grid_row_count(); ++r) out.push_back(row_of(grid3, r));
    return out;
  }

  // These child controls are destroyed with their window, so after w.reset() they dangle until
  // open_window() looks them up again.
  platform::Grid *grid1 = nullptr, *grid2 = nullptr, *grid3 = nullptr;
  platform::ImageToolbar* toolbar = nullptr;
  platform::TabControl* tabs = nullptr;
  platform::ComboBox *year = nullptr, *author = nullptr, *issue = nullptr, *stat_year = nullptr;
  platform::WorkList* handlers = nullptr;
  QGroupBox* entry_box = nullptr;
};

// ---- start-up, switching, closing ---------------------------------------------------------------

TEST_F(FeeWindow, StartUpFillsYearListsHandlersAndDefaults) {
  seed_parameters("100;200;30;50;80;0001;1");
  {
    Db db;
    // Manuscripts exist in 2024, 2023 and 2021. 2022 has none, so the year list ends after 2023
    // and 2021 is never offered.
    for (const char* n : {"20240001", "20230001", "20210001"}) add_manuscript(db, n, "1", "甲", "乙");
    // " 李四 " is listed trimmed, and the handler list comes out in another order than the one
    // stored.
    for (const char* name : {"王五", " 李四 "}) db.add("t_jbr", {{"pnm", name}});
  }
  auto w = open_window();
  EXPECT_EQ(year->items(), (QStringList{"不限", "2024", "2023"}));
  EXPECT_EQ(stat_year->items(), (QStringList{"不限", "2024", "2023"}));
  EXPECT_EQ(year->selected_index(), 0);
  EXPECT_EQ(stat_year->selected_index(), 0);
  EXPECT_EQ(handlers->items(), (QStringList{"李四", "王五"}));
  EXPECT_EQ(w->fee_defaults().registration_fee, "100");
  EXPECT_EQ(w->fee_defaults().review_fee, "200");
  EXPECT_EQ(w->fee_defaults().page_fee_rate, "50");
  EXPECT_EQ(w->windowTitle(), "费用管理");
  EXPECT_EQ(w->size(), QSize(785, 555));
  EXPECT_EQ(entry_box->title(), " 收  入 ");
  EXPECT_EQ(tabs->current_page(), 0);
  // The header row of the entry grid. Its remark column, column 7, is written in red.
  EXPECT_EQ(row_of(grid1, 0), (QStringList{"日期", "稿件编号", "单位", "作者", "类别", "数量", "经办人", "备注"}));
  EXPECT_EQ(grid1->cell_text_colour(0, 7), 0xFF0000);
  EXPECT_EQ(grid1->get_cell(1, 0), "2024-05-06");
  EXPECT_EQ(grid2->grid_column_count(), 8);
  EXPECT_EQ(row_of(grid3, 0), (QStringList{"统计项", "收人/元", "支出/元"}));
  EXPECT_TRUE(toolbar->is_button_enabled(fees::fee_window::save_button));

  w->close();
  // Opening and closing each write one t_syjl row, with the user in field 2 and the action text in
  // field 4.
  const auto log = Db().ordered("t_syjl", "r_id asc");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0][2], "zhang");
  EXPECT_EQ(log[0][4], "进行费用管理");
  EXPECT_EQ(log[1][4], "结束费用管理");
}

TEST_F(FeeWindow, NoManuscriptsAndNoParametersLeaveOnlyDefaults) {
  // A handler exists but no manuscript. With no t_regist row, every fee default reads "0", as
  // fee_defaults_from("") gives.
  Db().add("t_jbr", {{"pnm", "王五"}});
  auto w = open_window();
  EXPECT_EQ(year->items(), QStringList{"不限"});
  EXPECT_EQ(handlers->list_item_count(), 0);  // read only when manuscripts exist
  EXPECT_EQ(w->fee_defaults().registration_fee, "0");
  EXPECT_EQ(w->fee_defaults().page_fee_rate, "0");
}

TEST_F(FeeWindow, SwitchingResetsThePageShown) {
  auto w = open_window();
  // Four rows are filled. The switch to expense cuts the grid back to one entry row, dates it
  // today, clears columns 1 to 5 and keeps the handler and remark.
  grid1->set_grid_row_count(4);
  for (int c = 0; c < 8; ++c) grid1->set_cell(1, c, QString("v%1").arg(c));
  grid1->set_cell(2, 1, "20240002");

  toolbar->click(fees::fee_window::expense_button);
  EXPECT_EQ(entry_box->title(), " 支  出 ");
  EXPECT_EQ(grid1->grid_row_count(), 2);
  EXPECT_EQ(row_of(grid1, 1), (QStringList{"2024-05-06", "", "", "", "", "", "v6", "v7"}));

  // Query page: 保存 disabled, results and author/issue filters reset, year and radio kept.
  grid2->set_grid_row_count(3);
  // user_pick acts as the operator's own tab click, so the page-change handling runs.
  tabs->user_pick(1);
  EXPECT_FALSE(toolbar->is_button_enabled(fees::fee_window::save_button));
  EXPECT_EQ(toolbar->button_state(fees::fee_window::save_button), 20);
  EXPECT_EQ(grid2->grid_row_count(), 1);
  EXPECT_EQ(entry_box->title(), " 支  出 ");

  grid3->set_grid_row_count(3);
  // The second menu holds "统计" and the first holds "收入". Triggering them must switch pages and
  // mode as the toolbar does.
  for (QAction* a : w->menuBar()->actions()[1]->menu()->actions())
    if (a->text() == "统计") a->trigger();
  EXPECT_EQ(tabs->current_page(), 2);
  EXPECT_EQ(grid3->grid_row_count(), 3);  // statistics stay
  toolbar->click(fees::fee_window::save_button);  // disabled: nothing

  for (QAction* a : w->menuBar()->actions()[0]->menu()->actions())
    if (a->text() == "收入") a->trigger();
  EXPECT_EQ(entry_box->title(), " 收  入 ");
  EXPECT_EQ(tabs->current_page(), 0);
  // Back on the entry page, the save button reports the state it had at start-up.
  EXPECT_EQ(toolbar->button_state(fees::fee_window::save_button), 0);
}

// ---- entry and saving ----------------------------------------------------------------------------

TEST_F(FeeWindow, EntryProposesAmountsPerFeeKind) {
  // The second element is empty, so 审理费 proposes an empty amount, while 版面费 still proposes 12
  // pages × 50 = 600.
  seed_parameters("100;;30;50;80;0001;1");
  {
    Db db;
    add_manuscript(db, "20240001", "12", "张三", "某大学");
    db.add("t_jbr", {{"pnm", "王五"}});
  }
  auto w = open_window();
  ScriptedMessages msgs;
  // The number is looked up without its spaces, but the cell keeps the text as typed. Organisation
  // and author fill columns 2 and 3.
  grid1->user_edit(1, 1, "  20240001 ");
  EXPECT_EQ(row_of(grid1, 1).mid(1, 3), (QStringList{"  20240001 ", "某大学", "张三"}));
  EXPECT_EQ(w->entry_page_count(1), "12");

  // The fee kinds of the mode are offered; each proposes its amount.
  grid1->user_move(1, 4);
  EXPECT_EQ(grid1->cell_choices(), (QStringList{"注册费", "审理费", "版面费"}));
  EXPECT_EQ(grid1->column_input(4), platform::InputKind::DropDown);
  EXPECT_EQ(grid1->grid_row_count(), 3);  // the row with a number got a new row below it
  EXPECT_EQ(grid1->get_cell(2, 0), "2024-05-06");
  grid1->user_move(1, 5);
  EXPECT_EQ(grid1->grid_row_count(), 3);  // no further row until that one has a number

  // "稿费" is no income kind, so it proposes nothing and the cell keeps the 600 left by 版面费.
  const std::vector<std::pair<QString, QString>> kinds = {
      {"注册费", "100"}, {"审理费", ""}, {"版面费", "600"}, {"稿费", "600"}};
  for (const auto& [kind, amount] : kinds) {
    grid1->user_edit(1, 4, kind);
    EXPECT_EQ(grid1->get_cell(1, 5), amount) << kind.toStdString();
  }

  // Columns 2 and 3 are not editable; handlers are offered in column 6.
  grid1->user_move(1, 2);
  EXPECT_FALSE(grid1->grid_editable());
  // The drop-down input of column 4 holds only while the cursor stands in that column.
  grid1->user_move(1, 6);
  EXPECT_TRUE(grid1->grid_editable());
  EXPECT_EQ(grid1->cell_choices(), QStringList{"王五"});
  EXPECT_EQ(grid1->column_input(4), platform::InputKind::Text);
  // Handlers are added by WorkItems::add_unless_first_match_is. "王" first matches "王五", which is
  // not "王", so it is added. "王五" first matches itself and is not added again.
  grid1->user_edit(1, 6, "王");  // "王五" begins with it, but is not it
  grid1->user_edit(2, 6, "王五");
  EXPECT_EQ(handlers->items(), (QStringList{"王五", "王"}));

  // A number that is not on file: the message, and neither the page count nor the organisation
  // and author of the manuscript looked up before stay with it.
  msgs.expect("没有该稿记录！", kInfo, "提示：");
  // With no page count left, 版面费 proposes "0", as proposed_amount gives for empty pages.
  grid1->user_edit(1, 1, "20249999");
  EXPECT_EQ(w->entry_page_count(1), "");
  EXPECT_EQ(row_of(grid1, 1).mid(1, 3), (QStringList{"20249999", "", ""}));
  grid1->user_edit(1, 4, "版面费");
  EXPECT_EQ(grid1->get_cell(1, 5), "0");
}

TEST_F(FeeWindow, SavingWritesKeyedRowsAndHandlers) {
  seed_parameters("100;200;30;50");
  {
    Db db;
    add_manuscript(db, "20240001", "12", "张三", "某大学");
    add_manuscript(db, "20240002", "3", "李四", "某所");
  }
  auto w = open_window();
  ScriptedMessages msgs;
  // The spaces around the number are saved away; record 1 holds "20240001".
  grid1->user_edit(1, 1, " 20240001 ");
  grid1->user_edit(1, 4, "注册费");
  grid1->user_edit(1, 6, "赵六");
  grid1->user_edit(1, 7, "备注一");
  grid1->user_edit(2, 1, "20240001");
  grid1->user_edit(2, 4, "版面费");
  // Row 3 stays without a number; row 4 below it is saved all the same.
  grid1->user_move(3, 0);
  grid1->set_grid_row_count(5);
  grid1->set_cell(4, 0, "2024-05-01");
  grid1->user_edit(4, 1, "20240002");
  grid1->user_edit(4, 4, "审理费");
  EXPECT_EQ(grid1->get_cell(4, 5), "200");

  msgs.expect("保存完毕！", kInfo, "提示：");
  toolbar->click(fees::fee_window::save_button);
  // Fields run fyid, shouzhi, riqi, gjbh, dw, zz, fylb, sl, jbr, bz. Only "赵六" is a new handler,
  // so t_jbr gets one row.
  auto rows = Db().ordered("t_fyjl", "fyid asc");
  const std::vector<std::vector<std::string>> expected = {
      {"1", "收入", "2024-05-06", "20240001", "某大学", "张三", "注册费", "100", "赵六", "备注一"},
      {"2", "收入", "2024-05-06", "20240001", "某大学", "张三", "版面费", "600", "", ""},
      {"3", "收入", "2024-05-01", "20240002", "某所", "李四", "审理费", "200", "", ""}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Db().ordered("t_jbr", "jbrid asc").size(), 1u);

  // A second save rewrites the same records.
  grid1->user_edit(1, 5, "120");
  msgs.expect("保存完毕！", kInfo, "提示：");
  toolbar->click(fees::fee_window::save_button);
  rows = Db().ordered("t_fyjl", "fyid asc");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][7], "120");
  EXPECT_EQ(Db().ordered("t_jbr", "jbrid asc"), (std::vector<std::vector<std::string>>{{"1", "赵六"}}));

  // Expense entry saves "支出".
  toolbar->click(fees::fee_window::expense_button);
  grid1->user_edit(1, 1, "20240002");
  grid1->user_move(1, 4);
  EXPECT_EQ(grid1->cell_choices(), (QStringList{"审稿费", "稿费"}));
  grid1->user_edit(1, 4, "稿费");
  grid1->user_edit(1, 5, "80.5");
  msgs.expect("保存完毕！", kInfo, "提示：");
  toolbar->click(fees::fee_window::save_button);
  rows = Db().ordered("t_fyjl", "fyid asc");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][1], "支出");
  EXPECT_EQ(rows[3][7], "80.5");
}

TEST_F(FeeWindow, AmountsAndDatesAreReadAsTypedOrRefused) {
  {
    Db db;
    add_manuscript(db, "20240001", "12", "张三", "某大学");
    add_manuscript(db, "20240002", "3", "李四", "某所");
    // Stored before amounts were checked: the statistics still count a non-number as 0.
    add_fee(db, "收入", "2024-01-02", "20240003", "审理费", "壹佰");
  }
  auto w = open_window();
  ScriptedMessages msgs;
  grid1->user_edit(1, 1, "20240001");
  grid1->user_edit(1, 4, "注册费");
  struct Amount {
    QString typed, cell;
    bool refused;
  };
  // Grouping commas, full-width digits and minus, the unit 元 and spaces are read as the number
  // they spell. A misplaced comma, Chinese numerals or trailing letters are refused with an error
  // and leave the cell empty.
  const Amount amounts[] = {
      {"1,000", "1000", false}, {"１００", "100", false},  {"1,000元", "1000", false},
      {"－2.5", "-2.5", false}, {"1,00", "", true},         {"十二", "", true},
      {"12abc", "", true},      {"1,234.5 元", "1234.5", false},
  };
  for (const Amount& a : amounts) {
    if (a.refused) msgs.expect("格式错误！", platform::MB_ERROR, "错误！");
    grid1->user_edit(1, 5, a.typed);
    EXPECT_EQ(grid1->get_cell(1, 5), a.cell) << a.typed.toStdString();
  }
  // All three refusals must have shown their message by now.
  msgs.verify();
  // Puts back the amount that row 1 is saved with.
  grid1->user_edit(1, 5, "1,000");
  // The date as typed; what is no date leaves the date as it was.
  grid1->user_edit(1, 0, "2024-3-9");
  EXPECT_EQ(grid1->get_cell(1, 0), "2024-03-09");
  // "240309" is no date the window accepts, so the earlier "2024-03-09" stays. "20240401" below is
  // accepted as 2024-04-01.
  grid1->user_edit(1, 0, "240309");
  EXPECT_EQ(grid1->get_cell(1, 0), "2024-03-09");
  grid1->user_edit(2, 1, "20240002");
  grid1->user_edit(2, 4, "审理费");
  grid1->user_edit(2, 5, "１００");
  grid1->user_edit(2, 0, "20240401");

  msgs.expect("保存完毕！", kInfo, "提示：");
  toolbar->click(fees::fee_window::save_button);
  const auto rows = Db().ordered("t_fyjl", "fyid asc");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{rows[1][2], rows[1][7]}), (std::vector<std::string>{"2024-03-09", "1000"}));
  EXPECT_EQ((std::vector<std::string>{rows[2][2], rows[2][7]}), (std::vector<std::string>{"2024-04-01", "100"}));

  msgs.expect("统计结束！", kInfo, "提示：");
  toolbar->click(fees::fee_window::statistics_button);
  stat_year->select_index(stat_year->find_exact("2024"));
  w->findChild<platform::RadioButton*>("单选框3")->click();
  w->findChild<platform::Button*>("按钮1")->click();
  ASSERT_EQ(grid3->grid_row_count(), 2);
  EXPECT_EQ(row_of(grid3, 1), (QStringList{"2024", "1100", ""}));
}

TEST_F(FeeWindow, SavingNothingOrIntoAnUnreachableDatabase) {
  auto w = open_window();
  // Nothing is expected, so any message from saving an empty grid would count as unexpected.
  ScriptedMessages msgs;  // an empty grid saves silently
  toolbar->click(fees::fee_window::save_button);
  // set_cell, unlike user_edit, runs no lookup, so the row holds only a number.
  grid1->set_cell(1, 1, "20240001");
  QFile::remove(QString::fromStdString(folder.database()));
  std::filesystem::create_directory(folder.database());  // the file is gone; a folder stands there
  msgs.expect("数据库没有连接！数据保存失败！", platform::MB_ERROR, "提示：");
  toolbar->click(fees::fee_window::save_button);
  w.reset();

  // Started on it, the window says so instead of looking like an empty office.
  msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  // A window built on the unreachable database reports this once at start and offers only "不限".
  w = open_window();
  EXPECT_EQ(year->items(), QStringList{"不限"});
}

// A table that cannot be read is said as such: never shown as an empty list, and a number that
// cannot be looked up takes no other manuscript's organisation and author.
TEST_F(FeeWindow, ReadsThatFailAreSaid) {
  {
    Db db;
    add_manuscript(db, "20240001", "1", "甲", "甲大学", "已刊登于202401");
    db.add("t_jbr", {{"pnm", "王五"}});
  }
  // Only the handler table is broken. The year list is still read, the handler list stays empty,
  // and the number lookup still works.
  folder.break_table("t_jbr");
  ScriptedMessages msgs;
  msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  auto w = open_window();
  EXPECT_EQ(year->items(), (QStringList{"不限", "2024"}));
  EXPECT_EQ(handlers->list_item_count(), 0);
  grid1->user_edit(1, 1, "20240001");
  ASSERT_EQ(row_of(grid1, 1).mid(1, 3), (QStringList{"20240001", "甲大学", "甲"}));

  folder.break_table("t_gjxx");
  msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  // The lookup fails, so columns 2 and 3 are cleared rather than keeping 甲大学 and 甲 from before.
  grid1->user_edit(1, 1, "20240002");
  EXPECT_EQ(row_of(grid1, 1).mid(1, 3), (QStringList{"20240002", "", ""}));

  toolbar->click(fees::fee_window::query_button);
  msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  // Choosing a year reads the manuscript names. The failed read reports the error and leaves only
  // "不限" in both filters.
  choose(year, "2024");
  EXPECT_EQ(author->items(), QStringList{"不限"});
  EXPECT_EQ(issue->items(), QStringList{"不限"});
  w.reset();

  msgs.expect("数据库没有连接！", platform::MB_ERROR, "提示：");
  w = open_window();
  EXPECT_EQ(year->items(), QStringList{"不限"});
}

TEST_F(FeeWindow, ALockedDatabaseStoresNoRowOfTheSave) {
  // Lock waits are shortened for this scope, so the failing save below returns quickly.
  test_support::ShortLockWaits short_waits;
  {
    Db db;
    add_fee(db, "收入", "2024-01-01", "20240001", "注册费", "50");
  }
  auto w = open_window();
  ScriptedMessages msgs;
  // No manuscript is seeded, so both number lookups answer with the not-on-file message.
  msgs.answer_next(platform::ANSWER_OK).answer_next(platform::ANSWER_OK);  // "没有该稿记录！" twice
  grid1->user_edit(1, 1, "20240001");
  grid1->user_edit(1, 4, "注册费");
  grid1->user_edit(1, 5, "70");
  grid1->user_edit(2, 1, "20240002");
  grid1->user_edit(2, 4, "审理费");
  grid1->user_edit(2, 6, "孙七");
  {
    // Another machine holds the write lock for longer than tollux waits: the save waits once and
    // names every row, none of which is stored (the handler name neither).
    test_support::OtherMachineWriting other;
    // The one message names rows 1 and 2. The record of 50 and the handler table are left as they
    // were.
    msgs.expect("第 1、2 行数据保存失败！", platform::MB_ERROR, "提示：");
    toolbar->click(fees::fee_window::save_button);
  }
  auto rows = Db().ordered("t_fyjl", "fyid asc");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][7], "50");
  EXPECT_TRUE(Db().ordered("t_jbr", "jbrid asc").empty());

  // Once the lock is gone the same rows are stored, all of them.
  msgs.expect("保存完毕！", kInfo, "提示：");
  // After this save the table holds two records: the first now reads 70, the second is numbered
  // 20240002.
  toolbar->click(fees::fee_window::save_button);
  rows = Db().ordered("t_fyjl", "fyid asc");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][7], "70");
  EXPECT_EQ(rows[1][3], "20240002");
  EXPECT_EQ(Db().ordered("t_jbr", "jbrid asc").size(), 1u);
}

TEST_F(FeeWindow, PrintsThePageShown) {
  auto w = open_window();
  platform::PrintSink sink;
  // Print jobs go to this sink in memory until it is set back to nullptr.
  platform::set_print_sink(&sink);
  {
    ScriptedMessages msgs;
    // Nothing to print: the entry row holds only its date; no query yet; no statistics yet.
    for (int button : {fees::fee_window::income_button, fees::fee_window::query_button,
                       fees::fee_window::statistics_button}) {
      toolbar->click(button);
      msgs.expect("没有可以打印的数据！", kInfo, "提示：");
      toolbar->click(fees::fee_window::print_button);
    }
    EXPECT_TRUE(sink.jobs.empty());

    // A grid whose first row has no entry in column 1 is printed all the same when any row holds
    // data: an empty first entry row, a query record without number, statistics without income.
    struct Case {
      int button;
      platform::Grid* grid;
      int row, column;
    };
    // In each case only a cell outside column 1 of the first data row is set: row 2 of the entry
    // grid, the number column of a query row, and the expense column of a statistics row. Each
    // still counts as data to print.
    for (const Case& c : {Case{fees::fee_window::income_button, grid1, 2, 1},
                          Case{fees::fee_window::query_button, grid2, 1, 0},
                          Case{fees::fee_window::statistics_button, grid3, 1, 2}}) {
      toolbar->click(c.button);
      // The grid grows only when too short, for example to three rows for the entry grid's row 2.
      c.grid->set_grid_row_count(std::max(c.grid->grid_row_count(), c.row + 1));
      c.grid->set_cell(c.row, c.column, "x");
      msgs.expect("打印完成！", kInfo, "提示：");
      toolbar->click(fees::fee_window::print_button);
    }
    ASSERT_EQ(sink.jobs.size(), 3u);
    EXPECT_EQ(sink.jobs[2].document_name, "打印收支统计结果");
    sink.jobs.clear();

    toolbar->click(fees::fee_window::income_button);
    grid1->set_cell(1, 1, "20240001");
    msgs.expect("打印完成！", kInfo, "提示：");
    toolbar->click(fees::fee_window::print_button);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].document_name, "打印收支登记表");
    ASSERT_EQ(sink.jobs[0].pages.size(), 1u);
    ASSERT_EQ(sink.jobs[0].pages[0].grids.size(), 1u);
    const auto& printed = sink.jobs[0].pages[0].grids[0];
    // The printed title carries four trailing spaces, and is set in 黑体 at size 13.
    EXPECT_EQ(printed.title, "收支登记表    ");
    EXPECT_EQ(printed.title_font, "黑体");
    EXPECT_EQ(printed.title_size, 13);
    EXPECT_EQ(printed.cells[1][1], "20240001");

    // A job whose output could not be completed is no finished print.
    sink.fail_end = true;
    // A job that starts but cannot end reports an error. A refused start reports a cancelled job
    // at the information level.
    msgs.expect("打印没有完成！", platform::MB_ERROR, "提示：");
    toolbar->click(fees::fee_window::print_button);
    sink.fail_end = false;

    sink.refuse_start = true;
    msgs.expect("打印任务取消！", kInfo, "提示：");
    toolbar->click(fees::fee_window::print_button);
  }
  platform::set_print_sink(nullptr);

  // To a PDF file, as a real job.
  const std::string pdf = folder.file("tmp/fees.pdf");
  ::setenv("OFFICE_PRINT_TO_PDF", pdf.c_str(), 1);
  {
    ScriptedMessages msgs;
    msgs.expect("打印完成！", kInfo, "提示：");
    toolbar->click(fees::fee_window::print_button);
  }
  ::unsetenv("OFFICE_PRINT_TO_PDF");
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// ---- query ---------------------------------------------------------------------------------------

class FeeQuery : public FeeWindow {
 protected:
  // The fee dates are chosen against the year filter: 20240003's fee is dated 2023-12-30 and
  // 20230009's is dated 2024-04-01. Issue 202403 holds both 20240001 and 20240002, and only
  // 20240002 has an expense record.
  void SetUp() override {
    FeeWindow::SetUp();
    Db db;
    add_manuscript(db, "20240001", "5", "张三", "甲", "已刊登于202403");
    add_manuscript(db, "20240002", "5", "李四", "乙", "已刊登于202403");
    add_manuscript(db, "20240003", "5", "张三", "丙", "已刊登于202404");
    add_manuscript(db, "20230009", "5", "王五", "丁", "已刊登于202401");
    add_fee(db, "收入", "2024-01-10", "20240001", "注册费", "100", "张三");
    add_fee(db, "收入", "2024-02-10", "20240001", "版面费", "600", "张三");
    add_fee(db, "支出", "2024-03-10", "20240002", "稿费", "80", "李四");
    add_fee(db, "收入", "2023-12-30", "20240003", "注册费", "100", "张三");
    add_fee(db, "收入", "2024-04-01", "20230009", "注册费", "90", "王五");
  }
  // The numbers and kinds of the result rows.
  std::vector<QString> results() {
    std::vector<QString> out;
    for (int r = 1; r < grid2->grid_row_count(); ++r)
      out.push_back(grid2->get_cell(r, 1) + " " + grid2->get_cell(r, 4));
    return out;
  }
};

TEST_F(FeeQuery, FourKindsOfSelection) {
  auto w = open_window();
  toolbar->click(fees::fee_window::query_button);
  auto* query = w->findChild<platform::Button*>("超级按钮1");
  auto* expense_radio = w->findChild<platform::RadioButton*>("单选框2");
  struct Case {
    bool expense;
    QString year, author, issue;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases = {
      {false, "不限", "不限", "不限",
       {"20240001 注册费", "20240001 版面费", "20240003 注册费", "20230009 注册费"}},
      {true, "不限", "不限", "不限", {"20240002 稿费"}},
      // The fee date's year, whatever the number's year.
      {false, "2024", "不限", "不限", {"20240001 注册费", "20240001 版面费", "20230009 注册费"}},
      {false, "2024", "张三", "不限", {"20240001 注册费", "20240001 版面费"}},
      // An issue lists every record of its manuscripts, income and expense alike.
      {false, "2024", "不限", "202403", {"20240001 注册费", "20240001 版面费", "20240002 稿费"}},
      {true, "2024", "不限", "202404", {"20240003 注册费"}},
  };
  // With an issue given, the issue is chosen instead of an author, and choosing it resets the
  // author to "不限".
  for (const auto& c : cases) {
    SCOPED_TRACE((c.year + "/" + c.author + "/" + c.issue).toStdString());
    if (c.expense) expense_radio->click();
    else w->findChild<platform::RadioButton*>("单选框1")->click();
    choose(year, c.year);
    // In the last case an income record dated 2023-12-30 is listed under the expense radio and
    // year 2024, because the issue selects all records of its manuscripts.
    choose(c.issue == "不限" ? author : issue, c.issue == "不限" ? c.author : c.issue);
    query->click();
    EXPECT_EQ(results(), c.expected);
  }
  // Dates as date-only text; eight columns filled.
  EXPECT_EQ(row_of(grid2, 1), (QStringList{"2023-12-30", "20240003", "单位", "张三", "注册费", "100", "钱", ""}));
}

TEST_F(FeeQuery, YearFillsAuthorsAndIssuesThatExcludeEachOther) {
  auto w = open_window();
  toolbar->click(fees::fee_window::query_button);
  choose(year, "2024");
  // By first author in the office's order (pinyin); 王五's manuscript is numbered in 2023, published
  // in 2024.
  EXPECT_EQ(author->items(), (QStringList{"不限", "李四", "王五", "张三"}));
  // Issues follow the rows in author order: 李四's 202403, 王五's 202401, then 张三's 202403 again and
  // 202404. Repeats are dropped.
  EXPECT_EQ(issue->items(), (QStringList{"不限", "202403", "202401", "202404"}));
  choose(author, "张三");
  choose(issue, "202404");
  // Author and issue exclude each other. Choosing one resets the other to index 0, "不限".
  EXPECT_EQ(author->selected_index(), 0);
  EXPECT_EQ(issue->item_text(issue->selected_index()), "202404");
  choose(author, "李四");
  EXPECT_EQ(issue->selected_index(), 0);
  EXPECT_EQ(author->item_text(author->selected_index()), "李四");

  // "不限": every first author, no issue.
  choose(year, "不限");
  // That is "不限" and three authors for four manuscripts, since 张三 appears once.
  EXPECT_EQ(author->item_count(), 4);
  EXPECT_EQ(issue->items(), QStringList{"不限"});

  // Showing the page again resets author and issue, keeps the year.
  choose(year, "2024");
  choose(author, "张三");
  // Showing the query page again resets author and issue while the year stays.
  toolbar->click(fees::fee_window::query_button);
  EXPECT_EQ(author->selected_index(), 0);
  EXPECT_EQ(year->item_text(year->selected_index()), "2024");

  ScriptedMessages msgs;
  msgs.expect("没有符合条件的费用记录！", kInfo, "提示：");
  // 张三 has no expense record, so the query leaves only the header row.
  w->findChild<platform::RadioButton*>("单选框2")->click();
  choose(author, "张三");
  w->findChild<platform::Button*>("超级按钮1")->click();
  EXPECT_EQ(grid2->grid_row_count(), 1);
}

// ---- statistics ----------------------------------------------------------------------------------

// Amounts in cents, the text written from them; the expected sums are added here in integers.
struct SeedFee {
  const char* shouzhi;
  const char* number;
  std::int64_t cents;
};
// Writes whole units and two-digit cents, for example 123456789 as "1234567.89" and 5 as "0.05".
// Every seeded amount is non-negative.
std::string amount_text(std::int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}
// Shapes a sum as the window shows it. Totals always keep two decimals. A row cell drops the
// decimals of a whole amount and one trailing zero: 5050 becomes "50.5", 20 becomes "0.2" and
// 100000 becomes "1000".
QString sum_text(std::int64_t cents, bool two_decimals) {
  if (!two_decimals && cents % 100 == 0) return QString::number(cents / 100);
  QString t = QString::fromStdString(amount_text(cents));
  if (!two_decimals && t.endsWith('0')) t.chop(1);
  return t;
}

class FeeStatistics : public FeeWindow {
 protected:
  void SetUp() override {
    FeeWindow::SetUp();
    Db db;
    add_manuscript(db, "20240001", "5", "甲", "", "已刊登于202403");
    add_manuscript(db, "20240002", "5", "乙", "", "已刊登于202403");
    add_manuscript(db, "20230001", "5", "丙", "", "已刊登于202401");
    add_manuscript(db, "20230002", "5", "丁", "", "已刊登于202312");
    // 20230003 has no fee record. 20240003 is still "待审", so its 7.00 counts by submission but in
    // no issue.
    add_manuscript(db, "20230003", "5", "戊", "", "已刊登于202402");  // no fee record
    add_manuscript(db, "20240003", "5", "己", "", "待审");
    for (const auto& f : fees_) add_fee(db, f.shouzhi, "2024-01-01", f.number, "注册费", amount_text(f.cents));
  }
  // Sums by (key, income?) computed from the seeded rows.
  std::map<std::pair<std::string, bool>, std::int64_t> sums(
      const std::function<std::string(const SeedFee&)>& key) const {
    std::map<std::pair<std::string, bool>, std::int64_t> out;
    for (const auto& f : fees_) {
      const std::string k = key(f);
      if (!k.empty()) out[{k, std::string(f.shouzhi) == "收入"}] += f.cents;
    }
    return out;
  }
  // 1234567.89 in 32-bit float steps of 0.125 would show 1234567.88.
  const std::vector<SeedFee> fees_ = {
      {"收入", "20240001", 123456700}, {"收入", "20240001", 89},   {"支出", "20240001", 10},
      {"收入", "20240002", 20},        {"支出", "20240002", 3333}, {"收入", "20230001", 100000},
      {"收入", "20230001", 5050},      {"支出", "20230002", 1},    {"收入", "20240003", 700},
  };
};

TEST_F(FeeStatistics, AllYearsAndOneYearBySubmission) {
  auto w = open_window();
  run_statistics(*w, "不限", true, "统计结束！");
  // 2024: income 123456700 + 89 + 20 + 700 = 123457509, expense 10 + 3333 = 3343. 2023: income
  // 105050, expense 1. Total income is 123562559, shown as 1235625.59.
  const auto by_year = sums([](const SeedFee& f) { return std::string(f.number).substr(0, 4); });
  std::int64_t income = 0, expense = 0;
  std::vector<QStringList> expected;
  for (const char* y : {"2024", "2023"}) {
    // -1 marks a year with no record of that kind, which shows an empty cell and adds 0 to the
    // total.
    const auto in = by_year.count({y, true}) ? by_year.at({y, true}) : -1;
    const auto out = by_year.count({y, false}) ? by_year.at({y, false}) : -1;
    expected.push_back({y, in < 0 ? "" : sum_text(in, false), out < 0 ? "" : sum_text(out, false)});
    income += std::max<std::int64_t>(in, 0);
    expense += std::max<std::int64_t>(out, 0);
  }
  expected.push_back({"累计", sum_text(income, true), sum_text(expense, true)});
  EXPECT_EQ(statistics_rows(), expected);
  EXPECT_EQ(expected[2][1], "1235625.59");  // the exact total, not a float's

  run_statistics(*w, "2024", true, "统计结束！");
  // A single year shows only its own row, with no totals row.
  EXPECT_EQ(statistics_rows(), (std::vector<QStringList>{expected[0]}));
}

TEST_F(FeeStatistics, AllYearsAndOneYearByPublication) {
  auto w = open_window();
  // Only published manuscripts with fees have an issue here. 20230003 is published but has no fee,
  // so 202402 never appears as a key.
  const std::map<std::string, std::string> issue_of = {
      {"20240001", "202403"}, {"20240002", "202403"}, {"20230001", "202401"}, {"20230002", "202312"}};
  const auto by_issue = sums([&](const SeedFee& f) {
    auto it = issue_of.find(f.number);
    return it == issue_of.end() ? std::string() : it->second;
  });
  auto cell = [&](const char* issue, bool income, const char* none) {
    auto it = by_issue.find({issue, income});
    return it == by_issue.end() ? QString(none) : sum_text(it->second, false);
  };
  // The prefix limits the total to the issues of a year. "2024" sums 202403 and 202401, giving
  // income 123456809 + 105050 = 123561859.
  auto total = [&](bool income, const std::string& prefix) {
    std::int64_t t = 0;
    for (const auto& [k, v] : by_issue)
      if (k.second == income && k.first.starts_with(prefix)) t += v;
    return sum_text(t, true);
  };

  // In all years, 202402 has no fee record yet shows "0" and "0". The one-year view below leaves
  // the same cells empty.
  run_statistics(*w, "不限", false, "统计结束！");
  // Issues in descending order of status; an issue without fee records shows 0 and 0.
  const std::vector<QStringList> all = {
      {"202403", cell("202403", true, ""), cell("202403", false, "")},
      {"202402", "0", "0"},
      {"202401", cell("202401", true, ""), cell("202401", false, "")},
      {"202312", cell("202312", true, ""), cell("202312", false, "")},
      {"累计", total(true, ""), total(false, "")}};
  EXPECT_EQ(statistics_rows(), all);
  EXPECT_EQ(all[0][1], "1234568.09");  // 1234567.89 of 20240001 and 0.20 of 20240002

  run_statistics(*w, "2024", false, "统计结束！");
  auto rows = statistics_rows();
  ASSERT_EQ(rows.size(), 4u);  // 202403, 202401, 202402 in stored order, then 累计
  std::map<QString, QStringList> by_label;
  for (const auto& r : rows) by_label[r[0]] = r;
  EXPECT_EQ(by_label["202403"], all[0]);
  EXPECT_EQ(by_label["202402"], (QStringList{"202402", "", ""}));
  EXPECT_EQ(by_label["202401"], all[2]);
  EXPECT_EQ(rows.back(), (QStringList{"累计", total(true, "2024"), total(false, "2024")}));
}

TEST_F(FeeStatistics, NothingToCount) {
  auto w = open_window();
  {
    Db db;
    // This manuscript arrives after the window has read its year lists, so "2022" is added to the
    // list by hand.
    db.add("t_gjxx", {{"a_bianhao", "20220001"}});
  }
  stat_year->add_item("2022");
  // There is no fee for 2022, yet the year row is still shown, with empty cells. By publication,
  // 2019 has no issue at all and gives no row.
  run_statistics(*w, "2022", true, "没有费用记录！");
  EXPECT_EQ(statistics_rows(), (std::vector<QStringList>{{"2022", "", ""}}));
  stat_year->add_item("2019");
  run_statistics(*w, "2019", false, "没有费用记录！");
  EXPECT_TRUE(statistics_rows().empty());
}

// Renders the window for a look by eye when TOLLUX_SCREENSHOTS names a folder: the entry page with a
// row typed, and the query page.
TEST_F(FeeWindow, Screenshots) {
  const char* out = std::getenv("TOLLUX_SCREENSHOTS");
  // Without the variable, the test is skipped rather than failed.
  if (!out) GTEST_SKIP() << "set TOLLUX_SCREENSHOTS to a folder to render the window";
  seed_parameters("100;200;30;50;80;0001;1");
  {
    Db db;
    add_manuscript(db, "20240001", "12", "张三丰", "中国农业科学院农业资源与农业区划研究所");
    db.add("t_jbr", {{"pnm", "王五"}});
  }
  auto w = open_window();
  // It catches any message during the lookup. The manuscript exists, so none is expected.
  ScriptedMessages msgs;
  w->show();
  grid1->user_edit(1, 1, "20240001");
  w->grab().save(QString(out) + "/tollux_entry.png");
  // The page is switched directly on the tab control rather than by the toolbar, and each page is
  // grabbed as a PNG into the named folder.
  tabs->set_current_page(1);
  w->grab().save(QString(out) + "/tollux_query.png");
  tabs->set_current_page(2);
  w->grab().save(QString(out) + "/tollux_statistics.png");
}

}  // namespace
