/*
 * The fee program's main window, with three tab pages: income or expense entry, a query page and a
 * statistics page. The menus and the six-button toolbar lead to the same show_* methods. Page
 * changes go through reset_current_tab, which empties the entry row or the query results. Every
 * handler opens the database through open_for just for its own work and closes it before it
 * returns, so the window holds no connection between events. The paged query's fetch opens one for
 * itself when needed. The rules and reads live in the fee_rules, fee_statistics and fee_data
 * functions; this file carries texts between them and the grids and combo boxes, and reports each
 * failure in a message box.
 */
#include "fees/fee_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <memory>

#include "common/texts.h"
#include "common/usage_log.h"
#include "fees/fee_data.h"
#include "fees/fee_statistics.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace fees {
namespace {

constexpr qint32 kBlue = common::colours::blue;
const char* const kTitle = common::texts::notice_title;
const char* const kNoConnection = common::texts::database_not_connected;

// Conversions between std::string and QString, both sides holding UTF-8 text, as the database
// texts and the Chinese captions do.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// The date written into column 0 of every new entry row.
std::string today_text() { return platform::date_time_text(platform::current_time(), true); }

// Both show the notice title: inform shows an information box, refuse an error box.
void inform(const char* text) { platform::show_message(text, platform::MB_INFORMATION, kTitle); }
void refuse(const QString& text) { platform::show_message(text, platform::MB_ERROR, kTitle); }

// A control of the window with its caption, name and place.
template <class Control>
Control* place(const QString& caption, const QString& name, QWidget* parent, QRect at) {
  // Control must take (caption, parent). The window builds its group boxes, radio buttons, buttons
  // and busy labels through this.
  auto* control = new Control(caption, parent);
  platform::set_control_name(control, name);
  control->setGeometry(at);
  return control;
}

QGroupBox* group_box(const QString& caption, const QString& name, QWidget* parent, QRect at) {
  return place<QGroupBox>(caption, name, parent, at);
}

// A label and the combo box it names; the combo box starts with the single item "不限".
platform::ComboBox* labelled_combo(const QString& label_name, const QString& caption,
                                   const QString& combo_name, QWidget* parent, int x, int y,
                                   int label_width, int combo_width) {
  // The label sits 3 pixels lower than its combo box so that their texts line up. Index 0 ("不限")
  // stays selected, which the query and statistics read as no filter.
  auto* label = new QLabel(caption, parent);
  platform::set_control_name(label, label_name);
  label->setGeometry(x, y + 3, label_width, 20);
  auto* combo = new platform::ComboBox(parent);
  platform::set_control_name(combo, combo_name);
  combo->setGeometry(x + label_width, y, combo_width, 24);
  combo->setAccessibleName(caption);
  combo->add_item(any_choice);
  combo->select_index(0);
  label->setBuddy(combo);
  return combo;
}

platform::Grid* grid(int rows, int cols, const QString& name, QWidget* parent, QRect at) {
  auto* g = new platform::Grid(rows, cols, parent);
  platform::set_control_name(g, name);
  g->setGeometry(at);
  return g;
}

void blue_header(platform::Grid* g, const std::vector<const char*>& labels) {
  // The whole header row is coloured, across every column of the grid, even when fewer labels are
  // given.
  g->set_region_colour(0, 0, 0, g->grid_column_count() - 1, kBlue);
  for (int c = 0; c < static_cast<int>(labels.size()); ++c) g->set_cell(0, c, labels[c]);
}

// The eight columns shared by the entry and query grids. The handlers use the indices 0 date, 1
// number, 2 organisation, 3 author, 4 kind, 5 amount, 6 handler, 7 note.
const std::vector<const char*> kFeeLabels = {"日期", "稿件编号", "单位", "作者",
                                             "类别", "数量",     "经办人", "备注"};

}  // namespace

fee_window::fee_window(std::string operator_name, QWidget* parent)
    : QMainWindow(parent), current_operator_(std::move(operator_name)) {
  // Font substitutions are installed before any control is made. on_fee_window_created comes last
  // because it fills the grids and combo boxes that build_controls creates.
  platform::install_font_substitutions();
  setObjectName("fee_window");
  setWindowTitle("费用管理");
  build_controls();
  setGeometry(50, 50, 785, 555);
  on_fee_window_created();
}

