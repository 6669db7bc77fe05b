// The registration window driven through its controls: the sheet it builds, the proposed number,
// saving from the toolbar (number, row, queue, sheet file, receipt), and the entry aids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <memory>

#include "common/database.h"
#include "manuscripts/manuscript_window.h"
#include "manuscripts/receipt_letter.h"
#include "manuscripts/registration_sheet.h"
#include "manuscripts/registration_window.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/core/program.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "tests/support/failing_table.h"
#include "tests/support/program_folder.h"
#include "tests/manuscripts/registration_fixture.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/window_test_main.h"

namespace {

using platform::InputKind;

using registration_fixture::Earlier;
using registration_fixture::Registration;
namespace cells = manuscripts::cells;

TEST_F(Registration, SheetLayout) {
  journal_parameters("100;200;50;300;80;0100;1");
  auto& reg = open();
  auto& g = sheet();
  EXPECT_EQ(g.grid_row_count(), 18);
  EXPECT_EQ(g.grid_column_count(), 8);
  EXPECT_EQ(cell(cells::number), "20260100");
  EXPECT_EQ(cell(cells::date_received), "2026-03-08");
  EXPECT_EQ(reg.registration_mode(), manuscripts::RegistrationMode::new_manuscript);

  struct Label {
    int r, c;
    const char* text;
  };
  const Label labels[] = {
      {0, 0, "编　　号"}, {0, 2, "收到日期"}, {0, 4, "页　　数"}, {0, 6, "类　　别"}, {1, 0, "文　　题"},
      {1, 5, "基金项目"}, {2, 0, "作　　者"}, {2, 2, "行　　业"}, {2, 4, "单　　位"}, {3, 0, "联 系 人"},
      {3, 2, "邮政编码"}, {3, 4, "通讯地址"}, {4, 0, "工作单位"}, {4, 4, "联系电话"}, {5, 0, "QQ 号 码"},
      {5, 4, "电子邮箱"}, {6, 0, "合 作 者"}, {6, 6, "图片数量"}, {8, 0, "审 稿 人"}, {8, 1, "付审日期"},
      {8, 2, "审回日期"}, {8, 3, "审稿意见"}, {10, 0, "责任编辑"}, {11, 0, "主    编"}, {12, 0, "编委主任"},
      {13, 0, "结    论"}, {14, 0, "处置结果"},
  };
  for (const auto& l : labels) {
    SCOPED_TRACE(l.text);
    EXPECT_EQ(cell(l.r, l.c), QString::fromUtf8(l.text));
    EXPECT_EQ(platform::byte_length(l.text), 8);
    EXPECT_EQ(g.cell_text_colour(l.r, l.c), manuscripts::navy);
    EXPECT_EQ(g.cell_alignment(l.r, l.c), 2);
  }
  EXPECT_EQ(cell(14, 1).toStdString(), "□ 刊登于　　   年第　　期　　 刊登日期：　　　　　年　　月　　日");
  EXPECT_EQ(cell(15, 1).toStdString(), "□ 作者修改　　    　　  　　　修回日期：　　　　　年　　月　　日");
  EXPECT_EQ(cell(16, 1).toStdString(), "□ 退稿  　　　    　　  　　　退回日期：　　　　　年　　月　　日");
  EXPECT_EQ(cell(17, 1).toStdString(), "□ 归档  　　　    　　  　　　归档日期：　　　　　年　　月　　日");
  for (int r = 14; r <= 17; ++r) EXPECT_EQ(platform::byte_length(cell(r, 1).toStdString()), 65);

  const QRect merges[] = {{1, 1, 4, 1}, {6, 1, 2, 1}, {5, 2, 3, 1}, {5, 3, 3, 1}, {1, 4, 3, 1},
                          {5, 4, 3, 1}, {1, 5, 3, 1}, {5, 5, 3, 1}, {1, 6, 5, 1}, {0, 7, 8, 1},
                          {3, 8, 5, 1}, {3, 9, 5, 1}, {0, 14, 1, 4}, {1, 17, 7, 1}};
  for (const QRect& m : merges) EXPECT_EQ(g.merged_region_at(m.top(), m.left()), m) << m.top() << "," << m.left();
  for (int r = 10; r <= 17; ++r) EXPECT_EQ(g.merged_region_at(r, 1), QRect(1, r, 7, 1));
  EXPECT_EQ(g.row_height_of(9), 380);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(g.cell_borders(r, c), 15);
  // Value cells stay colour 0; (1,6) is set back after column 6 turned navy.
  for (auto [r, c] : {std::pair{0, 1}, {0, 3}, {0, 5}, {0, 7}, {1, 6}, {2, 5}, {6, 7}})
    EXPECT_EQ(g.cell_text_colour(r, c), 0) << r << "," << c;
}

TEST_F(Registration, FirstSerialTooLongIsReplacedWithANotice) {
  journal_parameters("100;200;50;300;80;000001;1");
  test_support::ScriptedMessages boxes;
  boxes.expect("年度初始编号过大，系统自动设为0001", 64, "提示：");
  auto& reg = open();
  EXPECT_EQ(reg.numbering().first_number_of_year, "0001");
  EXPECT_EQ(cell(cells::number), "20260001");
}

TEST_F(Registration, ProposalCountsOnlyTheCurrentYear) {
  journal_parameters("100;200;50;300;80;0001;2");
  earlier({"20250900", "甲", "t", "", "", "", ""});
  earlier({"20260057", "乙", "t", "", "", "", ""});
  earlier({"20270003", "丙", "t", "", "", "", ""});
  open();
  EXPECT_EQ(cell(cells::number), "20260059");
}

TEST_F(Registration, SavingFromTheToolbar) {
  names("t_lanmu", "lmid", "lmmc", {"综述文章"});
  auto& reg = open();
  test_support::ScriptedMessages boxes;

  // Without a category the sheet is refused.
  edit(cells::title, "题目");
  edit(cells::first_author, "张三");
  boxes.expect("没有选择稿件类别或稿件关键信息没有填写！\r\n拒绝保存！", 48, "警告！");
  save();
  boxes.verify();
  EXPECT_TRUE(rows("t_gjxx", {"a_bianhao"}, "a_id").empty());

  edit(cells::number, "999");  // typed over the proposal: the save fixes its own number
  type_manuscript("  张三  ", "题目");
  edit(cells::industry, "教育");
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  boxes.verify();
  EXPECT_EQ(cell(cells::number), "20260001");
  EXPECT_EQ(reg.registration_mode(), manuscripts::RegistrationMode::revise);
  EXPECT_EQ(reg.fixed_number(), 20260001);
  EXPECT_EQ(reg.print_queue->items(), QStringList{"20260001"});
  EXPECT_TRUE(reg.saving_label->isHidden());
  EXPECT_TRUE(platform::file_exists(folder.file("tmp/20260001.etb")));
  EXPECT_TRUE(platform::file_exists(folder.file("tmp/sghz20260001.txt")));
  // "综述" begins an existing name: not added. "教育" is new.
  EXPECT_EQ(rows("t_lanmu", {"lmmc"}, "lmid"), (std::vector<std::vector<std::string>>{{"综述文章"}}));
  EXPECT_EQ(rows("t_hangye", {"hymc"}, "hyid"), (std::vector<std::vector<std::string>>{{"教育"}}));
  EXPECT_EQ(reg.industry_list->items(), QStringList{"教育"});

  // A later save rewrites the same row, even with another number typed into (0,1), and writes no
  // second receipt.
  ASSERT_TRUE(platform::delete_file(folder.file("tmp/sghz20260001.txt")));
  edit(cells::title, "新题目");
  edit(cells::number, "20269999");
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  boxes.verify();
  EXPECT_EQ(cell(cells::number), "20260001");
  EXPECT_EQ(rows("t_gjxx", {"a_bianhao", "a_biaoti", "a_diyizuozhe"}, "a_id"),
            (std::vector<std::vector<std::string>>{{"20260001", "新题目", "张三"}}));
  EXPECT_FALSE(platform::file_exists(folder.file("tmp/sghz20260001.txt")));
  EXPECT_EQ(reg.print_queue->items(), QStringList{"20260001"});

  // 新建 starts a new sheet: the next save adds the next number.
  reg.toolbar->click(1);
  EXPECT_EQ(reg.registration_mode(), manuscripts::RegistrationMode::new_manuscript);
  EXPECT_EQ(cell(cells::number), "20260002");
  EXPECT_EQ(cell(cells::title), "");
  type_manuscript("李四", "另一篇");
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  EXPECT_EQ(reg.print_queue->items(), (QStringList{"20260001", "20260002"}));
  EXPECT_EQ(rows("t_gjxx", {"a_bianhao"}, "a_id").size(), 2u);
}

TEST_F(Registration, ARowThatHasGoneIsReported) {
  open();
  test_support::ScriptedMessages boxes;
  type_manuscript("张三", "题目");
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  seed([](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_table("t_gjxx"));
    ASSERT_TRUE(rs.delete_records(3));
  });
  boxes.expect("编号为20260001的稿件记录已不存在，不能保存修改！", 16, "提示：");
  save();
  EXPECT_TRUE(rows("t_gjxx", {"a_bianhao"}, "a_id").empty());
}

