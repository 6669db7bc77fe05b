// The controls besides the grid: program-made changes raise nothing, lists find what the windows
// look for, tabs stay put, multi-line texts keep CR LF, windows come and go safely, printing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <thread>

#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/grid/grid_delegate.h"
#include "platform/ui/messages.h"
#include "platform/ui/printing.h"
#include "tests/support/window_test_main.h"

using namespace platform;

namespace {

using ControlsTest = ::testing::Test;

TEST_F(ControlsTest, ComboRaisesOnlyForTheOperatorsChoice) {
  ComboBox combo;
  int events = 0;
  combo.on_selection_changed = [&] { ++events; };
  for (const char* name : {"王五", "admin", "Admin", "张三"}) combo.add_item(name);
  EXPECT_EQ(combo.selected_index(), -1);  // filling an empty combo selects nothing
  EXPECT_EQ(combo.select_text("Admin"), 2);
  EXPECT_EQ(combo.select_text("admi"), -1);  // exact only
  EXPECT_EQ(combo.selected_index(), -1);
  combo.select_index(1);
  combo.clear_items();
  for (const char* year : {"不限", "2023", "2024"}) combo.add_item(year);
  combo.select_index(0);
  EXPECT_EQ(events, 0);

  combo.setCurrentIndex(2);  // as the operator's pick reaches the combo
  combo.setCurrentIndex(2);  // the same item again
  EXPECT_EQ(events, 1);
}

TEST_F(ControlsTest, ListsFindTheFirstItemBeginningWithAText) {
  const QStringList items = {"北京大学医学部", "北京大学", "Beijing", "beijing"};
  struct Case {
    QString text;
    int first;
    int exact;
  };
  const std::vector<Case> cases = {
      {"北京大学", 0, 1},  // a longer item earlier in the list is found first
      {"beijing", 3, 3},   // letter case counts
      {"Bei", 2, -1},
      {"", 0, -1},         // an empty text matches the first item
      {"上海", -1, -1},
  };
  ListBox box;
  WorkList work(nullptr, "回复邮件列表");
  for (const QString& t : items) {
    box.list_add_item(t);
    work.list_add_item(t);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(box.list_find_item(c.text), c.first);
    EXPECT_EQ(work.list_find_item(c.text), c.first);
    EXPECT_EQ(box.list_find_exact(c.text), c.exact);
    EXPECT_EQ(work.list_find_exact(c.text), c.exact);
  }
  work.list_delete_item(0);
  EXPECT_EQ(work.list_item_text(0), "北京大学");
  work.list_clear();
  EXPECT_EQ(work.list_find_item(""), -1);
  EXPECT_EQ(work.list_item_count(), 0);

  int events = 0;
  box.on_selection_changed = [&] { ++events; };
  box.select_index(2);
  box.list_delete_item(2);
  box.list_clear();
  EXPECT_EQ(events, 0);
}

TEST_F(ControlsTest, DisablingTheCurrentTabNeitherMovesNorRaises) {
  TabControl tabs;
  for (int i = 0; i < 6; ++i) tabs.add_page(new QWidget, QString("page %1").arg(i));
  int events = 0;
  tabs.on_page_changed = [&] { ++events; };
  tabs.set_current_page(0);
  for (int i = 0; i < 5; ++i) tabs.disable_tab(i);  // password-only mode
  EXPECT_EQ(tabs.current_page(), 0);
  EXPECT_EQ(tabs.currentWidget(), tabs.widget(0));
  tabs.set_current_page(5);
  EXPECT_EQ(tabs.current_page(), 5);
  EXPECT_EQ(events, 0);

  tabs.enable_tab(2);
  tabs.user_pick(3);  // disabled: nothing
  tabs.user_pick(2);
  EXPECT_EQ(tabs.current_page(), 2);
  EXPECT_EQ(events, 1);
}

TEST_F(ControlsTest, ProgramTicksRaiseNothing) {
  CheckBox all("全选");
  RadioButton by_date("按照来稿日期"), by_issue("按照发表日期");
  CheckList tasks;
  int clicks = 0, toggles = 0;
  all.on_clicked = [&] { ++clicks; };
  by_date.on_clicked = [&] { ++clicks; };
  tasks.on_item_toggled = [&](int) { ++toggles; };
  for (const char* t : {"备份数据库", "删除一个月前的聊天记录", "删除五年前的稿件记录"}) tasks.add_item(t);

  all.set_checked(true);
  by_date.set_checked(true);
  tasks.set_item_checked(1, true);
  tasks.set_current_item(1);
  tasks.set_current_item(-1);
  EXPECT_EQ(tasks.current_item(), -1);
  EXPECT_TRUE(tasks.is_item_checked(1));
  EXPECT_EQ(clicks + toggles, 0);

  all.click();  // the operator's click
  EXPECT_FALSE(all.is_checked());
  tasks.item(0)->setCheckState(Qt::Checked);  // the operator ticks in the list
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(toggles, 1);
}

TEST_F(ControlsTest, ProgressBarEmptyAtMaximumZeroAndClamped) {
  ProgressBar bar;
  bar.set_position(50);
  EXPECT_EQ(bar.value(), 50);
  bar.set_maximum(0);
  EXPECT_GT(bar.maximum(), bar.minimum());  // not Qt's busy animation
  EXPECT_EQ(bar.value(), 0);
  bar.set_maximum(4);
  bar.set_position(7);
  EXPECT_EQ(bar.position(), 4);
  EXPECT_EQ(bar.value(), 4);
  bar.set_position(-1);
  EXPECT_EQ(bar.value(), 0);
}

TEST_F(ControlsTest, MultiLineEditKeepsLineEnds) {
  const QString nbsp(QChar(0x00A0));
  const QString crlf = "sghz20240001\r\n尊敬的作者：\r\n\r\n　　您的稿件已收到。" + nbsp + "\r\n\r\n";
  MultiLineEdit edit;
  edit.set_text(crlf);
  EXPECT_EQ(edit.text().toUtf8(), crlf.toUtf8());
  edit.set_text("a\nb\n");
  EXPECT_EQ(edit.text(), "a\nb\n");
  edit.set_text("");
  edit.insertPlainText("x\ny");  // typed lines get the office's CR LF
  EXPECT_EQ(edit.text(), "x\r\ny");
}

TEST_F(ControlsTest, LineEditReportsEnterAs13) {
  LineEdit password;
  password.set_masked(true);
  std::vector<int> keys;
  password.on_key_down = [&](int k) { keys.push_back(k); };
  for (int k : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_A ? "a" : "\r");
    QApplication::sendEvent(&password, &e);
  }
  EXPECT_EQ(keys, (std::vector<int>{65, 13, 13}));
  EXPECT_EQ(password.text(), "a");
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
}