void fee_window::build_controls() {
  // Menus.
  QMenu* record_menu = menuBar()->addMenu(" 建  档 ");
  platform::connect_command(record_menu->addAction("收入"), this, [this] { show_income_entry(); });
  platform::connect_command(record_menu->addAction("支出"), this, [this] { show_expense_entry(); });
  QMenu* tools_menu = menuBar()->addMenu(" 工  具 ");
  platform::connect_command(tools_menu->addAction("查询"), this, [this] { show_query_tab(); });
  platform::connect_command(tools_menu->addAction("统计"), this, [this] { show_statistics_tab(); });

  // Toolbar: separators at the even indices 0 to 12, the six buttons between them.
  toolbar_ = new platform::ImageToolbar(this);
  platform::set_control_name(toolbar_, "工具条1");
  toolbar_->setAccessibleName("工具条");
  // on_clicked passes the entry index, and dispatch_fee_toolbar compares it with income_button …
  // print_button. This caption order and those constants must change together.
  for (const char* caption : {"收入登记", "支出登记", "查询", "统计", "保存", "打印"}) {
    toolbar_->add_separator_entry();
    toolbar_->add_button(caption);
  }
  toolbar_->add_separator_entry();
  toolbar_->on_clicked = [this](int i) { dispatch_fee_toolbar(i); };
  addToolBar(toolbar_);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(4, 4, 4, 4);
  tabs_ = new platform::TabControl(client);
  platform::set_control_name(tabs_, "选择夹1");
  layout->addWidget(tabs_);
  // Clicking a tab resets the page just as the menu and toolbar commands do.
  tabs_->on_page_changed = [this] { reset_current_tab(); };

  // Page 0: entry.
  auto* page0 = new QWidget;
  entry_frame_ = group_box(income_caption, "分组框1", page0, {6, 4, 752, 392});
  // The header plus one entry row. on_entry_cursor_moved adds further rows as numbers are typed.
  entry_grid_ = grid(2, 8, "高级表格1", entry_frame_, {8, 20, 736, 364});
  entry_grid_->setAccessibleName("收支登记表");
  entry_grid_->on_cursor_moved = [this] { on_entry_cursor_moved(); };
  entry_grid_->on_edit_ended = [this] { on_entry_cell_edited(); };
  // A hidden list of handler names. It offers column 6's choices, grows with each new name typed
  // and is passed to save_fee_entries.
  handler_list_ = new platform::WorkList(this, "经办人列表");
  tabs_->add_page(page0, "建档");

  // Page 1: query.
  auto* page1 = new QWidget;
  auto* frame2 = group_box(" 查  询 ", "分组框2", page1, {6, 4, 752, 392});
  auto* filters = group_box("查询条件", "分组框4", frame2, {8, 18, 736, 56});
  income_choice_ = place<platform::RadioButton>("收入", "单选框1", filters, {10, 22, 56, 24});
  expense_choice_ = place<platform::RadioButton>("支出", "单选框2", filters, {70, 22, 56, 24});
  year_box_ = labelled_combo("标签2", "年度", "组合框1", filters, 140, 22, 36, 90);
  author_box_ = labelled_combo("标签3", "作者", "组合框2", filters, 286, 22, 36, 140);
  issue_box_ = labelled_combo("标签4", "期号", "组合框3", filters, 482, 22, 36, 100);
  // A new year refills the author and issue choices. The author and issue choices exclude each
  // other: choosing one sets the other back to "不限".
  year_box_->on_selection_changed = [this] { on_query_year_selected(); };
  author_box_->on_selection_changed = [this] { on_author_selected(); };
  issue_box_->on_selection_changed = [this] { on_issue_selected(); };
  query_start_button_ = place<platform::Button>("查询", "超级按钮1", filters, {640, 20, 80, 28});
  query_start_button_->setFlat(true);
  query_start_button_->on_clicked = [this] { run_fee_query(); };
  auto* results = group_box("查询结果", "分组框5", frame2, {8, 80, 736, 304});
  // Eight columns: the rows carry 经办人 and 备注 as well.
  query_grid_ = grid(1, 8, "高级表格2", results, {8, 20, 720, 276});
  query_grid_->setAccessibleName("查询结果");
  // Shown over the results while a query reads.
  query_busy_label_ = place<platform::BusyLabel>("读取数据中……", "标签5", results, {268, 140, 200, 24});
  // Hidden mirrors of the author and issue combo boxes. In an issue query the author list takes
  // the issue's manuscript numbers instead.
  author_list_ = new platform::WorkList(this, "列表框1");
  issue_list_ = new platform::WorkList(this, "列表框2");
  tabs_->add_page(page1, "查询");

  // Page 2: statistics.
  auto* page2 = new QWidget;
  auto* frame3 = group_box(" 统  计 ", "分组框3", page2, {6, 4, 752, 392});
  auto* choices = group_box("统计年度", "分组框6", frame3, {8, 18, 736, 56});
  by_submission_choice_ = place<platform::RadioButton>("按照来稿日期", "单选框3", choices, {10, 22, 120, 24});
  by_publication_choice_ = place<platform::RadioButton>("按照发表日期", "单选框4", choices, {136, 22, 120, 24});
  statistics_year_box_ = labelled_combo("标签7", "发生年度", "组合框4", choices, 280, 22, 64, 90);
  statistics_start_button_ = place<platform::Button>("开  始", "按钮1", choices, {470, 20, 90, 28});
  statistics_start_button_->on_clicked = [this] { run_fee_statistics(); };
  // A hidden list that receives each statistics row's label.
  statistics_labels_ = new platform::WorkList(this, "列表框3");
  auto* totals = group_box("统计结果", "分组框7", frame3, {8, 80, 736, 304});
  statistics_grid_ = grid(1, 3, "高级表格3", totals, {8, 20, 720, 276});
  statistics_grid_->setAccessibleName("统计结果");
  statistics_grid_->set_column_width(0, 200);
  statistics_grid_->set_column_width(1, 160);
  statistics_grid_->set_column_width(2, 160);
  statistics_busy_label_ = place<platform::BusyLabel>("数据统计中……", "标签6", totals, {268, 140, 200, 24});
  tabs_->add_page(page2, "统计");
}