TEST_F(Registration, SheetFileReloadsTheSheetExactly) {
  open();
  test_support::ScriptedMessages boxes;
  type_manuscript("张三", "题目　带空格  ");
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  platform::Grid copy(1, 1);
  ASSERT_TRUE(copy.load_grid(QString::fromStdString(folder.file("tmp/20260001.etb"))));
  auto& g = sheet();
  ASSERT_EQ(copy.grid_row_count(), 18);
  ASSERT_EQ(copy.grid_column_count(), 8);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 8; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(copy.get_cell(r, c), g.get_cell(r, c));
      EXPECT_EQ(copy.cell_text_colour(r, c), g.cell_text_colour(r, c));
      EXPECT_EQ(copy.cell_alignment(r, c), g.cell_alignment(r, c));
      EXPECT_EQ(copy.cell_borders(r, c), g.cell_borders(r, c));
      EXPECT_EQ(copy.merged_region_at(r, c), g.merged_region_at(r, c));
    }
  for (int c = 0; c < 8; ++c) EXPECT_EQ(copy.column_width_of(c), g.column_width_of(c));
  EXPECT_EQ(copy.row_height_of(9), 380);
  EXPECT_EQ(copy.get_cell(cells::title.row, cells::title.col), "题目　带空格");  // trimmed of ASCII blanks only
  // Nothing is left behind under a temporary name.
  for (const auto& name : platform::find_files(folder.file("tmp/*")))
    EXPECT_TRUE(name == "20260001.etb" || name == "sghz20260001.txt") << name;
}