TEST_F(ControlsTest, ToolbarIndicesStatesAndCommittedEdits) {
  Window window;
  ImageToolbar bar(window.client());
  Grid grid(3, 3, window.client());
  std::vector<std::string> log;
  grid.on_edit_ended = [&] { log.push_back("ended " + grid.get_cell(1, 1).toStdString()); };
  bar.on_clicked = [&](int i) { log.push_back("clicked " + std::to_string(i)); };
  bar.add_separator_entry();
  EXPECT_EQ(bar.add_button("新建", "新建登记表"), 1);
  bar.add_separator_entry();
  EXPECT_EQ(bar.add_button("保存", "保存当前记录"), 3);

  bar.set_button_state(3, 20);
  EXPECT_FALSE(bar.is_button_enabled(3));
  bar.click(3);
  bar.clear_button_state(3, 4);
  EXPECT_EQ(bar.button_state(3), 16);
  EXPECT_TRUE(bar.is_button_enabled(3));

  ASSERT_TRUE(grid.user_start_edit(1, 1));
  GridDelegate::type_into(grid.open_editor(), "half typed");
  bar.entry(3)->trigger();  // the operator's click on the tool button
  bar.click(0);             // a separator
  EXPECT_EQ(log, (std::vector<std::string>{"ended half typed", "clicked 3"}));
}

TEST_F(ControlsTest, ReportListFindsRowsAndActivates) {
  ReportList cache;
  cache.set_columns({"操作者", "职位", "口令"});
  cache.add_row({"张三", "编辑", "h1"});
  cache.add_row({"李四", "管理员", "h2"});
  cache.add_row({"张三", "管理员", "h3"});
  EXPECT_EQ(cache.find_row("张三"), 0);
  EXPECT_EQ(cache.find_row("张三", 1), 2);
  EXPECT_EQ(cache.find_row("张"), -1);
  EXPECT_EQ(cache.cell_text(2, 1), "管理员");
  int activated = -1;
  cache.on_activated = [&] { activated = cache.selected_row(); };
  cache.select_row(1);
  EXPECT_EQ(activated, -1);
  cache.user_activate(2);
  EXPECT_EQ(activated, 2);
}