// The page count looked up for row r's manuscript. It is empty for a row that has none or lies
// outside the remembered rows.
std::string fee_window::entry_page_count(int r) const {
  return r >= 0 && r < static_cast<int>(entry_page_counts_.size())
             ? entry_page_counts_[static_cast<std::size_t>(r)]
             : std::string();
}

bool fee_window::open_for(common::OpenMode mode) {
  // On failure the handle is closed here, so callers only close after a successful open.
  if (common::open_database(database_, mode)) return true;
  common::close_database(database_);
  return false;
}

// ---- start and end -----------------------------------------------------------------------------

void fee_window::on_fee_window_created() {
  // Entry grid.
  blue_header(entry_grid_, kFeeLabels);
  entry_grid_->set_region_alignment(0, 5, 1, 5, 3);
  entry_grid_->set_column_width(0, 80);
  entry_grid_->set_column_width(2, 140);
  // Column 0 takes dates.
  entry_grid_->set_column_input(0, platform::InputKind::Date);
  // Query grid.
  blue_header(query_grid_, kFeeLabels);
  query_grid_->set_region_alignment(0, 5, 0, 5, 3);
  query_grid_->set_column_width(0, 100);
  query_grid_->set_column_width(2, 120);
  query_grid_->set_column_width(4, 50);
  query_grid_->set_column_width(5, 50);
  // The query starts on income records and the statistics on the submission year.
  income_choice_->set_checked(true);
  by_submission_choice_->set_checked(true);
  // Statistics grid.
  blue_header(statistics_grid_, {"统计项", "收人/元", "支出/元"});
  statistics_grid_->set_region_alignment(0, 1, 0, 2, 3);

  // read_fee_start builds the year lists up to this year.
  const int this_year = platform::year_of(platform::current_time());
  // An unreachable database, or one that cannot be read, is not an empty office.
  bool read = open_for(common::mode_read_write);
  if (read) {
    common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                         common::usage_actions::fee_management);
    FeeStart start;
    // read_fee_start fills the fee defaults, the years and the handler names. A failure is
    // reported only after the database is closed.
    read = read_fee_start(database_.recordset, this_year, start);
    // What was read before a failure is shown all the same.
    defaults_ = start.defaults;
    // The years go into both combo boxes after "不限", in the order read_fee_start gives them.
    for (int y : start.years) {
      year_box_->add_item(q(platform::to_text(y)));
      statistics_year_box_->add_item(q(platform::to_text(y)));
    }
    for (const auto& name : start.handlers) handler_list_->list_add_item(q(name));
  }
  common::close_database(database_);
  if (!read) refuse(kNoConnection);
  // Shown last, so the window opens on the income entry page with row 1 dated.
  show_income_entry();
}

