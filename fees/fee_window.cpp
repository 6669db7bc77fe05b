#include "fees/fee_window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

#include <memory>

#include "common/schema.h"
#include "common/texts.h"
#include "common/usage_log.h"
#include "fees/fee_statistics.h"
#include "platform/ui/controls.h"
#include "platform/core/dates.h"
#include "platform/ui/grid/grid.h"
#include "platform/ui/messages.h"
#include "platform/core/program.h"
#include "platform/core/text.h"

namespace fees {
namespace {

namespace fy = common::schema::t_fyjl;
namespace gj = common::schema::t_gjxx;

constexpr qint32 kBlue = common::colours::blue;
const char* const kTitle = common::texts::notice_title;
const char* const kNoConnection = common::texts::database_not_connected;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

std::string today_text() { return platform::date_time_text(platform::current_time(), true); }

void inform(const char* text) { platform::show_message(text, platform::MB_INFORMATION, kTitle); }
void refuse(const QString& text) { platform::show_message(text, platform::MB_ERROR, kTitle); }

// A control of the window with its caption, name and place.
template <class Control>
Control* place(const QString& caption, const QString& name, QWidget* parent, QRect at) {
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
  g->set_region_colour(0, 0, 0, g->grid_column_count() - 1, kBlue);
  for (int c = 0; c < static_cast<int>(labels.size()); ++c) g->set_cell(0, c, labels[c]);
}

const std::vector<const char*> kFeeLabels = {"日期", "稿件编号", "单位", "作者",
                                             "类别", "数量",     "经办人", "备注"};

}  // namespace

fee_window::fee_window(std::string operator_name, QWidget* parent)
    : QMainWindow(parent), current_operator_(std::move(operator_name)) {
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
  工具条1 = new platform::ImageToolbar(this);
  platform::set_control_name(工具条1, "工具条1");
  工具条1->setAccessibleName("工具条");
  for (const char* caption : {"收入登记", "支出登记", "查询", "统计", "保存", "打印"}) {
    工具条1->add_separator_entry();
    工具条1->add_button(caption);
  }
  工具条1->add_separator_entry();
  工具条1->on_clicked = [this](int i) { dispatch_fee_toolbar(i); };
  addToolBar(工具条1);

  auto* client = new QWidget(this);
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(4, 4, 4, 4);
  选择夹1 = new platform::TabControl(client);
  platform::set_control_name(选择夹1, "选择夹1");
  layout->addWidget(选择夹1);
  选择夹1->on_page_changed = [this] { reset_current_tab(); };

  // Page 0: entry.
  auto* page0 = new QWidget;
  分组框1 = group_box(income_caption, "分组框1", page0, {6, 4, 752, 392});
  高级表格1 = grid(2, 8, "高级表格1", 分组框1, {8, 20, 736, 364});
  高级表格1->setAccessibleName("收支登记表");
  高级表格1->on_cursor_moved = [this] { on_entry_cursor_moved(); };
  高级表格1->on_edit_ended = [this] { on_entry_cell_edited(); };
  经办人列表 = new platform::WorkList(this, "经办人列表");
  选择夹1->add_page(page0, "建档");

  // Page 1: query.
  auto* page1 = new QWidget;
  auto* frame2 = group_box(" 查  询 ", "分组框2", page1, {6, 4, 752, 392});
  auto* filters = group_box("查询条件", "分组框4", frame2, {8, 18, 736, 56});
  单选框1 = place<platform::RadioButton>("收入", "单选框1", filters, {10, 22, 56, 24});
  单选框2 = place<platform::RadioButton>("支出", "单选框2", filters, {70, 22, 56, 24});
  组合框1 = labelled_combo("标签2", "年度", "组合框1", filters, 140, 22, 36, 90);
  组合框2 = labelled_combo("标签3", "作者", "组合框2", filters, 286, 22, 36, 140);
  组合框3 = labelled_combo("标签4", "期号", "组合框3", filters, 482, 22, 36, 100);
  组合框1->on_selection_changed = [this] { on_query_year_selected(); };
  组合框2->on_selection_changed = [this] { on_author_selected(); };
  组合框3->on_selection_changed = [this] { on_issue_selected(); };
  超级按钮1 = place<platform::Button>("查询", "超级按钮1", filters, {640, 20, 80, 28});
  超级按钮1->setFlat(true);
  超级按钮1->on_clicked = [this] { run_fee_query(); };
  auto* results = group_box("查询结果", "分组框5", frame2, {8, 80, 736, 304});
  // Eight columns: the rows carry 经办人 and 备注 as well.
  高级表格2 = grid(1, 8, "高级表格2", results, {8, 20, 720, 276});
  高级表格2->setAccessibleName("查询结果");
  标签5 = place<platform::BusyLabel>("读取数据中……", "标签5", results, {268, 140, 200, 24});
  列表框1 = new platform::WorkList(this, "列表框1");
  列表框2 = new platform::WorkList(this, "列表框2");
  选择夹1->add_page(page1, "查询");

  // Page 2: statistics.
  auto* page2 = new QWidget;
  auto* frame3 = group_box(" 统  计 ", "分组框3", page2, {6, 4, 752, 392});
  auto* choices = group_box("统计年度", "分组框6", frame3, {8, 18, 736, 56});
  单选框3 = place<platform::RadioButton>("按照来稿日期", "单选框3", choices, {10, 22, 120, 24});
  单选框4 = place<platform::RadioButton>("按照发表日期", "单选框4", choices, {136, 22, 120, 24});
  组合框4 = labelled_combo("标签7", "发生年度", "组合框4", choices, 280, 22, 64, 90);
  按钮1 = place<platform::Button>("开  始", "按钮1", choices, {470, 20, 90, 28});
  按钮1->on_clicked = [this] { run_fee_statistics(); };
  列表框3 = new platform::WorkList(this, "列表框3");
  auto* totals = group_box("统计结果", "分组框7", frame3, {8, 80, 736, 304});
  高级表格3 = grid(1, 3, "高级表格3", totals, {8, 20, 720, 276});
  高级表格3->setAccessibleName("统计结果");
  高级表格3->set_column_width(0, 200);
  高级表格3->set_column_width(1, 160);
  高级表格3->set_column_width(2, 160);
  标签6 = place<platform::BusyLabel>("数据统计中……", "标签6", totals, {268, 140, 200, 24});
  选择夹1->add_page(page2, "统计");
}

std::string fee_window::entry_mode() const { return s(分组框1->title()); }

std::string fee_window::entry_page_count(int r) const {
  return r >= 0 && r < static_cast<int>(entry_page_counts_.size())
             ? entry_page_counts_[static_cast<std::size_t>(r)]
             : std::string();
}

bool fee_window::open_for(int mode) {
  if (common::open_database(database_, mode)) return true;
  common::close_database(database_);
  return false;
}

// ---- start and end -----------------------------------------------------------------------------

void fee_window::on_fee_window_created() {
  // Entry grid.
  blue_header(高级表格1, kFeeLabels);
  高级表格1->set_region_alignment(0, 5, 1, 5, 3);
  高级表格1->set_column_width(0, 80);
  高级表格1->set_column_width(2, 140);
  高级表格1->set_column_input(0, platform::InputKind::Date);
  // Query grid.
  blue_header(高级表格2, kFeeLabels);
  高级表格2->set_region_alignment(0, 5, 0, 5, 3);
  高级表格2->set_column_width(0, 100);
  高级表格2->set_column_width(2, 120);
  高级表格2->set_column_width(4, 50);
  高级表格2->set_column_width(5, 50);
  单选框1->set_checked(true);
  单选框3->set_checked(true);
  // Statistics grid.
  blue_header(高级表格3, {"统计项", "收人/元", "支出/元"});
  高级表格3->set_region_alignment(0, 1, 0, 2, 3);

  const int this_year = platform::year_of(platform::current_time());
  // An unreachable database, or one that cannot be read, is not an empty office.
  bool read = open_for(common::mode_read_write);
  if (read) {
    auto& rs = database_.recordset;
    common::append_usage_row_if_possible(rs, current_operator_, "",
                                         common::usage_actions::fee_management);

    namespace rg = common::schema::t_regist;
    std::string parameters;
    read = rs.open_recordset(rg::table, "t_id=?", {rg::journal_parameter_row});
    if (read && rs.record_count() > 0) parameters = rs.read_field(rg::t_dh);
    rs.close_recordset();
    defaults_ = fee_defaults_from(parameters);

    // Whether there are manuscripts, and whether a year has any, is all the lists need: counts that
    // stop at the first row, each year's through the number index.
    const long long manuscripts = read ? rs.count_records(gj::table, "", {}, 1) : -1;
    read = read && manuscripts >= 0;
    if (manuscripts > 0) {
      const auto years = year_list(this_year, [&](int y) {
        const Condition numbered = left_equals("a_bianhao", 4, platform::to_text(y));
        const long long n = read ? rs.count_records(gj::table, numbered.text, numbered.values, 1) : -1;
        read = read && n >= 0;
        return static_cast<int>(std::max(n, 0LL));
      });
      for (int y : years) {
        组合框1->add_item(q(platform::to_text(y)));
        组合框4->add_item(q(platform::to_text(y)));
      }
      namespace jb = common::schema::t_jbr;
      read = read && rs.open_table_ordered(jb::table, "pnm asc");
      for (int i = read ? rs.record_count() : 0; i > 0; --i) {
        经办人列表->list_add_item(q(platform::trim_text(rs.read_field(jb::pnm))));
        rs.next_record();
      }
      rs.close_recordset();
    }
  }
  common::close_database(database_);
  if (!read) refuse(kNoConnection);
  show_income_entry();
}

void fee_window::on_fee_window_closing() {
  if (open_for(common::mode_read_write))
    common::append_usage_row_if_possible(database_.recordset, current_operator_, "",
                                         common::usage_actions::fee_management_end);
  common::close_database(database_);
}

void fee_window::closeEvent(QCloseEvent* event) {
  if (platform::close_waits_for_message_box(this)) {
    event->ignore();
    return;
  }
  on_fee_window_closing();
  event->accept();
}

// ---- switching -----------------------------------------------------------------------------------

void fee_window::show_income_entry() {
  分组框1->setTitle(income_caption);
  选择夹1->set_current_page(0);
  reset_current_tab();
}

void fee_window::show_expense_entry() {
  分组框1->setTitle(expense_caption);
  选择夹1->set_current_page(0);
  reset_current_tab();
}

void fee_window::show_query_tab() {
  选择夹1->set_current_page(1);
  reset_current_tab();
}

void fee_window::show_statistics_tab() {
  选择夹1->set_current_page(2);
  reset_current_tab();
}

void fee_window::reset_current_tab() {
  const int page = 选择夹1->current_page();
  if (page == 0) {
    工具条1->clear_button_state(save_button, 20);
    高级表格1->set_grid_row_count(2);
    高级表格1->clear_region(1, 0, 1, 5);
    高级表格1->set_cell(1, 0, q(today_text()));
    // The rows' numbers are gone, and with them the page counts looked up for them.
    entry_page_counts_.clear();
    return;
  }
  工具条1->set_button_state(save_button, 20);
  if (page == 1) {
    高级表格2->set_grid_row_count(1);
    组合框2->select_index(0);
    组合框3->select_index(0);
  }
}

void fee_window::dispatch_fee_toolbar(int index) {
  switch (index) {
    case income_button: show_income_entry(); break;
    case expense_button: show_expense_entry(); break;
    case query_button: show_query_tab(); break;
    case statistics_button: show_statistics_tab(); break;
    case save_button:
      if (选择夹1->current_page() == 0) save_fee_rows();
      break;
    case print_button: print_current_grid(); break;
    default: break;
  }
}

// ---- entry -------------------------------------------------------------------------------------

void fee_window::on_entry_cursor_moved() {
  const int c = 高级表格1->grid_cursor_column();
  高级表格1->set_grid_editable(c != 2 && c != 3);
  if (c == 4) {
    高级表格1->clear_cell_choices();
    for (const auto& kind : fee_kinds_of(entry_mode())) 高级表格1->add_cell_choice(q(kind));
    高级表格1->set_column_input(4, platform::InputKind::DropDown);
  } else {
    高级表格1->set_column_input(4, platform::InputKind::Text);
    if (c == 6) {
      高级表格1->clear_cell_choices();
      if (经办人列表->list_item_count() > 0) {
        for (const auto& name : 经办人列表->items()) 高级表格1->add_cell_choice(name);
        高级表格1->set_column_input(6, platform::InputKind::DropDown);
      }
    }
  }
  const int last = 高级表格1->grid_row_count() - 1;
  if (!platform::trim_text(s(高级表格1->get_cell(last, 1))).empty()) {
    高级表格1->set_grid_row_count(last + 2);
    高级表格1->set_cell(last + 1, 0, q(today_text()));
  }
}

void fee_window::on_entry_cell_edited() {
  const int r = 高级表格1->grid_cursor_row();
  const int c = 高级表格1->grid_cursor_column();
  const std::string cell = s(高级表格1->get_cell(r, c));
  const std::string t = platform::trim_text(cell);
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
      高级表格1->set_cell(r, 2, QString());
      高级表格1->set_cell(r, 3, QString());
    };
    if (!open_for(common::mode_read_only)) {
      forget_names();
      refuse(kNoConnection);
      return;
    }
    auto& rs = database_.recordset;
    if (!rs.open_recordset(gj::table, "a_bianhao=?", {t})) {
      common::close_database(database_);
      forget_names();
      refuse(kNoConnection);
    } else if (rs.record_count() < 1) {
      common::close_database(database_);
      forget_names();
      inform("没有该稿记录！");
    } else {
      page_count = rs.read_field(gj::a_yeshu);
      高级表格1->set_cell(r, 2, q(rs.read_field(gj::a_danwei)));
      高级表格1->set_cell(r, 3, q(rs.read_field(gj::a_diyizuozhe)));
      common::close_database(database_);
    }
  } else if (c == 4) {
    if (auto amount = proposed_amount(cell, defaults_, page_count))
      高级表格1->set_cell(r, 5, q(*amount));
  } else if (c == 5 && !t.empty()) {
    // The statistics count this amount: it is kept as a plain number, or refused.
    if (const auto amount = platform::typed_number(t, "元")) {
      高级表格1->set_cell(r, 5, q(*amount));
    } else {
      platform::show_message(common::texts::format_error, platform::MB_ERROR, common::texts::error_title);
      高级表格1->set_cell(r, 5, QString());
    }
  } else if (c == 6 && !t.empty()) {
    const int i = 经办人列表->list_find_item(q(t));
    if (i < 0 || 经办人列表->list_item_text(i) != q(t)) 经办人列表->list_add_item(q(t));
  }
}