TEST_F(ControlsTest, WindowsComeAndGo) {
  // A modal window destroyed by its own handler: show_window returns, the window is gone at once.
  auto* modal = new Window;
  std::vector<std::string> log;
  modal->on_created = [&] { log.push_back("created"); };
  modal->on_first_shown = [&] {
    log.push_back("shown");
    destroy_window(modal);
    log.push_back(window_exists(modal) ? "exists" : "gone");
  };
  EXPECT_TRUE(window_exists(modal));
  EXPECT_TRUE(show_window(modal, true));
  EXPECT_EQ(log, (std::vector<std::string>{"created", "shown", "gone"}));
  EXPECT_FALSE(window_exists(modal));

  // Destroyed while being created: never shown.
  auto* refused = new Window;
  refused->on_created = [&] { destroy_window(refused); };
  EXPECT_FALSE(show_window(refused, true));

  // A close request goes to the handler, which may keep the window.
  Window kept;
  int asked = 0;
  kept.on_close_requested = [&] { ++asked; };
  show_window(&kept, false);
  kept.close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(kept.isVisible());
  EXPECT_TRUE(window_exists(&kept));
}

// A first-shown handler may work for long without returning to the event loop (the online update
// repaints its status line as it goes). It must find its window on screen and painted: the show
// event comes before that, and what is repainted before the first exposure never reaches a display.
TEST_F(ControlsTest, FirstShownComesWhenTheWindowIsOnScreen) {
  Window w;
  int calls = 0;
  bool exposed = false, painted = false;
  w.on_first_shown = [&] {
    ++calls;
    exposed = w.windowHandle() && w.windowHandle()->isExposed();
    painted = w.testAttribute(Qt::WA_Mapped);
  };
  show_window(&w, false);
  for (int i = 0; i < 100 && calls == 0; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(exposed);
  EXPECT_TRUE(painted);
  // Shown again: no second run.
  w.hide();
  w.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(calls, 1);
}

TEST_F(ControlsTest, AlwaysOnTopIsOffAroundMessageBoxes) {
  Window letters;
  show_window(&letters, false);
  set_always_on_top(&letters, true);
  EXPECT_TRUE(is_always_on_top(&letters));
  EXPECT_TRUE(letters.isVisible());

  bool on_top_during_box = true;
  set_message_handler([&](const QString&, int, const QString&) {
    on_top_during_box = is_always_on_top(&letters);
    return ANSWER_OK;
  });
  show_message_over_topmost(&letters, "修改内容已保存", 64, "提示：");
  reset_message_handler();
  EXPECT_FALSE(on_top_during_box);
  EXPECT_TRUE(is_always_on_top(&letters));
  EXPECT_TRUE(letters.isVisible());
}

TEST_F(ControlsTest, FontNamesMapToTheInstalledCjkFont) {
  install_font_substitutions();
  for (const char* name : {"黑体", "华文彩云", "宋体"}) {
    QFont f(QString::fromUtf8(name));
    EXPECT_EQ(QFontInfo(f).family(), "WenQuanYi Micro Hei") << name;
  }
}

TEST_F(ControlsTest, RefreshDisplayFlushesGridChangesAtOnce) {
  Grid grid(100, 4);
  int changes = 0;
  QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
  for (int r = 0; r < 100; ++r) grid.set_cell(r, 1, "x");
  EXPECT_EQ(changes, 0);  // coalesced, not one signal per cell
  refresh_display(&grid);
  EXPECT_EQ(changes, 1);
}

TEST_F(ControlsTest, PrinterUnitPagesAndPositions) {
  PrintSink sink;
  set_print_sink(&sink);
  PrinterUnit unit;
  unit.set_document_name("打印信件");
  ASSERT_TRUE(unit.start_printing());
  const QString separator(60, '-');
  // Five letters, three to a page, as the correspondence program prints them.
  for (int page = 0, letter = 1; page < 2; ++page) {
    for (int k = 1; k <= 3 && letter <= 5; ++k, ++letter) {
      if (k > 1)
        for (int i = 0; i < 4; ++i) unit.print_line("  ");
      unit.print_text_at(200, QString("letter %1\r\nline 2").arg(letter));
      for (int i = 0; i < 4; ++i) unit.print_line("  ");
      if (k < 3) unit.print_text_at(200, separator);
    }
    unit.new_page();
  }
  ASSERT_TRUE(unit.end_printing());

  sink.refuse_start = true;
  EXPECT_FALSE(unit.start_printing());
  set_print_sink(nullptr);

  ASSERT_EQ(sink.jobs.size(), 1u);
  const PrintedJob& job = sink.jobs[0];
  EXPECT_EQ(job.document_name, "打印信件");
  EXPECT_TRUE(job.ended);
  ASSERT_EQ(job.pages.size(), 2u);  // the last new_page adds no empty page
  QStringList first = job.pages[0].lines();
  EXPECT_EQ(first[0], "letter 1");
  EXPECT_EQ(first[1], "  line 2");  // a line printed next goes on the line that is still current
  EXPECT_EQ(job.pages[0].texts[0].x, 200);
  EXPECT_EQ(first.count("  " + separator), 2);
  EXPECT_TRUE(job.pages[1].lines().contains("letter 4"));
  EXPECT_TRUE(job.pages[1].lines().contains("letter 5"));
  EXPECT_EQ(job.pages[1].lines().filter("-----").size(), 2);
}

TEST_F(ControlsTest, PrinterUnitWrapsLongLinesAtTheSamePosition) {
  PrintSink sink;
  set_print_sink(&sink);
  PrinterUnit unit;
  ASSERT_TRUE(unit.start_printing());
  QString chinese;
  for (int i = 0; i < 40; ++i) chinese += QString("稿件第%1号，").arg(i);
  QStringList words;
  for (int i = 0; i < 60; ++i) words << QString("word%1").arg(i);
  unit.print_text_at(200, chinese + "\r\n" + words.join(' '));
  unit.print_line();
  // Enough lines for a second page: the rest of a line goes on over the page break.
  unit.print_text_at(200, chinese.repeated(12));
  ASSERT_TRUE(unit.end_printing());
  set_print_sink(nullptr);

  ASSERT_EQ(sink.jobs.size(), 1u);
  const PrintedJob& job = sink.jobs[0];
  ASSERT_GE(job.pages.size(), 2u);
  std::vector<PrintedText> all;
  for (const auto& p : job.pages) all.insert(all.end(), p.texts.begin(), p.texts.end());
  QString joined_chinese;
  QStringList latin_pieces;
  int i = 0;
  for (; i < int(all.size()) && joined_chinese.size() < chinese.size(); ++i) joined_chinese += all[i].text;
  EXPECT_GT(i, 1);  // wrapped
  EXPECT_EQ(joined_chinese, chinese);
  for (; i < int(all.size()) && !all[i].text.startsWith("稿件"); ++i) latin_pieces << all[i].text;
  EXPECT_GT(latin_pieces.size(), 1);
  EXPECT_EQ(latin_pieces.join(' '), words.join(' '));  // broken at the blanks, no word cut
  for (const PrintedText& t : all) {
    EXPECT_EQ(t.x, 200) << t.text.toStdString();
    EXPECT_FALSE(t.text.endsWith(' '));
  }
  QString rest;
  for (; i < int(all.size()); ++i) rest += all[i].text;
  EXPECT_EQ(rest, chinese.repeated(12));
  EXPECT_TRUE(job.pages.back().texts.back().text.endsWith("第39号，"));
}

// Long work runs on a thread of its own under the busy cursor while the program's events are
// handled (a window repaints; a timer fires), a window's close request is refused, and
// the work's result comes back with the cursor as it was.
TEST_F(ControlsTest, LongWorkShowsTheBusyCursorWhileWindowsRepaint) {
  Window window;
  window.resize(200, 100);
  show_window(&window, false);
  bool busy_cursor = false, ran_meanwhile = false;
  QTimer::singleShot(20, [&] {
    ran_meanwhile = true;
    busy_cursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    window.close();  // as the title bar's close button asks
  });
  const auto worker = std::this_thread::get_id();
  std::thread::id ran_on;
  const bool result = run_busy([&] {
    ran_on = std::this_thread::get_id();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  });
  EXPECT_TRUE(result);
  EXPECT_NE(ran_on, worker);
  EXPECT_TRUE(ran_meanwhile);
  EXPECT_TRUE(busy_cursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(window_exists(&window));
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(run_busy([] { return false; }));
  destroy_window(&window);
}

}  // namespace