void fee_window::on_fee_window_closing() {
  // A usage row marks the end of fee management. The window closes whether or not the database
  // opens.
  if (open_for(common::mode_read_write))
    common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                         common::usage_actions::fee_management_end);
  common::close_database(database_);
}

void fee_window::closeEvent(QCloseEvent* event) {
  // While a message box is pending the close is refused, and no end row is written.
  if (platform::close_waits_for_message_box(this)) {
    event->ignore();
    return;
  }
  on_fee_window_closing();
  event->accept();
}

// ---- switching -----------------------------------------------------------------------------------

void fee_window::show_income_entry() { show_entry(EntryMode::income); }

void fee_window::show_expense_entry() { show_entry(EntryMode::expense); }

void fee_window::show_entry(EntryMode mode) {
  // The mode is set before the reset, so the caption, the fee kinds offered in column 4 and the
  // saved shouzhi all follow it.
  entry_mode_ = mode;
  entry_frame_->setTitle(caption_of(mode));
  tabs_->set_current_page(0);
  reset_current_tab();
}

void fee_window::show_query_tab() {
  tabs_->set_current_page(1);
  reset_current_tab();
}

void fee_window::show_statistics_tab() {
  tabs_->set_current_page(2);
  reset_current_tab();
}

void fee_window::reset_current_tab() {
  const int page = tabs_->current_page();
  // On the entry page the grid goes back to one row: columns 0 to 5 of row 1 are emptied and dated
  // today. The page counts of the old rows are dropped with their numbers.
  if (page == 0) {
    toolbar_->clear_button_state(save_button, 20);
    entry_grid_->set_grid_row_count(2);
    entry_grid_->clear_region(1, 0, 1, 5);
    entry_grid_->set_cell(1, 0, q(today_text()));
    // The rows' numbers are gone, and with them the page counts looked up for them.
    entry_page_counts_.clear();
    return;
  }
  // The save button gets this state on the query and statistics pages, where save_fee_rows does
  // nothing. Only the query page is emptied; statistics results stay.
  toolbar_->set_button_state(save_button, 20);
  if (page == 1) {
    query_grid_->set_grid_row_count(1);
    author_box_->select_index(0);
    issue_box_->select_index(0);
  }
}

void fee_window::dispatch_fee_toolbar(int index) {
  // Separator entries and unknown indices fall to default and do nothing.
  switch (index) {
    case income_button: show_income_entry(); break;
    case expense_button: show_expense_entry(); break;
    case query_button: show_query_tab(); break;
    case statistics_button: show_statistics_tab(); break;
    case save_button:
      if (tabs_->current_page() == 0) save_fee_rows();
      break;
    case print_button: print_current_grid(); break;
    default: break;
  }
}

// ---- entry -------------------------------------------------------------------------------------

void fee_window::on_entry_cursor_moved() {
  const int c = entry_grid_->grid_cursor_column();
  // Columns 2 and 3 are filled by the number look-up only, never typed.
  entry_grid_->set_grid_editable(c != 2 && c != 3);
  // Column 4 offers the mode's fee kinds as a drop-down. Leaving column 4 turns it back into text.
  if (c == 4) {
    entry_grid_->clear_cell_choices();
    for (const auto& kind : fee_kinds_of(entry_mode_)) entry_grid_->add_cell_choice(q(kind));
    entry_grid_->set_column_input(4, platform::InputKind::DropDown);
  } else {
    entry_grid_->set_column_input(4, platform::InputKind::Text);
    if (c == 6) {
      entry_grid_->clear_cell_choices();
      // The handler drop-down appears only when at least one name is known.
      if (handler_list_->list_item_count() > 0) {
        for (const auto& name : handler_list_->items()) entry_grid_->add_cell_choice(name);
        entry_grid_->set_column_input(6, platform::InputKind::DropDown);
      }
    }
  }
  const int last = entry_grid_->grid_row_count() - 1;
  // There is always one empty row at the bottom. Example: with two rows and a number typed in row
  // 1, last is 1, so the grid grows to three rows and row 2 gets today's date.
  if (!platform::trim_text(s(entry_grid_->get_cell(last, 1))).empty()) {
    entry_grid_->set_grid_row_count(last + 2);
    entry_grid_->set_cell(last + 1, 0, q(today_text()));
  }
}