TEST_F(Registration, TheSheetCanBeTypedOnlyInValueCells) {
  open();
  auto& g = sheet();
  struct Case {
    manuscripts::Cell at;
    bool editable;
  };
  const Case cases[] = {{cells::number, true}, {cells::date_received, true}, {cells::title, true},
                        {cells::pictures, true}, {cells::funding, true},
                        {{0, 0}, false}, {{0, 2}, false}, {{1, 5}, false}, {{6, 6}, false}, {{7, 0}, false},
                        {{9, 0}, false}, {{9, 3}, false}, {{14, 1}, false}};
  for (const auto& [at, editable] : cases) {
    g.user_move(at.row, at.col);
    EXPECT_EQ(g.grid_editable(), editable) << at.row << "," << at.col;
    EXPECT_EQ(g.user_start_edit(at.row, at.col), editable) << at.row << "," << at.col;
    g.commit_open_editor();
  }
}

TEST_F(Registration, EditorsChosenBeforeTheCellOpens) {
  names("t_lanmu", "lmid", "lmmc", {"综述", "研究", "论著", "简报"});
  open();
  auto& g = sheet();
  auto choices_in_editor = [&] {
    auto* combo = qobject_cast<QComboBox*>(g.open_editor());
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  };
  ASSERT_TRUE(start_edit(cells::category));
  // "lmmc asc": the office's text order (pinyin), neither stored nor Unicode order.
  EXPECT_EQ(choices_in_editor(), (QStringList{"简报", "论著", "研究", "综述"}));
  g.commit_open_editor();
  ASSERT_TRUE(start_edit(cells::funding));
  EXPECT_EQ(choices_in_editor(),
            (QStringList{"国家自然科学基金", "部委专项研究基金", "院校专题研究基金", "国家863计划项目",
                         "国家科技攻关计划"}));
  g.commit_open_editor();
  ASSERT_TRUE(start_edit(cells::date_received));
  EXPECT_EQ(g.column_input(3), InputKind::Date);
  g.commit_open_editor();
  EXPECT_EQ(cell(cells::date_received), "2026-03-08");
  // No industries on file: a plain text editor.
  ASSERT_TRUE(start_edit(cells::industry));
  EXPECT_EQ(g.column_input(3), InputKind::Text);
  g.commit_open_editor();
  // A category typed that is not in the list is kept as typed.
  edit(cells::category, "新栏目");
  EXPECT_EQ(cell(cells::category), "新栏目");
}

