#include "console/settings_window.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "common/schema.h"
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

struct TabInfo {
  const char* caption;
  const char* tip;
};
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

  标签1 = new QLabel("  系统设置", c);
  platform::set_control_name(标签1, "标签1");
  标签1->setGeometry(0, 0, 420, 36);
  标签1->setStyleSheet("background-color: #1f4e8c; color: white; font-weight: bold;");
  图形按钮1 = new platform::Button({}, c);
  platform::set_control_name(图形按钮1, "图形按钮1");
  图形按钮1->setAccessibleName("关闭");
  图形按钮1->setToolTip("关闭");
  图形按钮1->setIcon(QApplication::style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  图形按钮1->setFlat(true);
  图形按钮1->setGeometry(386, 4, 28, 28);

  高级选择夹1 = new platform::TabControl(c);
  platform::set_control_name(高级选择夹1, "高级选择夹1");
  高级选择夹1->setGeometry(4, 40, 412, 354);
  for (const TabInfo& t : tabs) 高级选择夹1->add_page(new QWidget, t.caption, t.tip);

  // 初始化
  QWidget* p0 = page(identity_tab);
  高级表格1 = placed(new platform::Grid(identity_rows, 2, p0), "高级表格1", 10, 10, 290, 250);
  高级表格1->setAccessibleName("单位信息");
  超级按钮1 = placed(new platform::Button("保　存", p0), "超级按钮1", 316, 10, 80, 30);
  标签2 = placed(new platform::BusyLabel("正在保存数据 ……", p0), "标签2", 10, 270, 290, 24);

  // 期刊参数
  QWidget* p4 = page(parameter_tab);
  期刊参数表 = placed(new platform::Grid(parameter_rows, 2, p4), "期刊参数表", 10, 10, 290, 275);
  期刊参数表->setAccessibleName("期刊参数");
  期刊参数表->set_column_width(0, 120);
  期刊参数表->set_column_width(1, 150);
  超级按钮7 = placed(new platform::Button("保　存", p4), "超级按钮7", 316, 10, 80, 30);
  标签19 = placed(new platform::BusyLabel("正在存储数据 ……", p4), "标签19", 10, 292, 290, 24);

  build_operator_tab();
  build_server_tab();
  build_maintenance_tab();
  build_password_tab();

  超级按钮1->on_clicked = [this] { save_office_identity(); };
  超级按钮7->on_clicked = [this] { save_journal_parameters(); };
  期刊参数表->on_cursor_moved = [this] { on_parameter_cell_entered(); };
  期刊参数表->on_edit_ended = [this] { on_parameter_cell_edited(); };
  图形按钮1->on_clicked = [this] { close_settings_window(); };
  高级选择夹1->on_page_changed = [this] { show_settings_tab(); };
  // The frame's close box does what the close button does.
  on_close_requested = [this] { close_settings_window(); };
  on_created = [this] { on_settings_created(); };
}

bool settings_window::setting_up() const { return program_.login && program_.login->isVisible(); }

void settings_window::on_settings_created() {
  program_.open_child = 1;
  if (program_.person_mode == "no") {
    // password_only_mode: only 改口令 can be used.
    for (int i = 0; i < password_tab; ++i) 高级选择夹1->disable_tab(i);
    高级选择夹1->set_current_page(password_tab);
  } else {
    高级选择夹1->set_current_page(identity_tab);
  }
  show_settings_tab();
}