void fee_window::save_fee_rows() {
  if (选择夹1->current_page() != 0) return;
  auto number_of = [this](int row) { return platform::trim_text(s(高级表格1->get_cell(row, 1))); };
  const int rows = 高级表格1->grid_row_count();
  bool any = false;
  for (int row = 1; row < rows && !any; ++row) any = !number_of(row).empty();
  if (!any) return;

  const std::string shouzhi = shouzhi_of(entry_mode());
  if (!open_for(common::mode_read_write)) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  auto& rs = database_.recordset;
  // Every row and every new handler name in one write transaction: the lock is waited for once,
  // and either all of them are stored or none is.
  QStringList rows_to_save;
  platform::WriteTransaction transaction(database_.connection);
  bool ok = transaction.begin();
  for (int row = 1; row < rows; ++row) {
    const std::string number = number_of(row);
    if (number.empty()) continue;  // an empty row is passed over; the rows below still count
    rows_to_save << QString::number(row);
    if (!ok) continue;
    const std::string kind = platform::trim_text(s(高级表格1->get_cell(row, 4)));
    ok = rs.open_recordset(fy::table, "gjbh=? and fylb=?", {number, kind});
    if (ok && rs.record_count() < 1) ok = rs.add_record();
    ok = ok && rs.write_field(fy::shouzhi, shouzhi);
    const auto date = platform::to_date_time(s(高级表格1->get_cell(row, 0)));
    ok = ok && (date ? rs.write_date_field(fy::riqi, *date, true) : rs.write_field(fy::riqi, ""));
    for (int c = 1; c <= 7 && ok; ++c)
      ok = rs.write_field(fy::gjbh + c - 1, platform::trim_text(s(高级表格1->get_cell(row, c))));
    ok = ok && rs.update_record();
    rs.close_recordset();
    platform::crash_point("tollux-fee-row-written");
  }

  namespace jb = common::schema::t_jbr;
  for (const auto& name : 经办人列表->items()) {
    if (!ok) break;
    ok = rs.open_recordset(jb::table, "pnm=?", {s(name)});
    if (ok && rs.record_count() < 1)
      ok = rs.add_record() && rs.write_field(jb::pnm, s(name)) && rs.update_record();
    rs.close_recordset();
  }
  ok = ok && transaction.commit();
  if (ok)
    platform::crash_point("tollux-fees-committed");
  else
    transaction.rollback();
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
  const PagePrint pages[] = {{高级表格1, "打印收支登记表", "收支登记表    "},
                             {高级表格2, "打印收支查询结果", "收支查询结果    "},
                             {高级表格3, "打印收支统计结果", "收支统计结果    "}};
  const int page = 选择夹1->current_page();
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
  打印机1.set_document_name(p.document);
  p.grid->set_print_title(p.title, "黑体", 13);
  if (打印机1.start_printing()) {
    p.grid->print_grid_on(打印机1);
    if (打印机1.end_printing())
      inform("打印完成！");
    else
      refuse("打印没有完成！");
  } else {
    inform("打印任务取消！");
  }
}