TEST_F(Registration, PageCountAndTrimming) {
  open();
  test_support::ScriptedMessages boxes;
  for (const char* bad : {"0", "十二", "abc", "12abc", "０", "1,00"}) {
    boxes.expect("格式错误！", 16, "错误！");
    edit(cells::pages, bad);
    EXPECT_EQ(cell(cells::pages), "") << bad;
  }
  boxes.verify();
  // Read as typed, kept as a plain number.
  const std::pair<const char*, const char*> good[] = {
      {"12", "12"}, {"-3", "-3"}, {"１２", "12"}, {"12页", "12"}, {"1,200", "1200"}};
  for (const auto& [typed, kept] : good) {
    edit(cells::pages, typed);
    EXPECT_EQ(cell(cells::pages), kept) << typed;
  }
  edit(cells::post_code, "  100081  ");
  EXPECT_EQ(cell(cells::post_code), "100081");
  edit(cells::post_code, "   ");  // emptied: nothing else happens
  EXPECT_EQ(cell(cells::post_code), "");
}

TEST_F(Registration, AnAuthorsEarlierManuscriptFillsTheAddress) {
  earlier({"20250001", "王五", "旧题目", "教育", "北京大学", "", "wang@example.cn"});
  open();
  test_support::ScriptedMessages boxes;
  edit(cells::title, "新题目");
  edit(cells::first_author, "  王五 ");
  EXPECT_EQ(cell(cells::first_author), "王五");
  // Copied trimmed; the empty contact gets the author's name.
  EXPECT_EQ(cell(cells::industry), "教育");
  EXPECT_EQ(cell(cells::organisation), "北京大学");
  EXPECT_EQ(cell(cells::contact), "王五");
  EXPECT_EQ(cell(cells::post_code), "100081");
  EXPECT_EQ(cell(cells::address), "北京市北京大学");
  EXPECT_EQ(cell(cells::work_unit), "北京大学");
  EXPECT_EQ(cell(cells::telephone), "010-1234");
  EXPECT_EQ(cell(cells::qq), "12345");
  EXPECT_EQ(cell(cells::email), "wang@example.cn");

  // The same author and title on file: a notice, nothing filled.
  main->registration()->toolbar->click(1);
  edit(cells::title, "旧题目");
  boxes.expect("该稿件已登记，请核实！", 64, "提示：");
  edit(cells::first_author, "王五");
  boxes.verify();
  EXPECT_EQ(cell(cells::industry), "");
  EXPECT_EQ(cell(cells::contact), "");
}

// A read that fails is no "nothing on file": the clerk is told, and above all that the check for a
// manuscript registered before could not be made.
TEST_F(Registration, EntryAidsThatCannotReadSaySo) {
  earlier({"20250001", "周九", "旧题目", "教育", "北京大学", "联系人甲", "zhou@example.cn"});
  open();
  edit(cells::title, "旧题目");
  test_support::ScriptedMessages boxes;
  {
    test_support::FailingTable failing(main->database().connection, "t_gjxx",
                                       test_support::FailingTable::reads);
    boxes.expect("数据库没有连接！无法核实该稿件是否已登记！", 16, "提示：");
    edit(cells::first_author, "周九");
    EXPECT_EQ(cell(cells::industry), "");
    EXPECT_EQ(cell(cells::contact), "周九");  // the contact still defaults to the author
    boxes.expect("数据库没有连接！", 16, "提示：");
    edit(cells::industry, "教育");
    EXPECT_EQ(cell(cells::organisation), "");
    boxes.expect("数据库没有连接！", 16, "提示：");
    edit(cells::organisation, "北京大学");
    EXPECT_EQ(cell(cells::work_unit), "北京大学");  // the work unit still defaults to the organisation
    EXPECT_EQ(cell(cells::post_code), "");
  }
  boxes.verify();
  // Readable again: the same author and title are found on file.
  boxes.expect("该稿件已登记，请核实！", 64, "提示：");
  edit(cells::first_author, "周九");
  boxes.verify();
}