void settings_window::show_settings_tab() {
  switch (高级选择夹1->current_page()) {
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
  platform::Grid* g = 高级表格1;
  if (g->get_cell(0, 0).isEmpty()) {
    g->set_region_colour(0, 0, identity_rows - 1, 0, blue);
    for (int r = 0; r < identity_rows; ++r) g->set_cell(r, 0, QString::fromUtf8(identity_labels[r]));
    g->mask_region(identity_password_row, 1, identity_password_row, 1);
    g->set_column_width(0, 80);
    g->set_column_width(1, 188);
  }
  if (g->get_cell(0, 1).isEmpty() && !load_identity()) refuse("数据库没有连接！");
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
      if (高级表格1->get_cell(r, 1).isEmpty()) 高级表格1->set_cell(r, 1, q((*found)[r]));
  return true;
}

void settings_window::save_office_identity() {
  标签2->show_busy();
  platform::refresh_display(标签2);
  高级表格1->set_column_input(1, platform::InputKind::Text);
  if (!program_.database.connection.is_connected()) {
    refuse("数据库没有连接！数据保存失败！");
    return;
  }
  // Cells that were never loaded are no empty identity: they must not be stored over the row.
  if (!identity_loaded_ && !load_identity()) {
    refuse("数据库没有连接！数据保存失败！");
    return;
  }
  IdentityCells cells;
  for (int r = 0; r < identity_rows; ++r) cells[r] = s(高级表格1->get_cell(r, 1));
  auto& rs = program_.database.recordset;
  if (std::string why = check_office_identity(rs, cells); !why.empty()) {
    标签2->hide_busy();
    refuse(q(why));
    return;
  }
  const bool saved = store_office_identity(program_.database, cells);
  标签2->hide_busy();
  if (!saved) {
    refuse("数据保存失败！");
    return;
  }
  inform("数据已保存！");
}

void settings_window::close_settings_window() {
  int count = -1;
  // The set-up over the login also needs the administrator: the login would only run it again.
  std::optional<bool> administrator = true;
  if (common::open_database(program_.database, common::mode_read_write)) {
    count = office_identity_count(program_.database.recordset);
    if (setting_up()) administrator = has_administrator(program_.database.recordset);
  }
  if (count == 1 && administrator == true) {
    program_.open_child = 0;
    platform::destroy_window(this);
    return;
  }
  if (count < 0 || !administrator.has_value()) {
    // Not read (another machine holds the file, or it cannot be opened): that says nothing about
    // the set-up, so the program stays as it is.
    refuse("数据库没有连接！");
    return;
  }
  // The set-up is unfinished: the program cannot go on without an office identity.
  if (program_.console) platform::set_tray_icon(program_.console, QIcon(), {});
  platform::destroy_window(this);
  program_.end_program(0);
}

void settings_window::fill_parameter_tab() {
  platform::Grid* g = 期刊参数表;
  if (!g->get_cell(0, 1).isEmpty()) return;
  g->set_region_colour(0, 0, parameter_rows - 1, 0, blue);
  for (int r = 0; r < parameter_rows; ++r) g->set_cell(r, 0, QString::fromUtf8(parameter_labels[r]));
  if (!load_parameters()) refuse("数据库没有连接！");
}

bool settings_window::load_parameters() {
  std::optional<LoadedParameters> found;
  if (!common::open_database(program_.database, common::mode_read_write) ||
      !load_journal_parameters(program_.database.recordset, found))
    return false;
  parameters_loaded_ = true;
  if (found)
    for (int r = 0; r < parameter_rows; ++r)
      if (found->cells[r] && 期刊参数表->get_cell(r, 1).isEmpty()) 期刊参数表->set_cell(r, 1, q(*found->cells[r]));
  return true;
}

void settings_window::on_parameter_cell_entered() {
  platform::Grid* g = 期刊参数表;
  const int r = g->grid_cursor_row(), c = g->grid_cursor_column();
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
  platform::Grid* g = 期刊参数表;
  const int r = g->grid_cursor_row(), c = g->grid_cursor_column();
  g->set_cell(r, c, q(platform::trim_text(s(g->get_cell(r, c)))));
}

void settings_window::save_journal_parameters() {
  标签19->show_busy();
  platform::refresh_display(标签19);
  if (!parameters_loaded_ && !load_parameters()) {
    refuse("数据库没有连接！数据保存失败！");
    return;
  }
  ParameterCells cells;
  for (int r = 0; r < parameter_rows; ++r) cells[r] = s(期刊参数表->get_cell(r, 1));
  if (row_with_separator(cells) >= 0) {
    // A ";" inside a value would shift every later element of the stored list.
    标签19->hide_busy();
    refuse("参数中不能含有分号“;”！");
    return;
  }
  const bool saved = common::open_database(program_.database, common::mode_read_write) &&
                     store_journal_parameters(program_.database.recordset, cells);
  标签19->hide_busy();
  if (!saved) {
    refuse("数据保存失败！");
    return;
  }
  inform("已保存！");

  // During the first-run set-up the save logs the administrator in.
  if (setting_up()) {
    program_.current_operator = s(高级表格1->get_cell(identity_admin_row, 1));
    program_.current_rights = common::schema::rights_administrator;
    program_.login->hide();
    program_.open_child = 0;
    platform::destroy_window(this);
    auto* console = program_.console ? program_.console.data() : new console_window(program_);
    platform::show_window(console, true);
  }
}

}  // namespace console