// ---- query ---------------------------------------------------------------------------------------

void fee_window::on_query_year_selected() {
  const std::string year = s(组合框1->item_text(组合框1->selected_index()));
  组合框2->clear_items();
  组合框2->add_item(any_choice);
  组合框3->clear_items();
  组合框3->add_item(any_choice);
  列表框1->list_clear();
  列表框2->list_clear();
  std::optional<std::vector<ManuscriptNames>> names;
  if (open_for(common::mode_read_only)) names = read_manuscript_names(database_.recordset, year);
  // A database that cannot be read is not a year without authors or issues.
  if (!names) {
    common::close_database(database_);
    组合框2->select_index(0);
    组合框3->select_index(0);
    refuse(kNoConnection);
    return;
  }
  common::close_database(database_);
  const auto lists = authors_and_issues(*names, year);
  for (const auto& a : lists.authors) {
    列表框1->list_add_item(q(a));
    组合框2->add_item(q(a));
  }
  for (const auto& i : lists.issues) {
    列表框2->list_add_item(q(i));
    组合框3->add_item(q(i));
  }
  组合框2->select_index(0);
  组合框3->select_index(0);
}

void fee_window::on_author_selected() { 组合框3->select_index(0); }

void fee_window::on_issue_selected() { 组合框2->select_index(0); }