TEST_F(Registration, SeveralEarlierManuscriptsLeaveTheChoiceToTheClerk) {
  earlier({"20250001", "赵六", "一", "教育", "北京大学", "联系人甲", "a@x.cn"});
  earlier({"20250002", "赵六", "二", "教育", "清华大学", "联系人乙", "b@x.cn"});
  earlier({"20250003", "赵六", "三", "医疗", "协和医院", "联系人丙", "c@x.cn"});
  earlier({"20250004", "赵六", "四", "医疗", "协和医院", "联系人丁", "d@x.cn"});
  names("t_hangye", "hyid", "hymc", {"教育", "医疗"});
  open();
  auto& g = sheet();
  edit(cells::first_author, "赵六");
  EXPECT_EQ(cell(cells::industry), "");     // two or more: nothing filled
  EXPECT_EQ(cell(cells::contact), "赵六");  // but the contact defaults to the author

  // Two organisations in this industry: offered at (2,5).
  edit(cells::industry, "教育");
  EXPECT_EQ(cell(cells::organisation), "");
  EXPECT_EQ(g.column_input(5), InputKind::DropDown);
  EXPECT_EQ(g.cell_choices(), (QStringList{"北京大学", "清华大学"}));
  edit(cells::organisation, "清华大学");
  EXPECT_EQ(cell(cells::contact), "联系人乙");
  EXPECT_EQ(cell(cells::email), "b@x.cn");

  // One organisation (on two manuscripts): written at (2,5), the address from the first of them.
  edit(cells::contact, "");
  edit(cells::industry, "医疗");
  EXPECT_EQ(cell(cells::organisation), "协和医院");
  EXPECT_EQ(cell(cells::email), "c@x.cn");
  EXPECT_EQ(cell(cells::contact), "");  // the contact is not copied on this path

  // An organisation with no earlier manuscript: the work unit becomes the organisation.
  edit(cells::organisation, "新单位");
  EXPECT_EQ(cell(cells::work_unit), "新单位");
}

// Imported rows hold names with blanks in front: the one organisation is still found by its name,
// and what the clerk typed is replaced only by details that were found.
TEST_F(Registration, OrganisationsStoredWithBlanksAroundAreFound) {
  earlier({"20250001", "孙八", "一", "医疗", " 协和医院", "联系人甲", "a@x.cn"});
  earlier({"20250002", "孙八", "二", "医疗", " 协和医院", "联系人乙", "b@x.cn"});
  open();
  edit(cells::first_author, "孙八");
  edit(cells::post_code, "200000");
  edit(cells::telephone, "021-5555");
  edit(cells::industry, "医疗");
  EXPECT_EQ(cell(cells::organisation), "协和医院");
  EXPECT_EQ(cell(cells::post_code), "100081");
  EXPECT_EQ(cell(cells::address), "北京市 协和医院");
  EXPECT_EQ(cell(cells::telephone), "010-1234");
  EXPECT_EQ(cell(cells::email), "a@x.cn");
}

TEST_F(Registration, StartingTheContactCellDefaultsItToTheAuthor) {
  open();
  auto& g = sheet();
  edit(cells::organisation, "某研究所");  // no earlier manuscript: (4,1) := organisation
  g.set_cell(cells::first_author.row, cells::first_author.col, "钱七");
  g.set_cell(cells::work_unit.row, cells::work_unit.col, "别的单位");
  ASSERT_TRUE(start_edit(cells::contact));
  g.commit_open_editor();
  EXPECT_EQ(cell(cells::contact), "钱七");
  EXPECT_EQ(cell(cells::work_unit), "某研究所");
}