void fee_window::on_entry_cell_edited() {
  const int r = entry_grid_->grid_cursor_row();
  const int c = entry_grid_->grid_cursor_column();
  const std::string cell = s(entry_grid_->get_cell(r, c));
  const std::string t = platform::trim_text(cell);
  // The header row is never handled. The page-count vector grows to r + 1, so the reference below
  // is valid.
  if (r < 1) return;
  if (static_cast<int>(entry_page_counts_.size()) <= r)
    entry_page_counts_.resize(static_cast<std::size_t>(r) + 1);
  std::string& page_count = entry_page_counts_[static_cast<std::size_t>(r)];

  if (c == 1) {
    // The page count belongs to the number now in the row, or to none.
    page_count.clear();
    if (t.empty()) return;
    // Not another manuscript's organisation and author under this number, whenever this one's
    // cannot be looked up.
    auto forget_names = [&] {
      entry_grid_->set_cell(r, 2, QString());
      entry_grid_->set_cell(r, 3, QString());
    };
    // Every look-up opens and closes its own connection. A failed open also blanks the names, so
    // the row never shows names that belong to another number.
    if (!open_for(common::mode_read_only)) {
      forget_names();
      refuse(kNoConnection);
      return;
    }
    std::optional<EntryManuscript> found;
    const bool read = look_up_manuscript(database_.recordset, t, found);
    common::close_database(database_);
    if (!read) {
      forget_names();
      refuse(kNoConnection);
    } else if (!found) {
      forget_names();
      inform("没有该稿记录！");
    } else {
      page_count = found->page_count;
      entry_grid_->set_cell(r, 2, q(found->organisation));
      entry_grid_->set_cell(r, 3, q(found->first_author));
    }
  } else if (c == 4) {
    // The untrimmed kind and this row's looked-up page count go in. A 版面费 chosen before any number
    // is looked up uses an empty page count.
    if (auto amount = proposed_amount(cell, defaults_, page_count))
      entry_grid_->set_cell(r, 5, q(*amount));
  } else if (c == 5 && !t.empty()) {
    // The statistics count this amount: it is kept as a plain number, or refused.
    if (const auto amount = platform::typed_number(t, "元")) {
      entry_grid_->set_cell(r, 5, q(*amount));
    } else {
      platform::show_message(common::texts::format_error, platform::MB_ERROR, common::texts::error_title);
      entry_grid_->set_cell(r, 5, QString());
    }
  } else if (c == 6 && !t.empty()) {
    const int i = handler_list_->list_find_item(q(t));
    // A name is added unless the item the list finds for it is that very text, so a new name that
    // only begins like an old one is still kept.
    if (i < 0 || handler_list_->list_item_text(i) != q(t)) handler_list_->list_add_item(q(t));
  }
}

void fee_window::save_fee_rows() {
  // Nothing is done when no row below the header has a number, and then no connection is opened.
  if (tabs_->current_page() != 0) return;
  auto number_of = [this](int row) { return platform::trim_text(s(entry_grid_->get_cell(row, 1))); };
  const int rows = entry_grid_->grid_row_count();
  bool any = false;
  for (int row = 1; row < rows && !any; ++row) any = !number_of(row).empty();
  if (!any) return;

  const std::string shouzhi = shouzhi_of(entry_mode_);
  if (!open_for(common::mode_read_write)) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  QStringList rows_to_save;
  std::vector<FeeEntry> entries;
  for (int row = 1; row < rows; ++row) {
    const std::string number = number_of(row);
    if (number.empty()) continue;  // an empty row is passed over; the rows below still count
    // The grid row numbers are gathered for the failure message.
    rows_to_save << QString::number(row);
    auto cell = [&](int c) { return platform::trim_text(s(entry_grid_->get_cell(row, c))); };
    // The date in column 0 is taken untrimmed; every other cell is trimmed.
    entries.push_back({s(entry_grid_->get_cell(row, 0)), number, cell(2), cell(3), cell(4), cell(5),
                       cell(6), cell(7)});
  }
  std::vector<std::string> handlers;
  for (const auto& name : handler_list_->items()) handlers.push_back(s(name));
  // The mode's shouzhi applies to every row. The handler list is saved together with the rows.
  const bool ok = save_fee_entries(database_, shouzhi, entries, handlers);
  common::close_database(database_);

  if (ok) {
    inform("保存完毕！");
    return;
  }
  // Nothing of this save is stored (the handler names neither): every row it held is named.
  refuse("第 " + rows_to_save.join("、") + " 行数据保存失败！");
}

