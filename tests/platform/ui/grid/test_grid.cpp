// The grid control: events only from the operator and in the right order, editors made from what
// the edit-begins handler leaves, merged regions, formats, the grid file and printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCalendarWidget>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/grid/grid_delegate.h"
#include "platform/ui/printing.h"
#include "tests/support/pdf_words.h"
#include "tests/support/seams.h"
#include "tests/support/window_test_main.h"

using platform::Grid;
using platform::InputKind;

namespace {

constexpr qint32 NAVY = 8388608;
const QString IS = QString(QChar(0x3000));  // ideographic space

// Every event with the cursor it found, in order.
struct Events {
  std::vector<std::string> log;
  void attach(Grid& g) {
    auto at = [&g](const char* what) {
      return std::string(what) + "(" + std::to_string(g.grid_cursor_row()) + "," +
             std::to_string(g.grid_cursor_column()) + ")";
    };
    g.on_cursor_moved = [this, at] { log.push_back(at("moved")); };
    g.on_edit_begins = [this, at] { log.push_back(at("begins")); };
    g.on_edit_ended = [this, at, &g] {
      log.push_back(at("ended"));
      EXPECT_FALSE(g.editor_open()) << "edit ended with an editor still open";
    };
    g.on_right_button = [this, at] { log.push_back(at("right")); };
  }
};

using Log = std::vector<std::string>;

void send_key(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void click(Grid& g, int r, int c, Qt::MouseButton button = Qt::LeftButton) {
  QWidget* vp = g.viewport();
  QPoint p = g.visualRect(g.model()->index(r, c)).center();
  QMouseEvent press(QEvent::MouseButtonPress, p, vp->mapToGlobal(p), button, button, Qt::NoModifier);
  QApplication::sendEvent(vp, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, vp->mapToGlobal(p), button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(vp, &release);
}

// The registration sheet as the manuscript program draws it: labels navy and centred, value cells
// colour 0, every cell bordered, merged regions horizontal and vertical, the tall review row.
void build_sheet(Grid& g) {
  g.set_region_borders(0, 0, 17, 7, 15);
  g.set_region_alignment(0, 0, 17, 0, 2);
  g.set_region_alignment(0, 2, 7, 2, 2);
  g.set_region_alignment(0, 4, 7, 4, 2);
  g.set_region_alignment(0, 6, 7, 6, 2);
  g.set_region_colour(0, 0, 17, 0, NAVY);
  g.set_region_colour(0, 2, 7, 2, NAVY);
  g.set_region_colour(0, 4, 7, 4, NAVY);
  g.set_region_colour(0, 6, 7, 6, NAVY);
  g.set_region_colour(8, 0, 8, 7, NAVY);
  g.set_region_alignment(8, 0, 8, 7, 2);
  g.set_cell(0, 0, "编" + IS + IS + "号");
  g.set_cell(0, 1, "20240001");
  g.set_cell(0, 2, "收到日期");
  g.set_cell(0, 3, "2024-03-07");
  g.set_cell(1, 0, "文" + IS + IS + "题");
  g.set_cell(1, 5, "基金项目");
  g.set_region_colour(1, 5, 1, 5, NAVY);
  g.set_region_alignment(1, 5, 1, 5, 2);
  g.merge_region(1, 1, 1, 4);
  g.merge_region(1, 6, 1, 7);
  g.set_region_colour(1, 6, 1, 7, 0);
  for (int r = 2; r <= 5; ++r) g.merge_region(r, 5, r, 7);
  g.merge_region(4, 1, 4, 3);
  g.merge_region(5, 1, 5, 3);
  g.merge_region(6, 1, 6, 5);
  g.merge_region(7, 0, 7, 7);
  g.set_cell(6, 0, "合 作 者");
  g.set_cell(8, 0, "审 稿 人");
  g.set_cell(8, 3, "审稿意见");
  g.merge_region(8, 3, 8, 7);
  g.set_row_height(9, 380);
  g.merge_region(9, 3, 9, 7);
  g.set_cell(11, 0, "主    编");
  g.set_cell(14, 0, "处置结果");
  g.merge_region(14, 0, 17, 0);
  for (int r = 10; r <= 17; ++r) g.merge_region(r, 1, r, 7);
  g.set_cell(14, 1, "□ 刊登于" + IS + IS + "   年第" + IS + IS + "期" + IS + IS + " 刊登日期：" +
                        IS + IS + IS + IS + IS + "年" + IS + IS + "月" + IS + IS + "日");
  g.set_cell(16, 1, "□ 退稿  " + IS + IS + IS + "    " + IS + IS + "  " + IS + IS + IS + "退回日期：");
}

QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class GridTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.filePath(name); }
  // Prints the grid into the PDF file `name` of the test's folder; what the print sink saw of it.
  platform::PrintedJob print_to_pdf(Grid& g, const QString& name) {
    platform::PrintSink sink;
    platform::set_print_sink(&sink);
    qputenv("OFFICE_PRINT_TO_PDF", path(name).toUtf8());
    EXPECT_TRUE(g.print_grid());
    qunsetenv("OFFICE_PRINT_TO_PDF");
    platform::set_print_sink(nullptr);
    EXPECT_EQ(sink.jobs.size(), 1u);
    return sink.jobs.empty() ? platform::PrintedJob{} : sink.jobs[0];
  }
  QTemporaryDir dir;
};

// ---- events ---------------------------------------------------------------------------------

TEST_F(GridTest, OperatorInputRaisesEventsInOrder) {
  struct Case {
    const char* name;
    std::function<void(Grid&)> act;
    Log expected;
  };
  // Each case starts with the cursor on (1,1).
  const std::vector<Case> cases = {
      {"edit another cell", [](Grid& g) { g.user_edit(2, 3, "x"); },
       {"moved(2,3)", "begins(2,3)", "ended(2,3)"}},
      {"edit the cursor cell", [](Grid& g) { g.user_edit(1, 1, "x"); },
       {"begins(1,1)", "ended(1,1)"}},
      {"move to the same cell", [](Grid& g) { g.user_move(1, 1); }, {}},
      {"right click", [](Grid& g) { g.user_right_click(3, 0); }, {"moved(3,0)", "right(3,0)"}},
      {"move while editing: the old cell's edit ends first",
       [](Grid& g) {
         g.user_start_edit(1, 1);
         platform::GridDelegate::type_into(g.open_editor(), "typed");
         g.user_move(2, 2);
         EXPECT_EQ(g.get_cell(1, 1), "typed");
       },
       {"begins(1,1)", "ended(1,1)", "moved(2,2)"}},
      {"Tab in the editor: edit ended, then the next cell",
       [](Grid& g) {
         g.user_start_edit(1, 1);
         send_key(g.open_editor(), Qt::Key_Tab);
       },
       {"begins(1,1)", "ended(1,1)", "moved(1,2)"}},
      {"Escape cancels without an event",
       [](Grid& g) {
         g.set_cell(1, 1, "old");
         g.user_start_edit(1, 1);
         platform::GridDelegate::type_into(g.open_editor(), "new");
         send_key(g.open_editor(), Qt::Key_Escape);
         EXPECT_FALSE(g.editor_open());
         EXPECT_EQ(g.get_cell(1, 1), "old");
       },
       {"begins(1,1)"}},
      {"a command commits the open editor",
       [](Grid& g) {
         g.user_start_edit(1, 1);
         platform::GridDelegate::type_into(g.open_editor(), "half");
         platform::commit_open_editors(g.window());
         EXPECT_EQ(g.get_cell(1, 1), "half");
       },
       {"begins(1,1)", "ended(1,1)"}},
      {"mouse click on another cell while editing",
       [](Grid& g) {
         g.user_start_edit(1, 1);
         click(g, 3, 2);
       },
       {"begins(1,1)", "ended(1,1)", "moved(3,2)"}},
      {"right mouse button", [](Grid& g) { click(g, 4, 3, Qt::RightButton); },
       {"moved(4,3)", "right(4,3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Grid g(6, 4);
    g.resize(400, 200);
    g.show();
    g.user_move(1, 1);
    Events ev;
    ev.attach(g);
    c.act(g);
    EXPECT_EQ(ev.log, c.expected);
  }
}

TEST_F(GridTest, ProgramCallsNeverRaiseEvents) {
  Grid source(3, 3);
  source.set_cell(0, 0, "loaded");
  ASSERT_TRUE(source.save_grid(path("g.grd")));
  const QString file = path("g.grd");

  const std::vector<std::pair<const char*, std::function<void(Grid&)>>> calls = {
      {"set_cell on the cursor cell", [](Grid& g) { g.set_cell(3, 2, "x"); }},
      {"tick all, untick one", [](Grid& g) {
         for (int r = 0; r < 6; ++r) g.set_check(r, 0, true);
         g.set_check(3, 0, false);
       }},
      {"formats", [](Grid& g) {
         g.set_region_colour(0, 0, 5, 3, NAVY);
         g.set_region_alignment(0, 0, 5, 3, 2);
         g.set_region_borders(0, 0, 5, 3, 15);
         g.mask_region(3, 2, 3, 2);
         g.set_row_height(3, 50);
         g.set_column_width(2, 30);
       }},
      {"merge over the cursor", [](Grid& g) { g.merge_region(2, 1, 4, 3); }},
      {"cut rows under the cursor", [](Grid& g) { g.set_grid_row_count(2); }},
      {"append rows", [](Grid& g) { g.set_grid_row_count(500); }},
      {"cut columns under the cursor", [](Grid& g) { g.set_grid_column_count(1); }},
      {"insert rows above", [](Grid& g) { g.insert_grid_rows(0, 3); }},
      {"delete the cursor row", [](Grid& g) { g.delete_grid_row(3); }},
      {"delete the cursor column", [](Grid& g) { g.delete_grid_column(2); }},
      {"clear", [](Grid& g) { g.clear_grid(); }},
      {"clear a region", [](Grid& g) { g.clear_region(0, 0, 5, 3); }},
      {"load", [file](Grid& g) { EXPECT_TRUE(g.load_grid(file)); }},
      {"choices, kinds, switch, selection", [](Grid& g) {
         g.clear_cell_choices();
         g.add_cell_choice("a");
         g.set_column_input(2, InputKind::DropDown);
         g.set_grid_editable(false);
         g.set_grid_editable(true);
         g.select_cells(0, 0, 2, 2);
       }},
      {"structural change while an editor is open commits it silently", [](Grid& g) {
         g.user_start_edit(3, 2);  // the operator's (its begin is not logged here)
         g.on_edit_begins = nullptr;
         platform::GridDelegate::type_into(g.open_editor(), "kept");
         g.delete_grid_row(5);
         EXPECT_FALSE(g.editor_open());
         EXPECT_EQ(g.get_cell(3, 2), "kept");
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    Grid g(6, 4);
    g.show();
    g.user_move(3, 2);
    Events ev;
    ev.attach(g);
    g.on_edit_begins = nullptr;
    call(g);
    QApplication::processEvents();  // queued flushes and deferred work run too
    EXPECT_EQ(ev.log, Log{});
  }
}

TEST_F(GridTest, RemovingRowsClampsTheCursorSilently) {
  Grid g(10, 3);
  g.user_move(8, 2);
  g.delete_grid_row(2);
  EXPECT_EQ(g.grid_cursor_row(), 8);  // the row number stays where it can
  g.set_grid_row_count(4);
  EXPECT_EQ(g.grid_cursor_row(), 3);
  g.set_grid_column_count(2);
  EXPECT_EQ(g.grid_cursor_column(), 1);
  EXPECT_EQ(g.currentIndex(), g.model()->index(3, 1));
}

TEST_F(GridTest, EditEndedHandlerMayRewriteTheCellWithoutLooping) {
  Grid g(3, 3);
  int ended = 0;
  g.on_edit_ended = [&] {
    ++ended;
    QString t = g.get_cell(g.grid_cursor_row(), g.grid_cursor_column());
    g.set_cell(g.grid_cursor_row(), g.grid_cursor_column(), t.trimmed());
  };
  g.user_edit(1, 1, "  张三  ");
  QApplication::processEvents();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(g.get_cell(1, 1), "张三");
}

// ---- editors --------------------------------------------------------------------------------

TEST_F(GridTest, EditBeginsHandlerShapesTheEditorBeforeItOpens) {
  Grid g(3, 8);
  g.set_cell(1, 6, "old");
  g.on_edit_begins = [&] {
    g.clear_cell_choices();
    g.add_cell_choice("国家自然科学基金");
    g.add_cell_choice("部委专项研究基金");
    g.set_column_input(6, InputKind::DropDown);
    g.set_cell(1, 6, "written by the handler");
  };
  g.user_move(1, 6);
  ASSERT_TRUE(g.user_start_edit(1, 6));
  auto* combo = qobject_cast<QComboBox*>(g.open_editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), "部委专项研究基金");
  EXPECT_EQ(combo->currentText(), "written by the handler");
  // The open editor has its own copy of the list.
  g.clear_cell_choices();
  EXPECT_EQ(combo->count(), 2);
  g.commit_open_editor();

  // A handler that switches editing off refuses the editor.
  g.on_edit_begins = [&] { g.set_grid_editable(false); };
  EXPECT_FALSE(g.user_start_edit(1, 6));
  EXPECT_FALSE(g.editor_open());
}

TEST_F(GridTest, DropDownTakesTypedTextsAsTheyAre) {
  Grid g(4, 2);
  g.set_column_input(1, InputKind::DropDown);
  g.add_cell_choice("Abc");
  g.add_cell_choice("Abc");  // duplicates are kept
  g.add_cell_choice("国家863计划项目");
  for (const QString& typed : {QString("abc"), QString("新类别"), QString("国家863计划项目"),
                               QString("Ab")}) {
    g.user_edit(1, 1, typed);
    EXPECT_EQ(g.get_cell(1, 1), typed);
  }
  EXPECT_EQ(g.cell_choices(), QStringList({"Abc", "Abc", "国家863计划项目"}));
}

// Typing as the operator does: one key event per character, then Enter.
void type_keys(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    const int key = ch.isDigit() ? Qt::Key_0 + ch.digitValue() : ch == '-' ? Qt::Key_Minus
                    : ch == '/' ? Qt::Key_Slash : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
  }
}

TEST_F(GridTest, DateEditorStoresTheDateTypedOrRefusesIt) {
  test_support::FixedClock clock({2024, 3, 7, 10, 0, 0});
  Grid g(3, 4);
  g.set_column_width(3, 40);  // narrower than a date
  g.resize(400, 200);
  g.show();
  g.set_column_input(3, InputKind::Date);

  // It opens on the cell's date, or on today.
  g.set_cell(0, 3, "2023-1-9");
  ASSERT_TRUE(g.user_start_edit(0, 3));
  auto* date = qobject_cast<platform::DateEditor*>(g.open_editor());
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->text(), "2023-01-09");
  // The whole date shows, wider than its cell.
  EXPECT_GE(date->width(), date->fontMetrics().horizontalAdvance("2023-01-09"));
  EXPECT_GT(date->width(), 40);
  g.commit_open_editor();
  EXPECT_EQ(g.get_cell(0, 3), "2023-01-09");
  ASSERT_TRUE(g.user_start_edit(1, 3));
  EXPECT_EQ(qobject_cast<QLineEdit*>(g.open_editor())->text(), "2024-03-07");
  g.commit_open_editor();

  // Typed key by key: what was typed is what is stored, in the cell's form.
  int ended = 0;
  g.on_edit_ended = [&] { ++ended; };
  struct Case {
    QString typed, stored;
  };
  const Case cases[] = {
      {"2025-03-09", "2025-03-09"}, {"2025-3-9", "2025-03-09"}, {"2025/3/9", "2025-03-09"},
      {"20250309", "2025-03-09"},   {"2025-12-3", "2025-12-03"},
      // No date: refused, the cell keeps its value.
      {"250309", "2024-01-02"},     {"2025-3-32", "2024-01-02"}, {"", "2024-01-02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    g.set_cell(2, 3, "2024-01-02");
    g.refresh();  // the program's write reaches the view before the operator types
    ASSERT_TRUE(g.user_start_edit(2, 3));
    QLineEdit* editor = qobject_cast<QLineEdit*>(g.open_editor());
    editor->selectAll();
    editor->del();
    type_keys(editor, c.typed);
    EXPECT_EQ(editor->text(), c.typed);  // shown whole while typing
    send_key(editor, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    g.commit_open_editor();
    EXPECT_FALSE(g.editor_open());
    EXPECT_EQ(g.get_cell(2, 3), c.stored);
  }
  EXPECT_EQ(ended, 8);  // every edit ends, refused or not

  // A Chinese input method's full-width digits, and a date picked from the calendar.
  g.user_edit(2, 3, "２０２２／１２／３１");
  EXPECT_EQ(g.get_cell(2, 3), "2022-12-31");
  ASSERT_TRUE(g.user_start_edit(2, 3));
  date = qobject_cast<platform::DateEditor*>(g.open_editor());
  date->show_calendar();
  ASSERT_NE(date->calendar(), nullptr);
  EXPECT_EQ(date->calendar()->selectedDate(), QDate(2022, 12, 31));
  emit date->calendar()->clicked(QDate(2021, 6, 1));
  EXPECT_TRUE(g.editor_open());
  EXPECT_EQ(date->text(), "2021-06-01");
  g.commit_open_editor();
  EXPECT_EQ(g.get_cell(2, 3), "2021-06-01");
}

// A text wider than its column can be read whole by hovering over the cell.
TEST_F(GridTest, HoveringACellShowsItsWholeText) {
  Grid g(3, 2);
  g.set_column_width(0, 40);
  g.set_cell(1, 0, "北京大学化学与分子工程学院");
  g.set_cell(2, 1, "secret");
  g.mask_region(2, 1, 2, 1);
  auto tip = [&](int r, int c) { return g.model()->data(g.model()->index(r, c), Qt::ToolTipRole); };
  EXPECT_EQ(tip(1, 0).toString(), "北京大学化学与分子工程学院");
  EXPECT_FALSE(tip(2, 1).isValid());
  EXPECT_FALSE(tip(1, 1).isValid());
}

TEST_F(GridTest, ADateInANarrowColumnShowsWhole) {
  // A registration sheet's column in a window of its design size is 71 pixels: 65 for the text.
  const QFont font = QApplication::font();
  const QString date = "2026-12-14";
  ASSERT_GT(QFontMetrics(font).horizontalAdvance(date), 65);  // else this test shows nothing
  const QFont fitted = platform::font_to_fit(font, date, 65);
  EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(date), 65);
  EXPECT_GE(fitted.stretch(), 80);
  // What fits keeps the font; what is far too wide is cut at the edge as it always was.
  EXPECT_EQ(platform::font_to_fit(font, date, 200), font);
  EXPECT_EQ(platform::font_to_fit(font, "基于深度学习的图像识别方法研究", 65), font);
}

TEST_F(GridTest, MaskedCellsKeepTheClearText) {
  Grid g(3, 2);
  g.set_cell(2, 1, "secret");
  g.mask_region(2, 1, 2, 1);
  EXPECT_EQ(g.get_cell(2, 1), "secret");
  EXPECT_EQ(g.model()->data(g.model()->index(2, 1), Qt::DisplayRole).toString(), QString(6, QChar(0x25CF)));
  g.user_move(2, 1);
  ASSERT_TRUE(g.user_start_edit(2, 1));
  EXPECT_EQ(qobject_cast<QLineEdit*>(g.open_editor())->echoMode(), QLineEdit::Password);
  g.commit_open_editor();
  g.set_grid_row_count(4);
  EXPECT_FALSE(g.is_masked(3, 1));  // rows added later are not masked
}

TEST_F(GridTest, CheckColumnTogglesOnlyBoxes) {
  Grid g(4, 4);
  g.resize(400, 200);
  g.show();
  g.set_column_input(0, InputKind::CheckBox);
  g.set_cell(0, 0, "选择");
  Events ev;
  ev.attach(g);

  g.user_toggle(2, 0);  // an unset cell shows an unticked box
  EXPECT_TRUE(g.is_checked(2, 0));
  click(g, 3, 0);  // the real mouse path through the delegate
  EXPECT_TRUE(g.is_checked(3, 0));
  g.user_toggle(0, 0);  // the caption is no box
  EXPECT_EQ(g.get_cell(0, 0), "选择");
  g.set_grid_editable(false);
  g.user_toggle(2, 0);
  EXPECT_TRUE(g.is_checked(2, 0));
  EXPECT_EQ(ev.log, Log({"moved(2,0)", "ended(2,0)", "moved(3,0)", "ended(3,0)", "moved(0,0)",
                         "moved(2,0)"}));
}

// ---- merged regions, colours ------------------------------------------------------------------

TEST_F(GridTest, ClickInsideAMergedRegionGoesToItsFirstCell) {
  Grid g(18, 8);
  g.resize(700, 500);
  g.show();
  build_sheet(g);
  Events ev;
  ev.attach(g);
  g.user_move(1, 7);
  EXPECT_EQ(ev.log, Log{"moved(1,6)"});
  click(g, 16, 0);  // inside the vertical region (14,0)-(17,0)
  EXPECT_EQ(ev.log.back(), "moved(14,0)");
  // Re-merging the same region is harmless; an overlapping one replaces it.
  g.merge_region(1, 6, 1, 7);
  g.merge_region(1, 5, 1, 6);
  EXPECT_EQ(g.merged_region_at(1, 5), QRect(5, 1, 2, 1));
  EXPECT_TRUE(g.merged_region_at(1, 7).isNull());
}

TEST_F(GridTest, EditabilityFromTheTextColour) {
  Grid g(18, 8);
  build_sheet(g);
  // The registration sheet's rule: value cells are colour 0 in rows 0 to 6.
  g.on_cursor_moved = [&] {
    int r = g.grid_cursor_row(), c = g.grid_cursor_column();
    g.set_grid_editable(r <= 6 && g.cell_text_colour(r, c) == 0);
  };
  g.user_edit(0, 2, "typed");  // navy label
  EXPECT_EQ(g.get_cell(0, 2), "收到日期");
  g.user_edit(1, 6, "国家自然科学基金");  // set back to 0 after the navy column
  EXPECT_EQ(g.get_cell(1, 6), "国家自然科学基金");

  ASSERT_TRUE(g.save_grid(path("sheet.grd")));
  Grid loaded(1, 1);
  ASSERT_TRUE(loaded.load_grid(path("sheet.grd")));
  EXPECT_EQ(loaded.cell_text_colour(0, 2), NAVY);
  EXPECT_EQ(loaded.cell_text_colour(1, 6), 0);

  g.set_grid_row_count(20);
  EXPECT_EQ(g.cell_text_colour(19, 0), 0);  // new rows get the default
  g.insert_grid_rows(0, 1);
  EXPECT_EQ(g.cell_text_colour(0, 0), 0);
  EXPECT_EQ(g.cell_text_colour(1, 0), NAVY);  // shifted with its format
  EXPECT_EQ(g.row_height_of(10), 380);
  EXPECT_EQ(g.merged_region_at(17, 0), QRect(0, 15, 1, 4));
}

TEST_F(GridTest, StructureKeepsWhatSurvives) {
  Grid g(5, 3);
  g.set_column_width(0, 42);
  g.set_column_input(0, InputKind::CheckBox);
  g.add_cell_choice("男");
  g.set_cell(1, 1, "a");
  g.set_cell(4, 1, "e");
  g.merge_region(2, 0, 4, 0);
  g.set_grid_editable(false);

  g.delete_grid_row(3);  // inside the vertical region: it shrinks
  EXPECT_EQ(g.merged_region_at(2, 0), QRect(0, 2, 1, 2));
  EXPECT_EQ(g.get_cell(3, 1), "e");
  g.delete_grid_column(0);
  EXPECT_TRUE(g.merged_region_at(2, 0).isNull());
  EXPECT_EQ(g.get_cell(1, 0), "a");

  g.clear_grid();
  EXPECT_EQ(g.grid_row_count(), 4);
  EXPECT_EQ(g.get_cell(1, 0), "");
  EXPECT_EQ(g.cell_choices(), QStringList{"男"});
  EXPECT_FALSE(g.grid_editable());

  g.set_default_column_width(120);
  g.set_column_width(0, 42);
  g.set_default_column_width(70);
  EXPECT_EQ(g.column_width_of(0), 42);
  EXPECT_EQ(g.column_width_of(1), 70);
  EXPECT_EQ(g.columnWidth(1), 70);  // the view follows the model
}

// ---- paged rows -----------------------------------------------------------------------------

// Rows from a source, counted: which pages it was asked for.
struct Source {
  int cols = 3;
  bool fails = false;
  std::vector<int> asked;  // first row of each fetch
  platform::PageFetch fetch() {
    return [this](int first, int n, std::vector<QStringList>& rows) {
      asked.push_back(first);
      if (fails) return false;
      for (int i = first; i < first + n; ++i) {
        QStringList row;
        for (int c = 0; c < cols; ++c) row << QString("r%1c%2").arg(i).arg(c);
        rows.push_back(row);
      }
      return true;
    };
  }
};

// A list of a million rows is shown and read without being held: only the pages read are fetched,
// the header row stays the grid's own, and a region over all paged rows formats them without
// reading them.
TEST_F(GridTest, PagedRowsAreFetchedOnlyAsTheyAreReadOrShown) {
  Grid g(5, 3);
  g.set_cell(0, 0, "标题");
  g.set_cell(3, 1, "gone");
  Source source;
  g.page_rows(1, 1000000, source.fetch(), {});
  g.set_region_colour(0, 2, 1000000, 2, NAVY);
  EXPECT_EQ(g.grid_row_count(), 1000001);
  EXPECT_EQ(g.get_cell(0, 0), "标题");
  EXPECT_EQ(g.get_cell(500001, 1), "r500000c1");
  EXPECT_EQ(g.get_cell(500002, 2), "r500001c2");  // the same page
  EXPECT_EQ(g.get_cell(1000000, 0), "r999999c0");
  EXPECT_EQ(g.get_cell(3, 1), "r2c1");  // the rows below the first paged row are the source's
  EXPECT_EQ(g.cell_text_colour(700000, 2), NAVY);
  EXPECT_EQ(g.cell_text_colour(700000, 1), 0);
  EXPECT_EQ(g.cell_text_colour(0, 2), NAVY);
  g.resize(300, 200);
  g.show();
  g.scrollTo(g.model()->index(800000, 0));
  g.refresh();
  EXPECT_LE(source.asked.size(), 8u);

  // Cutting back to the header drops them unread; the grid is an ordinary one again.
  g.set_grid_row_count(1);
  g.set_grid_row_count(3);
  EXPECT_EQ(g.get_cell(1, 0), "");
  EXPECT_EQ(g.get_cell(0, 0), "标题");
}

// What a program writes into paged rows, or a structural change, reads them all first: nothing
// they showed is lost. Printing and saving read them all too.
TEST_F(GridTest, WritingIntoPagedRowsReadsThemIntoTheGrid) {
  Grid g(1, 3);
  Source source;
  g.page_rows(1, 1000, source.fetch(), {});
  g.set_cell(10, 1, "new");
  g.set_region_colour(5, 0, 6, 0, NAVY);  // part of them only
  const std::size_t fetches = source.asked.size();
  EXPECT_EQ(g.get_cell(10, 1), "new");
  EXPECT_EQ(g.get_cell(10, 0), "r9c0");
  EXPECT_EQ(g.get_cell(999, 2), "r998c2");
  EXPECT_EQ(g.cell_text_colour(5, 0), NAVY);
  EXPECT_EQ(g.cell_text_colour(7, 0), 0);
  g.insert_grid_rows(1, 1);
  EXPECT_EQ(g.get_cell(11, 0), "r9c0");
  EXPECT_EQ(source.asked.size(), fetches);  // read once, kept since

  Grid saved(1, 3);
  Source other;
  saved.page_rows(1, 300, other.fetch(), {});
  ASSERT_TRUE(saved.save_grid(path("paged.grd")));
  Grid loaded(1, 1);
  ASSERT_TRUE(loaded.load_grid(path("paged.grd")));
  EXPECT_EQ(loaded.grid_row_count(), 301);
  EXPECT_EQ(loaded.get_cell(300, 2), "r299c2");
}

// A page that cannot be read shows empty rows, is not asked for again while it is kept, and is said
// once, after the event in which it was asked for.
TEST_F(GridTest, APageThatCannotBeReadIsSaidOnce) {
  Grid g(1, 3);
  Source source;
  source.fails = true;
  int said = 0;
  g.page_rows(1, 1000, source.fetch(), [&] { ++said; });
  EXPECT_EQ(g.get_cell(5, 0), "");
  EXPECT_EQ(g.get_cell(6, 0), "");
  EXPECT_EQ(g.get_cell(900, 0), "");
  EXPECT_EQ(said, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(said, 1);
  EXPECT_EQ(source.asked.size(), 2u);
}

// ---- the grid file --------------------------------------------------------------------------

TEST_F(GridTest, SaveLoadSaveIsByteIdentical) {
  Grid g(6, 4);
  const QStringList texts = {IS + "前后" + IS, "trailing   ", "line 1\r\nline 2\r\n", "□ 刊登于",
                             " ", "<b>not markup</b>"};
  for (int i = 0; i < texts.size(); ++i) g.set_cell(i, 1, texts[i]);
  g.set_check(0, 0, true);
  g.set_check(1, 0, false);
  g.set_column_input(0, InputKind::CheckBox);
  g.set_column_input(2, InputKind::Date);
  g.set_region_colour(0, 2, 5, 3, 16711680);
  g.set_region_colour(0, 3, 0, 3, 0);  // an unused format stays out of the file
  g.mask_region(5, 3, 5, 3);
  g.set_cell(5, 3, "pw");
  g.merge_region(2, 2, 3, 3);
  g.set_row_height(4, 60);
  g.set_column_width(1, 200);
  g.set_default_column_width(90);

  ASSERT_TRUE(g.save_grid(path("a.grd")));
  Grid h(1, 1);
  ASSERT_TRUE(h.load_grid(path("a.grd")));
  ASSERT_TRUE(h.save_grid(path("b.grd")));
  EXPECT_EQ(file_bytes(path("a.grd")), file_bytes(path("b.grd")));
  for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(h.get_cell(i, 1), texts[i]);
  EXPECT_TRUE(h.is_checked(0, 0));
  EXPECT_FALSE(h.is_checked(1, 0));
  EXPECT_EQ(h.get_cell(5, 3), "pw");
  EXPECT_TRUE(h.is_masked(5, 3));
  EXPECT_EQ(h.column_input(2), InputKind::Date);
}

TEST_F(GridTest, RegistrationSheetLoadsBackEqual) {
  Grid g(18, 8);
  build_sheet(g);
  g.set_default_column_width(70);
  ASSERT_TRUE(g.save_grid(path("20240001.etb")));

  Grid h(2, 2);
  Events ev;
  ev.attach(h);
  h.set_grid_editable(false);
  ASSERT_TRUE(h.load_grid(path("20240001.etb")));
  EXPECT_EQ(ev.log, Log{});
  EXPECT_FALSE(h.grid_editable());  // not part of the file
  ASSERT_EQ(h.grid_row_count(), 18);
  ASSERT_EQ(h.grid_column_count(), 8);
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 8; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << r << "," << c);
      EXPECT_EQ(h.get_cell(r, c), g.get_cell(r, c));
      EXPECT_EQ(h.cell_text_colour(r, c), g.cell_text_colour(r, c));
      EXPECT_EQ(h.cell_alignment(r, c), g.cell_alignment(r, c));
      EXPECT_EQ(h.cell_borders(r, c), 15);
      EXPECT_EQ(h.merged_region_at(r, c), g.merged_region_at(r, c));
    }
  EXPECT_EQ(h.cell_text_colour(0, 0), NAVY);
  EXPECT_EQ(h.cell_alignment(0, 0), 2);
  EXPECT_EQ(h.row_height_of(9), 380);
  EXPECT_EQ(h.rowHeight(9), 380);
  EXPECT_EQ(h.columnWidth(3), 70);
  EXPECT_EQ(h.columnSpan(14, 0), 1);
  EXPECT_EQ(h.rowSpan(14, 0), 4);  // the view has the regions back
  EXPECT_EQ(h.columnSpan(9, 3), 5);
}

TEST_F(GridTest, ForeignOrShortFilesLeaveTheGridUnchanged) {
  Grid g(18, 8);
  build_sheet(g);
  ASSERT_TRUE(g.save_grid(path("good.grd")));
  const QByteArray good = file_bytes(path("good.grd"));

  QByteArray version2 = good;
  version2[4] = 2;
  QByteArray trailing = good + "x";
  const std::vector<std::pair<const char*, QByteArray>> files = {
      {"empty", QByteArray()},
      {"foreign magic", "GRDX" + good.mid(4)},
      {"version 2", version2},
      {"cut in the header", good.left(10)},
      {"cut in the cells", good.left(good.size() / 2)},
      {"cut before the spans end", good.left(good.size() - 3)},
      {"bytes after the end", trailing},
      {"text file", "编号,收到日期\r\n"},
  };
  Grid target(3, 3);
  target.set_cell(1, 1, "kept");
  target.merge_region(0, 0, 0, 1);
  const QByteArray before = platform::grid_file_bytes(target.grid_data());
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    QFile f(path("bad.grd"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_FALSE(target.load_grid(path("bad.grd")));
    EXPECT_EQ(platform::grid_file_bytes(target.grid_data()), before);
  }
  EXPECT_FALSE(target.load_grid(path("missing.grd")));
  EXPECT_EQ(target.get_cell(1, 1), "kept");
}

// ---- printing -----------------------------------------------------------------------------------

TEST_F(GridTest, PrintsToPdfWithPages) {
  const QString pdf = path("sheet.pdf");
  qputenv("OFFICE_PRINT_TO_PDF", pdf.toUtf8());
  Grid g(120, 4);
  for (int r = 0; r < 120; ++r) g.set_cell(r, 0, QString("第%1行").arg(r));
  g.set_print_title("收支登记表    ", "黑体", 13);
  ASSERT_TRUE(g.print_grid());
  qunsetenv("OFFICE_PRINT_TO_PDF");
  QByteArray bytes = file_bytes(pdf);
  ASSERT_TRUE(bytes.startsWith("%PDF"));
  // 120 rows of 24 px take three A4 pages.
  EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 3);
}

// A text too long for its cell goes on over more lines of a taller row instead of being cut:
// Chinese between characters, a single long word between its letters.
TEST_F(GridTest, PrintedCellsWrapTheirTextRatherThanCutIt) {
  const QString organisation = "北京大学化学与分子工程学院分析测试中心";
  const QString address = "averyveryverylongaddress@example.org";
  Grid g(4, 3);
  for (int c = 0; c < 3; ++c) g.set_column_width(c, 80);
  g.set_cell(0, 0, "单位");
  g.set_cell(1, 0, organisation);
  g.set_cell(2, 1, address);
  g.set_cell(3, 2, "短");
  const platform::PrintedJob job = print_to_pdf(g, "wrapped.pdf");
  const QString pdf = path("wrapped.pdf");
  const auto& heights = job.pages.at(0).grids.at(0).row_heights;
  EXPECT_EQ(heights[0], 24);
  EXPECT_EQ(heights[3], 24);
  EXPECT_GT(heights[1], 2 * 24);
  EXPECT_GT(heights[2], 24);
  const QString txt = path("wrapped.txt");
  ASSERT_EQ(std::system(("pdftotext -raw -enc UTF-8 '" + pdf + "' '" + txt + "'").toUtf8().constData()), 0);
  QString printed = QString::fromUtf8(file_bytes(txt));
  printed.remove(QRegularExpression("\\s"));
  EXPECT_TRUE(printed.contains(organisation)) << printed.toStdString();
  EXPECT_TRUE(printed.contains(address)) << printed.toStdString();
}

// A merged region's text wraps within the region's width and its (last) row grows; a text that
// would not fit on a page even so is printed smaller until it does. Nothing lies beyond its region.
TEST_F(GridTest, MergedRegionsWrapWithinTheirWidthOrCondenseToAPage) {
  const QString title = QString("稻麦轮作试验").repeated(10);   // 60 characters, three regions wide
  const QString opinion = QString("审稿意见正文").repeated(1500);  // far more than a page holds
  Grid g(4, 4);
  for (int c = 0; c < 4; ++c) g.set_column_width(c, 100);
  g.set_cell(0, 0, "题目");
  g.set_cell(0, 1, title);
  g.merge_region(0, 1, 0, 3);
  g.set_cell(1, 0, "下一行");
  g.set_cell(2, 0, opinion);
  g.merge_region(2, 0, 3, 3);
  const platform::PrintedJob job = print_to_pdf(g, "merged.pdf");
  const auto& heights = job.pages.at(0).grids.at(0).row_heights;
  EXPECT_GT(heights[0], 24);
  EXPECT_EQ(heights[1], 24);
  EXPECT_EQ(heights[2], 24);  // the region's first row keeps its height, its last grows
  EXPECT_GT(heights[3], 24 * 10);
  EXPECT_EQ(job.pages.size(), 1u);  // condensed, the region fits on the page

  const auto words = test_support::pdf_words(path("merged.pdf").toStdString());
  auto first = [&](const QString& text) {
    for (const auto& w : words)
      if (w.text == text) return w;
    ADD_FAILURE() << text.toStdString();
    return test_support::PdfWord{};
  };
  const auto label = first("题目"), next = first("下一行");
  QString title_printed, opinion_printed;
  double title_line = 0, opinion_line = 1e6;  // heights of the lines, as printed
  for (const auto& w : words) {
    if (w.left > label.right && w.bottom < next.top) {
      title_printed += w.text;
      title_line = std::max(title_line, w.bottom - w.top);
      // Within the region: the page's right margin of 10 mm lies beyond it.
      EXPECT_LE(w.right, test_support::a4_width_pt - 28.3) << w.text.toStdString();
    }
    if (w.top > next.bottom) {
      opinion_printed += w.text;
      opinion_line = std::min(opinion_line, w.bottom - w.top);
      EXPECT_LE(w.bottom, test_support::a4_height_pt - 28.3) << "below the page's bottom margin";
    }
  }
  EXPECT_EQ(title_printed, title);
  EXPECT_EQ(opinion_printed, opinion);
  EXPECT_LT(opinion_line, title_line * 0.8);  // printed smaller
}

TEST_F(GridTest, PrintedSheetAsTheSinkSeesIt) {
  platform::PrintSink sink;
  platform::set_print_sink(&sink);
  Grid g(18, 8);
  build_sheet(g);
  ASSERT_TRUE(g.save_grid(path("s.etb")));
  Grid print(1, 1);
  ASSERT_TRUE(print.load_grid(path("s.etb")));
  for (int k = 1; k <= 4; ++k) {
    print.set_column_width(2 * (k - 1), 70);
    print.set_column_width(2 * k - 1, 110);
  }
  print.set_print_title("稿 件 登 记 表" + IS + IS, "黑体", 22, true, 2);
  print.set_page_setting(1, 200);
  print.set_page_setting(3, 100);
  print.preview_grid();
  ASSERT_TRUE(print.print_grid());

  platform::PrinterUnit unit;
  unit.set_document_name("打印收支登记表");
  ASSERT_TRUE(unit.start_printing());
  print.print_grid_on(unit);
  ASSERT_TRUE(unit.end_printing());
  platform::set_print_sink(nullptr);

  ASSERT_EQ(sink.jobs.size(), 3u);
  EXPECT_TRUE(sink.jobs[0].preview);
  EXPECT_FALSE(sink.jobs[1].preview);
  EXPECT_EQ(sink.jobs[2].document_name, "打印收支登记表");
  for (const auto& job : sink.jobs) {
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].grids.size(), 1u);
    const platform::PrintedGrid& pg = job.pages[0].grids[0];
    EXPECT_EQ(pg.title, "稿 件 登 记 表" + IS + IS);
    EXPECT_EQ(pg.title_font, "黑体");
    EXPECT_EQ(pg.title_size, 22);
    EXPECT_TRUE(pg.title_bold);
    EXPECT_EQ(pg.column_widths, (std::vector<int>{70, 110, 70, 110, 70, 110, 70, 110}));
    EXPECT_EQ(pg.row_heights[9], 380);
    EXPECT_EQ(pg.cells[0][1], "20240001");
    EXPECT_EQ(pg.cells[1][7], "");  // hidden by the region (1,6)-(1,7)
  }
}

}  // namespace
