// Preview and printing of the registration sheet through the hidden print grid, the print queue of
// the sheets saved and not yet printed, and the offer to print them when the window closes.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "common/backup.h"
#include "manuscripts/registration.h"
#include "manuscripts/registration_window.h"
#include "platform/core/files.h"
#include "platform/ui/printing.h"
#include "tests/manuscripts/registration_fixture.h"
#include "tests/support/pdf_words.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/window_test_main.h"

namespace {

using test_support::ScriptedMessages;
namespace cells = manuscripts::cells;

class SheetPrinting : public registration_fixture::Registration {
 protected:
  void SetUp() override {
    Registration::SetUp();
    platform::set_print_sink(&sink);
  }
  void TearDown() override {
    platform::set_print_sink(nullptr);
    Registration::TearDown();
  }

  manuscripts::registration_window& reg() { return *main->registration(); }
  // Saves a new sheet with this title and gives its number.
  std::string save_sheet(const QString& title) {
    ScriptedMessages boxes;
    reg().toolbar->click(1);
    type_manuscript("张三", title);
    boxes.expect("记录已保存！", 64, "提示：");
    save();
    return cell(cells::number).toStdString();
  }
  std::string sheet_file(const std::string& number) { return folder.file("tmp/" + number + ".etb"); }
  // The number and title of each printed sheet, job by job.
  std::vector<std::pair<QString, QString>> printed() {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& job : sink.jobs)
      for (const auto& page : job.pages)
        for (const auto& grid : page.grids) out.emplace_back(grid.cells.at(0).at(1), grid.cells.at(1).at(1));
    return out;
  }

  platform::PrintSink sink;
};

TEST_F(SheetPrinting, PrintingASavedSheetTakesItOffTheQueue) {
  open();
  const std::string number = save_sheet("印刷的题目");
  ASSERT_EQ(reg().print_queue->items(), QStringList{QString::fromStdString(number)});
  reg().toolbar->click(7);

  ASSERT_EQ(sink.jobs.size(), 1u);
  const auto& job = sink.jobs[0];
  EXPECT_FALSE(job.preview);
  EXPECT_TRUE(job.ended);
  ASSERT_FALSE(job.pages.empty());
  ASSERT_EQ(job.pages[0].grids.size(), 1u);
  const auto& grid = job.pages[0].grids[0];
  EXPECT_EQ(grid.title.toStdString(), "稿 件 登 记 表\u3000\u3000");
  EXPECT_EQ(grid.title_font, "黑体");
  EXPECT_EQ(grid.title_size, 22);
  EXPECT_TRUE(grid.title_bold);
  EXPECT_EQ(grid.title_align, 2);
  EXPECT_EQ(grid.column_widths, (std::vector<int>{70, 110, 70, 110, 70, 110, 70, 110}));
  EXPECT_EQ(grid.page_settings, (std::map<int, int>{{1, 200}, {3, 100}}));
  EXPECT_EQ(grid.cells.at(0).at(1).toStdString(), number);
  EXPECT_EQ(grid.cells.at(1).at(1), "印刷的题目");
  EXPECT_EQ(grid.cells.at(14).at(0), "处置结果");

  EXPECT_TRUE(reg().print_queue->items().isEmpty());
  EXPECT_FALSE(platform::file_exists(sheet_file(number)));
  // Nothing is queued any more: closing asks nothing.
  ScriptedMessages boxes;
  reg().close();
  EXPECT_FALSE(platform::window_exists(main->registration()));
}

TEST_F(SheetPrinting, PrintCases) {
  struct Case {
    const char* name;
    std::function<void()> before;   // after a sheet was saved
    std::optional<QString> typed;   // typed into (0,1) before printing
    std::vector<QString> messages;  // boxes the print shows
    bool printed;                   // a job ran to its end
    bool queued_after, file_after;  // the saved number stays queued; its file stays
  };
  const QString not_numbered = "编号尚未确定！\r\n保存后才能正确打印！";
  const Case cases[] = {
      {"saved", {}, {}, {}, true, false, false},
      {"after a preview", [this] { reg().toolbar->click(5); }, {}, {}, true, false, false},
      {"cancelled", [this] { sink.refuse_start = true; }, {}, {"登记表没有打印！"}, false, true, true},
      {"number emptied", {}, "", {not_numbered}, false, true, true},
      {"number zero", {}, "0", {not_numbered}, false, true, true},
      {"number not a number", {}, "abc", {not_numbered}, false, true, true},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink = {};
    const std::string number = save_sheet(c.name);
    if (c.before) c.before();
    if (c.typed) edit(cells::number, *c.typed);
    {
      ScriptedMessages boxes;
      for (const QString& m : c.messages) boxes.expect(m, 64, "提示：");
      reg().toolbar->click(7);
    }
    const bool ended = std::count_if(sink.jobs.begin(), sink.jobs.end(),
                                     [](const auto& j) { return !j.preview && j.ended; }) == 1;
    EXPECT_EQ(ended, c.printed);
    EXPECT_EQ(reg().print_queue->list_find_exact(QString::fromStdString(number)) >= 0, c.queued_after);
    EXPECT_EQ(platform::file_exists(sheet_file(number)), c.file_after);
    sink.refuse_start = false;
  }
}