void fee_window::run_fee_query() {
  高级表格2->set_grid_row_count(1);
  标签5->show_busy();
  const std::string shouzhi = 单选框2->is_checked() ? expense : income;
  const std::string issue = s(组合框3->item_text(组合框3->selected_index()));
  auto& rs = database_.recordset;
  auto fail = [this] {
    common::close_database(database_);
    标签5->hide_busy();
    refuse(kNoConnection);
  };
  auto read_row = [&](int row) {
    for (int c = 1; c <= 7; ++c) 高级表格2->set_cell(row, c, q(rs.read_field(fy::gjbh + c - 1)));
  };

  if (!issue.empty() && issue != any_choice) {
    列表框1->list_clear();
    if (!open_for(common::mode_read_only)) return fail();
    // Every manuscript whose status ends with the issue.
    if (!rs.open_recordset(gj::table, "a_zhuangtai like ?",
                           {std::string(1, '*').append(platform::like_literal(issue))}))
      return fail();
    for (int i = rs.record_count(); i > 0; --i) {
      列表框1->list_add_item(q(rs.read_field(gj::a_bianhao)));
      rs.next_record();
    }
    rs.close_recordset();
    // Every fee record of each manuscript, the manuscripts in the order found: each block goes in
    // at the top while the list is walked from its end.
    for (int k = 列表框1->list_item_count() - 1; k >= 0; --k) {
      if (!rs.open_recordset(fy::table, "gjbh=?", {s(列表框1->list_item_text(k))})) return fail();
      const int n = rs.record_count();
      if (n > 0) 高级表格2->insert_grid_rows(1, n);
      for (int i = 0; i < n; ++i) {
        高级表格2->set_cell(1 + i, 0, q(rs.read_field(fy::riqi)));
        read_row(1 + i);
        rs.next_record();
      }
      rs.close_recordset();
    }
    common::close_database(database_);
    标签5->hide_busy();
    if (高级表格2->grid_row_count() <= 1) inform("没有符合条件的费用记录！");
    return;
  }

  const auto condition = fee_query_condition(
      shouzhi, s(组合框1->item_text(组合框1->selected_index())),
      s(组合框2->item_text(组合框2->selected_index())));
  if (!open_for(common::mode_read_only)) return fail();
  // The records are counted now and read a page at a time as the grid shows them.
  auto records = std::make_shared<platform::PagedQuery>(database_.connection);
  if (!records->open({.table = fy::table,
                      .columns = {"riqi", "gjbh", "dw", "zz", "fylb", "sl", "jbr", "bz"},
                      .condition = condition.text,
                      .values = condition.values}))
    return fail();
  const long long n = records->row_count();
  if (n == 0) {
    标签5->hide_busy();
    inform("没有符合条件的费用记录！");
    common::close_database(database_);
    return;
  }
  auto fetch = [this, records](int first, int count, std::vector<QStringList>& rows) {
    // The window holds no connection while it waits: a page read later opens one for itself.
    const bool own = !database_.connection.is_connected();
    if (own && !open_for(common::mode_read_only)) return false;
    std::vector<platform::PagedQuery::Row> read;
    const bool ok = records->read_rows(first, count, read);
    if (own) common::close_database(database_);
    for (const auto& row : read) {
      if (row.empty()) {  // deleted meanwhile
        rows.emplace_back();
        continue;
      }
      const auto date = platform::to_date_time(row[0]);
      QStringList cells{date ? q(platform::date_time_text(*date, true)) : QString()};
      for (std::size_t c = 1; c < row.size(); ++c) cells << q(row[c]);
      rows.push_back(std::move(cells));
    }
    return ok;
  };
  高级表格2->page_rows(1, static_cast<int>(n), fetch, [] { refuse(kNoConnection); });
  // The rows in view are read while the connection is open.
  高级表格2->get_cell(1, 0);
  标签5->hide_busy();
  common::close_database(database_);
}