void fee_window::print_current_grid() {
  struct PagePrint {
    platform::Grid* grid;
    const char* document;
    const char* title;
  };
  const PagePrint pages[] = {{entry_grid_, "打印收支登记表", "收支登记表    "},
                             {query_grid_, "打印收支查询结果", "收支查询结果    "},
                             {statistics_grid_, "打印收支统计结果", "收支统计结果    "}};
  // The current page picks the grid to print together with its document name and title.
  const int page = tabs_->current_page();
  if (page < 0 || page > 2) return;
  const PagePrint& p = pages[page];
  // Any row below the header with something in it; in the entry grid the date that every new row
  // gets by itself does not count.
  const int first_column = page == 0 ? 1 : 0;
  bool any = false;
  for (int r = 1; r < p.grid->grid_row_count() && !any; ++r)
    for (int c = first_column; c < p.grid->grid_column_count() && !any; ++c)
      any = !p.grid->get_cell(r, c).isEmpty();
  if (!any) {
    inform("没有可以打印的数据！");
    return;
  }
  printer_.set_document_name(p.document);
  p.grid->set_print_title(p.title, "黑体", 13);
  // When start_printing fails, the job counts as cancelled and the grid is not printed.
  if (printer_.start_printing()) {
    p.grid->print_grid_on(printer_);
    if (printer_.end_printing())
      inform("打印完成！");
    else
      refuse("打印没有完成！");
  } else {
    inform("打印任务取消！");
  }
}

// ---- query ---------------------------------------------------------------------------------------

void fee_window::on_query_year_selected() {
  // Both combo boxes and both hidden lists are emptied before the read, so after a failure only
  // "不限" remains in each.
  const std::string year = s(year_box_->item_text(year_box_->selected_index()));
  author_box_->clear_items();
  author_box_->add_item(any_choice);
  issue_box_->clear_items();
  issue_box_->add_item(any_choice);
  author_list_->list_clear();
  issue_list_->list_clear();
  std::optional<std::vector<ManuscriptNames>> names;
  // names stays empty when the open fails as well as when the read fails, and either way the same
  // message appears.
  if (open_for(common::mode_read_only)) names = read_manuscript_names(database_.recordset, year);
  // A database that cannot be read is not a year without authors or issues.
  if (!names) {
    common::close_database(database_);
    author_box_->select_index(0);
    issue_box_->select_index(0);
    refuse(kNoConnection);
    return;
  }
  common::close_database(database_);
  const auto lists = authors_and_issues(*names, year);
  // Each combo box takes its items at once (不限 offers every author: tens of thousands).
  QStringList authors, issues;
  for (const auto& a : lists.authors) {
    authors << q(a);
    author_list_->list_add_item(authors.back());
  }
  for (const auto& i : lists.issues) {
    issues << q(i);
    issue_list_->list_add_item(issues.back());
  }
  // add_items fills each box in one call rather than item by item.
  author_box_->add_items(authors);
  issue_box_->add_items(issues);
  author_box_->select_index(0);
  issue_box_->select_index(0);
}

// Only one of author and issue narrows a query. Picking one resets the other to "不限".
void fee_window::on_author_selected() { issue_box_->select_index(0); }

void fee_window::on_issue_selected() { author_box_->select_index(0); }