// Before the first save the sheet prints with the number it proposes; the queue stays as it was.
TEST_F(SheetPrinting, PrintingBeforeTheFirstSave) {
  open();
  type_manuscript("张三", "尚未保存");
  reg().toolbar->click(7);
  ASSERT_EQ(printed().size(), 1u);
  EXPECT_EQ(printed()[0], (std::pair<QString, QString>{"20260001", "尚未保存"}));
  EXPECT_FALSE(platform::file_exists(sheet_file("20260001")));
  EXPECT_TRUE(reg().print_queue->items().isEmpty());
  EXPECT_TRUE(tmp_files().empty());
}

// Only the sheet saved under a number writes and deletes tmp\<number>.etb. A sheet not yet saved
// shows a proposal that another machine may have saved meanwhile, and a number typed over may be
// another queued sheet: their files and queue entries stay as they were, whatever this sheet prints.
TEST_F(SheetPrinting, AnotherSheetsFileIsNeverTakenOver) {
  open();
  const std::string first = save_sheet("已排队");
  const auto first_file = platform::read_whole_file(sheet_file(first));
  ASSERT_TRUE(first_file);
  reg().toolbar->click(1);  // 新建
  type_manuscript("李四", "未保存");
  const std::string proposal = cell(cells::number).toStdString();
  ASSERT_NE(proposal, first);
  // Another machine has saved the proposed number and queued its sheet.
  std::ofstream(sheet_file(proposal)) << "another machine's sheet";

  for (const QString& shown : {QString::fromStdString(proposal), QString::fromStdString(first)}) {
    SCOPED_TRACE(shown.toStdString());
    edit(cells::number, shown);
    sink = {};
    reg().toolbar->click(5);  // 预览
    reg().toolbar->click(7);  // 打印
    ASSERT_EQ(printed().size(), 2u);
    EXPECT_EQ(printed()[1], (std::pair<QString, QString>{shown, "未保存"}));
    EXPECT_EQ(platform::read_whole_file(sheet_file(proposal)), "another machine's sheet");
    EXPECT_EQ(platform::read_whole_file(sheet_file(first)), first_file);
    EXPECT_EQ(reg().print_queue->items(), QStringList{QString::fromStdString(first)});
    EXPECT_EQ(tmp_files(), (std::vector<std::string>{first + ".etb", proposal + ".etb", "sghz" + first + ".txt"}));
  }
}

TEST_F(SheetPrinting, APreviewKeepsItsFileAndTheQueue) {
  open();
  const std::string number = save_sheet("预览");
  reg().toolbar->click(5);
  ASSERT_EQ(sink.jobs.size(), 1u);
  EXPECT_TRUE(sink.jobs[0].preview);
  EXPECT_TRUE(platform::file_exists(sheet_file(number)));
  EXPECT_EQ(reg().print_queue->list_item_count(), 1);
  // A number the clerk typed that could name another place previews from a file of its own.
  edit(cells::number, "../../x");
  reg().toolbar->click(5);
  ASSERT_EQ(sink.jobs.size(), 2u);
  EXPECT_EQ(printed()[1].first, "../../x");
  EXPECT_FALSE(platform::file_exists(folder.file("x.etb")));
  EXPECT_EQ(tmp_files(), (std::vector<std::string>{number + ".etb", "sghz" + number + ".txt"}));
}