// ---- statistics ----------------------------------------------------------------------------------

void fee_window::run_fee_statistics() {
  标签6->show_busy();
  高级表格3->set_grid_row_count(1);
  const int selected = 组合框4->selected_index();
  const std::string selection = selected < 0 ? any_choice : s(组合框4->item_text(selected));
  列表框3->list_clear();
  const bool all_years = selection == any_choice;
  const bool by_submission = 单选框3->is_checked();
  if (by_submission && !all_years) {
    高级表格3->set_grid_row_count(2);
    高级表格3->clear_region(1, 0, 1, 2);
    高级表格3->set_cell(1, 0, q(selection));
  }

  std::optional<Statistics> counted;
  if (open_for(common::mode_read_only))
    counted = count_fee_statistics(database_.recordset, selection, by_submission);
  common::close_database(database_);
  if (!counted) {
    标签6->hide_busy();
    refuse(kNoConnection);
    return;
  }
  const Statistics& result = *counted;

  for (const auto& row : result.rows) 列表框3->list_add_item(q(row.label));
  if (!result.found) {
    标签6->hide_busy();
    inform("没有费用记录！");
    return;
  }
  const auto rows = result.grid_rows();
  高级表格3->set_grid_row_count(static_cast<int>(rows.size()) + 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r)
    for (int c = 0; c < 3; ++c) 高级表格3->set_cell(r + 1, c, q(rows[static_cast<std::size_t>(r)][c]));
  platform::refresh_display(高级表格3);
  标签6->hide_busy();
  inform("统计结束！");
}

}  // namespace fees