void fee_window::run_fee_query() {
  query_grid_->set_grid_row_count(1);
  query_busy_label_->show_busy();
  const std::string shouzhi = expense_choice_->is_checked() ? expense : income;
  const std::string issue = s(issue_box_->item_text(issue_box_->selected_index()));
  // Every failure closes the database, hides the busy label and reports no connection.
  auto fail = [this] {
    common::close_database(database_);
    query_busy_label_->hide_busy();
    refuse(kNoConnection);
  };

  // An issue choice overrides the year and author choices.
  if (!issue.empty() && issue != any_choice) {
    // The manuscripts of the issue take the place of the authors in the hidden list.
    author_list_->list_clear();
    if (!open_for(common::mode_read_only)) return fail();
    IssueFees fees;
    const bool read = read_issue_fees(database_.recordset, issue, fees);
    // The rows that were read are shown even when read_issue_fees fails part way. The failure is
    // reported after they are shown.
    for (const auto& number : fees.numbers) author_list_->list_add_item(q(number));
    // Every fee record of each manuscript, the manuscripts in the order found: each block goes in
    // at the top, the blocks being read from the list's end.
    for (const auto& block : fees.blocks) {
      // Each block is inserted at row 1, above the blocks shown before it. Example: block A with
      // two rows fills rows 1–2; block B with one row then takes row 1 and pushes A to rows 2–3.
      if (!block.empty()) query_grid_->insert_grid_rows(1, static_cast<int>(block.size()));
      int row = 1;
      for (const auto& cells : block) {
        int c = 0;
        for (const auto& cell : cells) query_grid_->set_cell(row, c++, q(cell));
        ++row;
      }
    }
    if (!read) return fail();
    common::close_database(database_);
    query_busy_label_->hide_busy();
    if (query_grid_->grid_row_count() <= 1) inform("没有符合条件的费用记录！");
    return;
  }

  const std::string year = s(year_box_->item_text(year_box_->selected_index()));
  const std::string author = s(author_box_->item_text(author_box_->selected_index()));
  if (!open_for(common::mode_read_only)) return fail();
  // The records are counted now and read a page at a time as the grid shows them.
  auto records = std::make_shared<platform::PagedQuery>(database_.connection);
  if (!open_fee_query(*records, shouzhi, year, author)) return fail();
  // The count comes first; it decides the grid's row total before any page is read.
  const long long n = records->row_count();
  if (n == 0) {
    query_busy_label_->hide_busy();
    inform("没有符合条件的费用记录！");
    common::close_database(database_);
    return;
  }
  // Capturing the shared_ptr keeps the query alive for as long as the grid keeps this callback,
  // long after run_fee_query returns.
  auto fetch = [this, records](int first, int count, std::vector<QStringList>& rows) {
    // The window holds no connection while it waits: a page read later opens one for itself.
    const bool own = !database_.connection.is_connected();
    if (own && !open_for(common::mode_read_only)) return false;
    std::vector<platform::PagedQuery::Row> read;
    const bool ok = records->read_rows(first, count, read);
    if (own) common::close_database(database_);
    for (const auto& row : read) {
      QStringList cells;  // empty for a row deleted meanwhile
      for (const auto& cell : fee_query_cells(row)) cells << q(cell);
      rows.push_back(std::move(cells));
    }
    return ok;
  };
  // The grid asks for rows 1 to n through fetch as they come into view. A failed page read reports
  // no connection.
  query_grid_->page_rows(1, static_cast<int>(n), fetch, [] { refuse(kNoConnection); });
  // The rows in view are read while the connection is open.
  query_grid_->get_cell(1, 0);
  query_busy_label_->hide_busy();
  common::close_database(database_);
}

// ---- statistics ----------------------------------------------------------------------------------

void fee_window::run_fee_statistics() {
  statistics_busy_label_->show_busy();
  statistics_grid_->set_grid_row_count(1);
  const int selected = statistics_year_box_->selected_index();
  // With no item selected, the statistics run over all years.
  const std::string selection = selected < 0 ? any_choice : s(statistics_year_box_->item_text(selected));
  statistics_labels_->list_clear();
  const bool all_years = selection == any_choice;
  const bool by_submission = by_submission_choice_->is_checked();
  // For one year by submission, the year's row is shown with empty cells before the count starts.
  if (by_submission && !all_years) {
    statistics_grid_->set_grid_row_count(2);
    statistics_grid_->clear_region(1, 0, 1, 2);
    statistics_grid_->set_cell(1, 0, q(selection));
  }

  std::optional<Statistics> counted;
  if (open_for(common::mode_read_only))
    counted = count_fee_statistics(database_.recordset, selection, by_submission);
  common::close_database(database_);
  if (!counted) {
    statistics_busy_label_->hide_busy();
    refuse(kNoConnection);
    return;
  }
  const Statistics& result = *counted;

  // The labels are listed even when no record was found.
  for (const auto& row : result.rows) statistics_labels_->list_add_item(q(row.label));
  if (!result.found) {
    statistics_busy_label_->hide_busy();
    inform("没有费用记录！");
    return;
  }
  const auto rows = result.grid_rows();
  // One grid row for the header, then one per result row, with the totals row last when there is
  // one.
  statistics_grid_->set_grid_row_count(static_cast<int>(rows.size()) + 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 3; ++c) statistics_grid_->set_cell(r + 1, c, q(rows[static_cast<std::size_t>(r)][c]));
  platform::refresh_display(statistics_grid_);
  statistics_busy_label_->hide_busy();
  inform("统计结束！");
}

}  // namespace fees