TEST_F(SheetPrinting, ClosingOffersToPrintTheQueuedSheets) {
  struct Case {
    const char* name;
    int answer;
    bool remove_second_file;
    std::vector<QString> printed_titles;
  };
  const Case cases[] = {
      {"yes", platform::ANSWER_YES, false, {"一", "二", "三"}},
      {"no", platform::ANSWER_NO, false, {}},
      {"a file missing", platform::ANSWER_YES, true, {"一", "三"}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!platform::window_exists(main->registration())) main->open_registration();
    sink = {};
    std::vector<std::string> numbers;
    // Titles of their own in each case: the same author and title again would be a duplicate.
    for (const char* title : {"一", "二", "三"}) numbers.push_back(save_sheet(c.name + QString(title)));
    if (c.remove_second_file) {
      ASSERT_TRUE(platform::delete_file(sheet_file(numbers[1])));
    }
    {
      ScriptedMessages boxes;
      boxes.expect("是否打印封签？", 36, "询问？", c.answer);
      if (c.remove_second_file)
        boxes.expect(QString::fromStdString("以下编号的登记表没有打印：\r\n" + numbers[1]), 48, "提示：");
      reg().close();
    }
    EXPECT_FALSE(platform::window_exists(main->registration()));
    std::vector<QString> titles;
    for (const auto& [number, title] : printed()) titles.push_back(title.mid(QString(c.name).size()));
    EXPECT_EQ(titles, c.printed_titles);
    // Printing at closing keeps the files.
    for (std::size_t i = 0; i < numbers.size(); ++i)
      EXPECT_EQ(platform::file_exists(sheet_file(numbers[i])), !(c.remove_second_file && i == 1));
    EXPECT_EQ(rows("t_syjl", {"r_sf", "r_cz"}, "r_id").back(), (std::vector<std::string>{"建档员", "结束稿件登记"}));
  }
}

// Ending mavrel from its main window ends it at once: no question, no row of the sheet's own.
TEST_F(SheetPrinting, ExitingTheProgramSkipsTheClosingSteps) {
  open();
  save_sheet("排队");
  ScriptedMessages boxes;  // no question
  EXPECT_THROW(main->menu_item("退出")->trigger(), registration_fixture::ProgramEnded);
  const auto log = rows("t_syjl", {"r_cz"}, "r_id");
  EXPECT_EQ(std::count(log.begin(), log.end(), std::vector<std::string>{"结束稿件登记"}), 1);
  EXPECT_TRUE(sink.jobs.empty());
}

// A restore while the sheet is open: the queue and the sheet's number follow the restored rows, so
// that the next manuscript given a number that went gets its own receipt and sheet, and nothing of the
// manuscript that went is printed or left under that number. A restore on another machine, which the
// window never hears of, leaves the queue as it was; the save still writes the new manuscript's files.
TEST_F(SheetPrinting, ARestoreSettlesTheOpenSheet) {
  for (const bool here : {true, false}) {
    SCOPED_TRACE(here ? "restored here" : "restored on another machine");
    open();
    sink = {};
    const std::string kept = save_sheet("备份之前");
    {
      ScriptedMessages boxes;
      boxes.expect("数据备份完成！", 64, "提示：");
      main->backup_database();
    }
    const std::string gone = save_sheet("备份之后");
    if (here) {
      const auto made = platform::file_time(folder.file("backup/qkssjk.mdb"));
      ASSERT_TRUE(made);
      ScriptedMessages boxes;
      boxes.expect("系统数据将恢复至" + QString::fromStdString(platform::date_time_text(*made)) + "确定吗？", 36,
                   "询问？", platform::ANSWER_YES);
      boxes.expect("数据恢复成功！", 64, "提示：");
      main->restore_database();
      EXPECT_EQ(reg().print_queue->items(), QStringList{QString::fromStdString(kept)});
      EXPECT_EQ(tmp_files(), (std::vector<std::string>{kept + ".etb", "sghz" + kept + ".txt"}));
      // The sheet's manuscript is not on file any more: it is a new sheet again, with the number the
      // restored rows propose.
      EXPECT_EQ(reg().registration_mode(), manuscripts::RegistrationMode::new_manuscript);
      EXPECT_EQ(cell(cells::number).toStdString(), gone);
    } else {
      ASSERT_TRUE(common::restore_database(common::Program::mavrel));
    }

    const std::string next = save_sheet("恢复之后");
    EXPECT_EQ(next, gone);
    const auto receipt = platform::read_gbk_text(folder.file("tmp/sghz" + next + ".txt"));
    ASSERT_TRUE(receipt);
    EXPECT_NE(receipt->find("恢复之后"), std::string::npos) << *receipt;
    EXPECT_EQ(reg().print_queue->items(), (QStringList{QString::fromStdString(kept), QString::fromStdString(next)}));
    ScriptedMessages boxes;
    boxes.expect("是否打印封签？", 36, "询问？", platform::ANSWER_YES);
    reg().close();
    EXPECT_EQ(printed(), (std::vector<std::pair<QString, QString>>{{QString::fromStdString(kept), "备份之前"},
                                                                   {QString::fromStdString(next), "恢复之后"}}));
    boxes.verify();
    main.reset();
    for (const std::string& name : tmp_files()) EXPECT_TRUE(platform::delete_file(folder.file("tmp/" + name)));
    seed([](platform::Recordset& rs) {
      ASSERT_TRUE(rs.open_table("t_gjxx"));
      if (rs.record_count() > 0) {
        ASSERT_TRUE(rs.delete_records(3));
      }
    });
  }
}