// The sheet lies inside the main window without a frame: its close box and the two keys each run
// its closing steps (the usage row; the print question is in the printing tests).
TEST_F(Registration, EachWayOfClosingRunsTheClosingSteps) {
  struct Way {
    const char* name;
    std::function<void(manuscripts::registration_window&)> close;
  };
  const Way ways[] = {
      {"close box", [](auto& reg) { QTest::mouseClick(reg.close_button, Qt::LeftButton); }},
      {"Ctrl+W", [](auto& reg) { QTest::keyClick(reg.sheet, Qt::Key_W, Qt::ControlModifier); }},
      {"Ctrl+F4", [](auto& reg) { QTest::keyClick(reg.sheet, Qt::Key_F4, Qt::ControlModifier); }},
  };
  open();
  QApplication::setActiveWindow(main.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  int closings = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (!platform::window_exists(main->registration())) main->open_registration();
    auto* reg = main->registration();
    ASSERT_TRUE(reg->close_button->isVisible());
    EXPECT_TRUE(reg->rect().contains(reg->close_button->geometry()));
    reg->sheet->setFocus();
    way.close(*reg);
    EXPECT_FALSE(platform::window_exists(reg));
    const auto log = rows("t_syjl", {"r_czz", "r_sf", "r_cz"}, "r_id");
    EXPECT_EQ(log.back(), (std::vector<std::string>{"clerk", "建档员", "结束稿件登记"}));
    EXPECT_EQ(std::count(log.begin(), log.end(), log.back()), ++closings);
  }
}

// At the sheet's own column width a date in this machine's font lost its last digit.
TEST_F(Registration, TheDateReceivedShowsWhole) {
  clock.set({2026, 12, 28, 10, 30, 0});
  open();
  auto& g = sheet();
  ASSERT_EQ(cell(cells::date_received), "2026-12-28");
  // The cell paints its text 3 pixels in from each side, inside its border line.
  EXPECT_LE(g.fontMetrics().horizontalAdvance(cell(cells::date_received)) + 3 + 3 + 1, g.column_width_of(3));
  // The other columns keep the sheet's eighth.
  EXPECT_EQ(g.column_width_of(2), g.width() / 8 - 4);
}

// A receipt that did not come out at the first save is written by the next save, and only then.
TEST_F(Registration, AReceiptThatDidNotComeOutIsWrittenByTheNextSave) {
  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
    std::vector<QString> problems;
  };
  const std::string tmp = folder.tmp();
  const Case cases[] = {
      {"template without markers", [this] { receipt_template("谢谢您的投稿。"); },
       [this] { receipt_template("您的来稿“”已收到，编号为“”。"); },
       {manuscripts::receipt_without_markers_message}},
      // tmp\ cannot take files (a file stands where the folder should be).
      {"tmp not writable",
       [&] {
         ASSERT_TRUE(platform::rename_file(tmp, tmp + ".away"));
         std::ofstream(tmp) << "x";
       },
       [&] {
         ASSERT_TRUE(platform::delete_file(tmp));
         ASSERT_TRUE(platform::rename_file(tmp + ".away", tmp));
       },
       {"登记表文件保存失败！", manuscripts::receipt_not_written_message}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main->registration()->toolbar->click(1);
    type_manuscript("张三", c.name);  // a title of its own: the same one again would be a duplicate
    const std::string number = cell(cells::number).toStdString();
    const std::string receipt = folder.file("tmp/sghz" + number + ".txt");
    c.spoil();
    {
      test_support::ScriptedMessages boxes;
      for (const QString& problem : c.problems) boxes.expect(problem, 48, "提示：");
      boxes.expect("记录已保存！", 64, "提示：");
      save();
    }
    c.mend();
    EXPECT_FALSE(platform::file_exists(receipt));
    {
      test_support::ScriptedMessages boxes;
      boxes.expect("记录已保存！", 64, "提示：");
      save();
    }
    const auto letter = platform::read_gbk_text(receipt);
    ASSERT_TRUE(letter);
    EXPECT_NE(letter->find("编号为“" + number + "”"), std::string::npos);
    EXPECT_TRUE(platform::delete_file(receipt));
    {
      test_support::ScriptedMessages boxes;
      boxes.expect("记录已保存！", 64, "提示：");
      save();
    }
    EXPECT_FALSE(platform::file_exists(receipt));
  }
  EXPECT_EQ(rows("t_gjxx", {"a_bianhao"}, "a_id").size(), 2u);
}

