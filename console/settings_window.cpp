/*
 * Builds the settings window, with its six tabs, and runs the tabs for the office identity (初始化)
 * and the journal parameters (期刊参数), plus the opening, tab switching and closing of the window.
 * Switching to a tab fills it, and each tab loads its stored row at most once. The boxes that the
 * operator has already typed in are never overwritten. Each save first loads a tab that was never
 * read, so that empty cells are not stored over the stored row. Closing, and the parameter save
 * during the first-run set-up, decide whether the program goes on to the console window or ends.
 */
#include "console/settings_window.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "common/schema.h"
#include "common/texts.h"
#include "console/console_window.h"
#include "console/hublo.h"
#include "console/login_window.h"
#include "console/office_data.h"
#include "console/settings_data.h"
#include "console/settings_tabs.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"

namespace console {

using namespace settings_tabs;

namespace {

// Caption and tooltip of one tab page.
struct TabInfo {
  const char* caption;
  const char* tip;
};
// The order must match the tab indices in settings_tabs.h (identity_tab 0 through password_tab 5),
// because page(i) and current_page() go by the position in which add_page added each entry.
constexpr TabInfo tabs[] = {
    {"初始化", "系统初始化"},       {"授权", "操作者授权"},   {"服务器", "设置发信服务器"},
    {"检查与优化", "系统检查和优化"}, {"期刊参数", "数据恢复"}, {"改口令", "更改登陆口令"},
};
}  // namespace

settings_window::settings_window(Hublo& program, QWidget* parent)
    : platform::Window(parent), program_(program) {
  program_.settings = this;
  setObjectName("settings_window");
  setWindowTitle("设置");
  resize(420, 400);
  QWidget* c = client();

  title_label_ = new QLabel("  系统设置", c);
  platform::set_control_name(title_label_, "标签1");
  title_label_->setGeometry(0, 0, 420, 36);
  title_label_->setStyleSheet("background-color: #1f4e8c; color: white; font-weight: bold;");
  close_button_ = new platform::Button({}, c);
  platform::set_control_name(close_button_, "图形按钮1");
  close_button_->setAccessibleName("关闭");
  close_button_->setToolTip("关闭");
  close_button_->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_button_->setFlat(true);
  close_button_->setGeometry(386, 4, 28, 28);

  tabs_ = new platform::TabControl(c);
  platform::set_control_name(tabs_, "高级选择夹1");
  tabs_->setGeometry(4, 40, 412, 354);
  for (const TabInfo& t : tabs) tabs_->add_page(new QWidget, t.caption, t.tip);

  // 初始化
  QWidget* p0 = page(identity_tab);
  // Column 0 holds the labels and column 1 the values; fill_identity_tab sets up both on the first
  // visit.
  identity_grid_ = placed(new platform::Grid(identity_rows, 2, p0), "高级表格1", 10, 10, 290, 250);
  identity_grid_->setAccessibleName("单位信息");
  identity_save_button_ = placed(new platform::Button("保　存", p0), "超级按钮1", 316, 10, 80, 30);
  identity_busy_label_ = placed(new platform::BusyLabel("正在保存数据 ……", p0), "标签2", 10, 270, 290, 24);

  // 期刊参数
  QWidget* p4 = page(parameter_tab);
  parameter_grid_ = placed(new platform::Grid(parameter_rows, 2, p4), "期刊参数表", 10, 10, 290, 275);
  parameter_grid_->setAccessibleName("期刊参数");
  parameter_grid_->set_column_width(0, 120);
  parameter_grid_->set_column_width(1, 150);
  parameters_save_button_ = placed(new platform::Button("保　存", p4), "超级按钮7", 316, 10, 80, 30);
  parameters_busy_label_ = placed(new platform::BusyLabel("正在存储数据 ……", p4), "标签19", 10, 292, 290, 24);

  // The other four tabs build their own controls in settings_tabs.cpp; their pages exist by now
  // because every page was added above.
  build_operator_tab();
  build_server_tab();
  build_maintenance_tab();
  build_password_tab();

  identity_save_button_->on_clicked = [this] { save_office_identity(); };
  parameters_save_button_->on_clicked = [this] { save_journal_parameters(); };
  parameter_grid_->on_cursor_moved = [this] { on_parameter_cell_entered(); };
  parameter_grid_->on_edit_ended = [this] { on_parameter_cell_edited(); };
  close_button_->on_clicked = [this] { close_settings_window(); };
  tabs_->on_page_changed = [this] { show_settings_tab(); };
  // The frame's close box does what the close button does.
  on_close_requested = [this] { close_settings_window(); };
  on_created = [this] { on_settings_created(); };
}

// True only while the login window exists and is shown, which is how the first-run set-up over the
// login is told apart from a later visit.
bool settings_window::setting_up() const { return program_.login && program_.login->isVisible(); }

void settings_window::on_settings_created() {
  // Reset to 0 when the window closes without ending the program, in close_settings_window and in
  // the parameter save during set-up.
  program_.open_child = 1;
  if (program_.person_mode == PersonMode::password_only) {
    // password_only_mode: only 改口令 can be used.
    for (int i = 0; i < password_tab; ++i) tabs_->disable_tab(i);
    tabs_->set_current_page(password_tab);
  } else {
    tabs_->set_current_page(identity_tab);
  }
  // Fills the tab that is shown first, as a click on a tab does through on_page_changed.
  show_settings_tab();
}

void settings_window::show_settings_tab() {
  switch (tabs_->current_page()) {
    case identity_tab: fill_identity_tab(); break;
    case operator_tab: fill_operator_tab(); break;
    case server_tab: fill_server_tab(); break;
    case maintenance_tab: fill_maintenance_tab(); break;
    case parameter_tab: fill_parameter_tab(); break;
    case password_tab: fill_password_tab(); break;
    default: break;
  }
}

void settings_window::fill_identity_tab() {
  platform::Grid* g = identity_grid_;
  // A label in cell (0,0) marks a grid that is already set up, so the colours, labels, mask and
  // widths are applied only on the first visit.
  if (g->get_cell(0, 0).isEmpty()) {
    g->set_region_colour(0, 0, identity_rows - 1, 0, blue);
    for (int r = 0; r < identity_rows; ++r) g->set_cell(r, 0, QString::fromUtf8(identity_labels[r]));
    g->mask_region(identity_password_row, 1, identity_password_row, 1);
    g->set_column_width(0, 80);
    g->set_column_width(1, 188);
  }
  // The stored row is read only while the first value cell is still empty; once it holds text,
  // later visits leave the grid as it is.
  if (g->get_cell(0, 1).isEmpty() && !load_identity()) refuse(common::texts::database_not_connected);
}

bool settings_window::load_identity() {
  std::optional<IdentityCells> found;
  if (!common::open_database(program_.database, common::mode_read_write) ||
      !load_office_identity(program_.database.recordset, found))
    return false;
  identity_loaded_ = true;
  // What the operator typed stays; the stored row fills the cells left empty.
  if (found)
    for (int r = 0; r < identity_rows; ++r)
      if (identity_grid_->get_cell(r, 1).isEmpty()) identity_grid_->set_cell(r, 1, q((*found)[r]));
  return true;
}

void settings_window::save_office_identity() {
  identity_busy_label_->show_busy();
  platform::refresh_display(identity_busy_label_);
  // The value column goes back to plain text input before its cells are read.
  identity_grid_->set_column_input(1, platform::InputKind::Text);
  if (!program_.database.connection.is_connected()) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  // Cells that were never loaded are no empty identity: they must not be stored over the row.
  if (!identity_loaded_ && !load_identity()) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  IdentityCells cells;
  for (int r = 0; r < identity_rows; ++r) cells[r] = s(identity_grid_->get_cell(r, 1));
  if (std::string why = check_office_identity(program_.database.recordset, cells); !why.empty()) {
    identity_busy_label_->hide_busy();
    refuse(q(why));
    return;
  }
  const bool saved = store_office_identity(program_.database, cells);
  identity_busy_label_->hide_busy();
  if (!saved) {
    refuse(common::texts::save_failed);
    return;
  }
  inform("数据已保存！");
}

void settings_window::close_settings_window() {
  // The set-up over the login also needs the administrator: the login would only run it again.
  std::optional<bool> set_up;
  if (common::open_database(program_.database, common::mode_read_write))
    set_up = office_set_up(program_.database.recordset, setting_up());
  // An optional compared with true is false when it holds no value, so only a confirmed finished
  // set-up closes the window normally.
  if (set_up == true) {
    program_.open_child = 0;
    platform::destroy_window(this);
    return;
  }
  // The optional's own test is used here: this branch is taken only when nothing was read. A read
  // that returned false reaches the code below.
  if (!set_up) {
    // Not read (another machine holds the file, or it cannot be opened): that says nothing about
    // the set-up, so the program stays as it is.
    refuse(common::texts::database_not_connected);
    return;
  }
  // The set-up is unfinished: the program cannot go on without an office identity.
  if (program_.console) platform::set_tray_icon(program_.console, QIcon(), {});
  platform::destroy_window(this);
  program_.end_program(0);
}

void settings_window::fill_parameter_tab() {
  platform::Grid* g = parameter_grid_;
  // A filled value in row 0 means the parameters were already loaded or typed, so neither the
  // labels nor the load are repeated.
  if (!g->get_cell(0, 1).isEmpty()) return;
  g->set_region_colour(0, 0, parameter_rows - 1, 0, blue);
  for (int r = 0; r < parameter_rows; ++r) g->set_cell(r, 0, QString::fromUtf8(parameter_labels[r]));
  if (!load_parameters()) refuse(common::texts::database_not_connected);
}

bool settings_window::load_parameters() {
  std::optional<LoadedParameters> found;
  if (!common::open_database(program_.database, common::mode_read_write) ||
      !load_journal_parameters(program_.database.recordset, found))
    return false;
  parameters_loaded_ = true;
  if (found)
    for (int r = 0; r < parameter_rows; ++r)
      if (found->cells[r] && parameter_grid_->get_cell(r, 1).isEmpty())
        parameter_grid_->set_cell(r, 1, q(*found->cells[r]));
  return true;
}

void settings_window::on_parameter_cell_entered() {
  platform::Grid* g = parameter_grid_;
  const int r = g->grid_cursor_row(), c = g->grid_cursor_column();
  // Only rows 0 and 1 of the value column get drop-down lists. Row 1's choices are computed from
  // row 0's current text, so changing the journal type changes the dates offered.
  if (c == 1 && (r == 0 || r == 1)) {
    g->clear_cell_choices();
    if (r == 0) {
      for (const char* t : journal_types) g->add_cell_choice(QString::fromUtf8(t));
    } else {
      for (const auto& item : publication_date_choices(s(g->get_cell(0, 1)))) g->add_cell_choice(q(item));
    }
    g->set_column_input(1, platform::InputKind::DropDown);
  } else {
    g->set_column_input(1, platform::InputKind::Text);
  }
}

void settings_window::on_parameter_cell_edited() {
  platform::Grid* g = parameter_grid_;
  const int r = g->grid_cursor_row(), c = g->grid_cursor_column();
  // Each edited cell is trimmed of blanks as soon as its edit ends, so the saved cells carry no
  // stray blanks typed into them.
  g->set_cell(r, c, q(platform::trim_text(s(g->get_cell(r, c)))));
}

void settings_window::save_journal_parameters() {
  parameters_busy_label_->show_busy();
  platform::refresh_display(parameters_busy_label_);
  if (!parameters_loaded_ && !load_parameters()) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  ParameterCells cells;
  for (int r = 0; r < parameter_rows; ++r) cells[r] = s(parameter_grid_->get_cell(r, 1));
  // row_with_separator gives the first row that holds a ";", or a negative value when no row does.
  if (row_with_separator(cells) >= 0) {
    // A ";" inside a value would shift every later element of the stored list.
    parameters_busy_label_->hide_busy();
    refuse("参数中不能含有分号“;”！");
    return;
  }
  // This save opens the database itself instead of testing the connection first. A failure to open
  // counts as a failed save.
  const bool saved = common::open_database(program_.database, common::mode_read_write) &&
                     store_journal_parameters(program_.database.recordset, cells);
  parameters_busy_label_->hide_busy();
  if (!saved) {
    refuse(common::texts::save_failed);
    return;
  }
  inform("已保存！");

  // During the first-run set-up the save logs the administrator in.
  if (setting_up()) {
    // The administrator's name comes from the identity grid as it stands now, not from the
    // database.
    program_.current_operator = s(identity_grid_->get_cell(identity_admin_row, 1));
    program_.current_rights = common::schema::rights_administrator;
    program_.login->hide();
    program_.open_child = 0;
    platform::destroy_window(this);
    // An existing console window is reused; otherwise a new one is created for the program.
    auto* console = program_.console ? program_.console.data() : new console_window(program_);
    platform::show_window(console, true);
  }
}

}  // namespace console