// A long title and address print whole, on more lines within their merged cells: the rows grow, and
// every character lies inside its cell on the paper (a text cut at the cell's edge is still in the
// PDF's text, beyond the edge, so its place is what tells).
TEST_F(SheetPrinting, LongValuesPrintWholeInsideTheirCells) {
  const QString title = "基于多年定位试验的秸秆还田与氮肥配施对华北平原冬小麦夏玉米轮作体系土壤有机碳储量及作物产量稳定性影响的综合评价与机理研究";
  const QString address = "河北省石家庄市裕华区槐中路五百九十八号河北省农林科学院粮油作物研究所耕作栽培中心";
  ASSERT_EQ(title.size(), 60);
  ASSERT_EQ(address.size(), 40);
  const std::string pdf = folder.file("long.pdf");
  test_support::ScopedEnv to_pdf("OFFICE_PRINT_TO_PDF", pdf);
  open();
  const int screen_height = sheet().row_height_of(1);
  save_sheet(title);
  edit(cells::address, address);
  reg().toolbar->click(7);
  EXPECT_EQ(sheet().row_height_of(1), screen_height);  // the sheet on the screen keeps its layout

  ASSERT_EQ(printed().size(), 1u);
  const auto& heights = sink.jobs[0].pages.at(0).grids.at(0).row_heights;
  EXPECT_GT(heights[1], heights[0]);
  EXPECT_GT(heights[3], heights[0]);
  EXPECT_EQ(heights[2], heights[0]);
  EXPECT_EQ(sink.jobs[0].pages.size(), 1u);

  const auto words = test_support::pdf_words(pdf);
  auto find = [&](const QString& text) {
    const auto it = std::find_if(words.begin(), words.end(), [&](const test_support::PdfWord& w) { return w.text == text; });
    EXPECT_NE(it, words.end()) << text.toStdString();
    return it == words.end() ? test_support::PdfWord{} : *it;
  };
  // The cells around: the date's label above the title, the first author below it (and the contact
  // person, the same name, left of the address), the labels right of the title and left of the address.
  const test_support::PdfWord above = find("收到日期"), author = find("张三"), funding = find("基金项目"),
                    address_label = find("通讯地址"), below = find("工作单位");
  QString title_printed, address_printed;
  for (const test_support::PdfWord& w : words) {
    if (w.top > above.bottom && w.bottom < author.top && w.left >= author.left - 1 && w.text != "基金项目") {
      title_printed += w.text;
      EXPECT_LE(w.right, funding.left) << w.text.toStdString();
    }
    if (w.top > author.bottom && w.bottom < below.top && w.left > address_label.right) {
      address_printed += w.text;
      EXPECT_LE(w.right, test_support::a4_width_pt - 28.3) << w.text.toStdString();  // inside the right margin
    }
  }
  EXPECT_EQ(title_printed, title);
  EXPECT_EQ(address_printed, address);
  if (const char* out = std::getenv("MAVREL_SCREENSHOTS")) {
    EXPECT_TRUE(platform::copy_file(pdf, std::string(out) + "/mavrel_long_sheet.pdf"));
  }
}

// Without a sink the sheet goes to the PDF file that the print_to_pdf setting names.
TEST_F(SheetPrinting, OneSheetToPdf) {
  platform::set_print_sink(nullptr);
  const std::string pdf = folder.file("sheet.pdf");
  ::setenv("OFFICE_PRINT_TO_PDF", pdf.c_str(), 1);
  open();
  save_sheet("PDF");
  reg().toolbar->click(7);
  ::unsetenv("OFFICE_PRINT_TO_PDF");
  const auto size = platform::file_size(pdf);
  ASSERT_TRUE(size);
  EXPECT_GT(*size, 1000);
  EXPECT_TRUE(reg().print_queue->items().isEmpty());
  // For a look by eye at the printed page.
  if (const char* out = std::getenv("MAVREL_SCREENSHOTS")) {
    EXPECT_TRUE(platform::copy_file(pdf, std::string(out) + "/mavrel_sheet.pdf"));
  }
}

}  // namespace