// Another machine holds the write lock longer than the program waits: nothing is stored, nothing
// is written, the sheet stays new, and the next save goes through.
TEST_F(Registration, ALockedDatabaseIsReportedAndNothingIsStored) {
  auto& reg = open();
  type_manuscript("张三", "题目");
  auto& db = main->database();
  ASSERT_TRUE(test_support::reconnect_with_timeout(db, 200));
  {
    test_support::OtherMachineWriting other;
    edit(cells::number, "20269999");
    test_support::ScriptedMessages boxes;
    boxes.expect("数据库无法写入，记录没有保存！\r\n请稍后再试。", 16, "提示：");
    save();
  }
  EXPECT_TRUE(rows("t_gjxx", {"a_bianhao"}, "a_id").empty());
  EXPECT_EQ(cell(cells::number), "20269999");
  EXPECT_EQ(reg.registration_mode(), manuscripts::RegistrationMode::new_manuscript);
  EXPECT_TRUE(reg.print_queue->items().isEmpty());
  EXPECT_TRUE(tmp_files().empty());
  EXPECT_TRUE(reg.saving_label->isHidden());

  test_support::ScriptedMessages boxes;
  boxes.expect("记录已保存！", 64, "提示：");
  save();
  EXPECT_EQ(rows("t_gjxx", {"a_bianhao"}, "a_id"), (std::vector<std::vector<std::string>>{{"20260001"}}));
}

// What mavrel reads when it opens (the experts) and when the sheet opens (the journal parameters)
// cannot be read, because another machine holds the file: that is said, and the save reads it again
// instead of numbering with the defaults or taking the failed count for none ("审处中").
TEST_F(Registration, ReadsThatFailedAtOpeningAreDoneAgainAtTheSave) {
  journal_parameters("100;200;50;300;80;0100;2");
  seed([](platform::Recordset& rs) {
    ASSERT_TRUE(rs.open_recordset("t_zhuanjia", "p_bianhao=0"));
    ASSERT_TRUE(rs.add_record());
    ASSERT_TRUE(rs.write_field("p_xingming", "专家"));
    ASSERT_TRUE(rs.update_record());
  });
  struct Case {
    const char* table;
    std::vector<std::string> stored;  // number and status of the saved row
  };
  const Case cases[] = {
      {"t_regist", {"20260100", "待审"}},
      {"t_zhuanjia", {"20260102", "待审"}},
      {"t_lanmu", {"20260104", "待审"}},  // the category list, read for its drop-down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    main = std::make_unique<manuscripts::manuscript_window>("clerk", "建档员");
    ASSERT_TRUE(common::open_database(main->database(), common::mode_read_write));
    {
      test_support::FailingTable locked(main->database().connection, c.table, test_support::FailingTable::reads);
      test_support::ScriptedMessages boxes;
      boxes.expect("数据库没有连接！", 16, "提示：");
      platform::show_window(main.get(), false);
      main->open_registration();
    }
    type_manuscript("张三", QString("题目") + c.table);
    test_support::ScriptedMessages boxes;
    boxes.expect("记录已保存！", 64, "提示：");
    save();
    EXPECT_EQ(rows("t_gjxx", {"a_bianhao", "a_zhuangtai"}, "a_id").back(), c.stored);
  }
}

// Renders the windows for a look by eye when MAVREL_SCREENSHOTS names a folder.
TEST_F(Registration, Screenshots) {
  const char* out = std::getenv("MAVREL_SCREENSHOTS");
  if (!out) GTEST_SKIP() << "set MAVREL_SCREENSHOTS to a folder to render the windows";
  earlier({"20250001", "王五", "旧题目", "教育", "北京大学", "", "wang@example.cn"});
  names("t_lanmu", "lmid", "lmmc", {"论著", "综述"});
  open();
  main->grab().save(QString(out) + "/mavrel_main_empty.png");
  edit(cells::category, "综述");
  edit(cells::title, "基于深度学习的图像识别方法研究");
  edit(cells::first_author, "王五");
  edit(cells::pages, "12");
  main->resize(900, 700);
  QCoreApplication::processEvents();
  main->grab().save(QString(out) + "/mavrel_registration.png");
  main->registration()->grab().save(QString(out) + "/mavrel_registration_window.png");
  manuscripts::manuscript_about_window about;
  about.show();
  QCoreApplication::processEvents();
  about.grab().save(QString(out) + "/mavrel_about.png");
}

}  // namespace
