// The settings window's tabs for the operators (授权), the mail server (服务器), maintenance
// (检查与优化) and the password change (改口令).
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

#include <initializer_list>

#include "common/backup.h"
#include "common/schema.h"
#include "common/texts.h"
#include "console/hublo.h"
#include "console/maintenance.h"
#include "console/settings_data.h"
#include "console/settings_tabs.h"
#include "console/settings_window.h"
#include "platform/ui/busy.h"
#include "platform/core/dates.h"
#include "platform/net/mail.h"
#include "platform/ui/messages.h"
#include "platform/core/text.h"

namespace console {

using namespace settings_tabs;

namespace {

constexpr int operator_grid_rows = 10;
constexpr int password_column = 3;
// How long the test of the mail server waits for it, in milliseconds.
constexpr int mail_test_wait_ms = 6000;

struct LabelledBox {
  const char* label;
  const char* name;
  platform::LineEdit** edit;
};
// A column of edit boxes, each with its label on the left (its buddy); gives the y below them.
int place_boxes(QWidget* page, std::initializer_list<LabelledBox> boxes, int label_x, int label_width,
                int edit_x, int edit_width, int y) {
  for (const LabelledBox& b : boxes) {
    auto* label = new QLabel(QString::fromUtf8(b.label), page);
    label->setGeometry(label_x, y + 1, label_width, 24);
    *b.edit = placed(new platform::LineEdit(page), b.name, edit_x, y, edit_width, 26);
    label->setBuddy(*b.edit);
    y += 36;
  }
  return y;
}

}  // namespace

// ---- building ------------------------------------------------------------------------------------

void settings_window::build_operator_tab() {
  QWidget* p = page(operator_tab);
  operator_grid_ = placed(new platform::Grid(operator_grid_rows, operator_columns, p), "高级表格2", 10, 10, 296, 262);
  operator_grid_->setAccessibleName("操作者");
  const int widths[operator_columns] = {84, 58, 64, 70};
  for (int c = 0; c < operator_columns; ++c) operator_grid_->set_column_width(c, widths[c]);
  operators_save_button_ = placed(new platform::Button("保　存", p), "超级按钮2", 316, 10, 80, 30);
  operators_busy_label_ = placed(new platform::BusyLabel("正在保存数据 ……", p), "标签3", 10, 280, 296, 24);

  operator_menu_ = new QMenu(this);
  operator_menu_->setObjectName("cd");
  platform::connect_command(operator_menu_->addAction("删除此项"), this, [this] { delete_operator_row(); });

  operator_grid_->on_cursor_moved = [this] { on_operator_cell_entered(); };
  operator_grid_->on_right_button = [this] { on_operator_grid_right_button(); };
  operators_save_button_->on_clicked = [this] { save_operators(); };
}

void settings_window::build_server_tab() {
  QWidget* p = page(server_tab);
  const int y = place_boxes(p,
                            {{"服务器地址SMTP", "编辑框1", &server_edit_},
                             {"端口", "编辑框2", &port_edit_},
                             {"用户名", "编辑框3", &user_edit_},
                             {"服务器登陆口令", "编辑框4", &server_password_edit_},
                             {"验证口令", "编辑框5", &server_password_again_edit_},
                             {"电子邮件", "编辑框6", &sender_edit_}},
                            16, 116, 136, 170, 16);
  server_password_edit_->set_masked(true);
  server_password_again_edit_->set_masked(true);
  server_test_button_ = placed(new platform::Button("检　测", p), "超级按钮4", 316, 10, 80, 30);
  server_save_button_ = placed(new platform::Button("保　存", p), "超级按钮3", 316, 50, 80, 30);
  server_busy_label_ = placed(new platform::BusyLabel({}, p), "标签10", 16, y + 8, 290, 24);

  server_test_button_->on_clicked = [this] { test_mail_server(); };
  server_save_button_->on_clicked = [this] { save_mail_server(); };
}

void settings_window::build_maintenance_tab() {
  QWidget* p = page(maintenance_tab);
  maintenance_frame_ = placed(new QGroupBox("系统检查和优化", p), "分组框1", 10, 10, 296, 130);
  maintenance_list_ = placed(new platform::CheckList(maintenance_frame_), "选择列表框1", 10, 26, 276, 92);
  maintenance_list_->setAccessibleName("维护项目");
  for (const char* item : maintenance_items) maintenance_list_->add_item(QString::fromUtf8(item));
  maintenance_start_button_ = placed(new platform::Button("开  始", p), "超级按钮6", 316, 10, 80, 30);
  maintenance_start_button_->on_clicked = [this] { run_maintenance(); };
}

void settings_window::build_password_tab() {
  QWidget* p = page(password_tab);
  password_panel_ = placed(new QLabel(p), "标签12", 10, 10, 296, 200);
  password_panel_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  place_boxes(p,
              {{"操作者", "编辑框7", &operator_name_edit_},
               {"职位", "编辑框8", &rights_edit_},
               {"原口令", "编辑框9", &old_password_edit_},
               {"新口令", "编辑框10", &new_password_edit_},
               {"验证口令", "编辑框11", &new_password_again_edit_}},
              30, 72, 106, 180, 26);
  operator_name_edit_->setReadOnly(true);
  rights_edit_->setReadOnly(true);
  for (platform::LineEdit* e : {old_password_edit_, new_password_edit_, new_password_again_edit_}) e->set_masked(true);
  password_save_button_ = placed(new platform::Button("保　存", p), "超级按钮5", 316, 10, 80, 30);

  old_password_edit_->on_key_down = [this](int key) { on_old_password_key(key); };
  new_password_edit_->installEventFilter(this);
  password_save_button_->on_clicked = [this] { save_new_password(); };
}

bool settings_window::eventFilter(QObject* watched, QEvent* event) {
  // The operator moves into the new password (Tab or the mouse): the old one is checked. Focus
  // that comes back after a message box or a window switch is no such move.
  if (watched == new_password_edit_ && event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
      check_old_password();
  }
  return platform::Window::eventFilter(watched, event);
}

// ---- 授权 ----------------------------------------------------------------------------------------

void settings_window::mask_password_rows(int from) {
  platform::Grid* g = operator_grid_;
  if (from < g->grid_row_count()) g->mask_region(from, password_column, g->grid_row_count() - 1, password_column);
  operator_ids_.resize(g->grid_row_count());
}

void settings_window::fill_operator_tab() {
  platform::Grid* g = operator_grid_;
  if (g->get_cell(0, 0).isEmpty()) {
    g->set_region_colour(0, 0, 0, operator_columns - 1, blue);
    for (int c = 0; c < operator_columns; ++c) g->set_cell(0, c, QString::fromUtf8(operator_headers[c]));
    mask_password_rows(1);
  }
  if (!operators_loaded_ && !load_operator_rows()) refuse(common::texts::database_not_connected);
}

bool settings_window::load_operator_rows() {
  std::optional<std::vector<StoredOperator>> stored;
  if (common::open_database(program_.database, common::mode_read_write))
    stored = read_other_operators(program_.database.recordset);
  if (!stored) return false;
  platform::Grid* g = operator_grid_;
  const int n = static_cast<int>(stored->size());
  // Rows typed while the operators could not be read go below them, passwords and all.
  bool typed = false;
  for (int r = 1; r < g->grid_row_count() && !typed; ++r)
    for (int c = 0; c < operator_columns && !typed; ++c) typed = !g->get_cell(r, c).isEmpty();
  if (typed && n > 0) {
    g->insert_grid_rows(1, n);
    operator_ids_.insert(operator_ids_.begin() + 1, n, 0);
    mask_password_rows(1);
  } else if (n > operator_grid_rows - 2) {
    // One row per operator, the header above them and always an empty row below.
    const int before = g->grid_row_count();
    g->set_grid_row_count(n + 2);
    mask_password_rows(before);
  }
  for (int i = 1; i <= n; ++i) {
    const StoredOperator& op = (*stored)[i - 1];
    g->set_cell(i, 0, q(op.name));
    g->set_cell(i, 1, q(op.position));
    g->set_cell(i, 2, q(op.rights));
    operator_ids_[i] = op.id;  // the password cell stays empty: no password is shown
  }
  operators_loaded_ = true;
  return true;
}

void settings_window::on_operator_cell_entered() {
  platform::Grid* g = operator_grid_;
  const int last = g->grid_row_count() - 1;
  if (!g->get_cell(last, 0).isEmpty()) {
    g->set_grid_row_count(last + 2);
    mask_password_rows(last + 1);
  }
  const int c = g->grid_cursor_column();
  if (c == 1) {
    g->clear_cell_choices();
    for (const char* t : operator_positions) g->add_cell_choice(QString::fromUtf8(t));
    g->set_column_input(1, platform::InputKind::DropDown);
    return;
  }
  g->set_column_input(1, platform::InputKind::Text);
  if (c == 2) {
    g->clear_cell_choices();
    for (const char* t : operator_rights) g->add_cell_choice(QString::fromUtf8(t));
    g->set_column_input(2, platform::InputKind::DropDown);
  } else {
    g->set_column_input(2, platform::InputKind::Text);
  }
}

void settings_window::on_operator_grid_right_button() { platform::popup_menu(operator_menu_); }

void settings_window::delete_operator_row() {
  platform::Grid* g = operator_grid_;
  const int r = g->grid_cursor_row();
  if (r < 1 || r >= g->grid_row_count()) return;  // the header row stays
  g->select_cells(r, 0, r, operator_columns - 1);
  if (platform::show_message("真的删除此项〔不可恢复！）？", platform::MB_QUESTION, "询问？") != platform::ANSWER_YES)
    return;
  g->delete_grid_row(r);
  operator_ids_.erase(operator_ids_.begin() + r);
  operator_ids_.resize(g->grid_row_count());
}

void settings_window::save_operators() {
  operators_busy_label_->show_busy();
  platform::refresh_display(operators_busy_label_);
  // A grid whose operators could not be read must not replace them: they are read first.
  if (!program_.database.connection.is_connected() || (!operators_loaded_ && !load_operator_rows())) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  platform::Grid* g = operator_grid_;
  operator_ids_.resize(g->grid_row_count());
  std::vector<OperatorEntry> entries;
  for (int r = 1; r < g->grid_row_count(); ++r) {
    OperatorEntry e{r, s(g->get_cell(r, 0)), s(g->get_cell(r, 1)), s(g->get_cell(r, 2)),
                    s(g->get_cell(r, password_column)), operator_ids_[r]};
    if (!is_empty_operator_row(e)) entries.push_back(std::move(e));
  }
  if (const std::string why = check_operators(entries); !why.empty()) {
    operators_busy_label_->hide_busy();
    refuse(q(why));
    return;
  }
  const OperatorsSaved saved = store_operators(program_.database, entries);
  operators_busy_label_->hide_busy();
  switch (saved.outcome) {
    case OperatorsSaved::Outcome::stored: break;
    case OperatorsSaved::Outcome::no_administrator: refuse("请先完成初始化！"); return;
    case OperatorsSaved::Outcome::operator_gone:
      // The row is one typed in from now on: it is stored again only with a password typed for it.
      operator_ids_[saved.gone_row] = 0;
      refuse(q("第" + std::to_string(saved.gone_row) + "行的操作者已被删除！如要保留，请输入其口令。"));
      return;
    case OperatorsSaved::Outcome::failed: refuse(common::texts::save_failed); return;
  }
  // The typed passwords are stored now: their cells are emptied like those of the loaded rows.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    operator_ids_[entries[i].grid_row] = saved.ids[i];
    g->set_cell(entries[i].grid_row, password_column, {});
  }
  inform("数据已保存！");
}

// ---- 服务器 --------------------------------------------------------------------------------------

void settings_window::fill_server_tab() {
  if (port_edit_->text().isEmpty() && !load_mail_server_boxes()) refuse(common::texts::database_not_connected);
}

bool settings_window::load_mail_server_boxes() {
  std::optional<MailServerSettings> found;
  if (!common::open_database(program_.database, common::mode_read_write) ||
      !load_mail_server(program_.database.recordset, found))
    return false;
  server_loaded_ = true;
  if (!found) return true;
  // What the operator typed stays; the stored row fills the boxes left empty.
  auto fill = [](platform::LineEdit* box, const std::string& value) {
    if (box->text().isEmpty()) box->setText(q(value));
  };
  fill(server_edit_, found->server);
  fill(port_edit_, found->port.empty() ? "25" : found->port);
  fill(user_edit_, found->user);
  if (server_password_edit_->text().isEmpty() && server_password_again_edit_->text().isEmpty()) {
    server_password_edit_->setText(q(found->password));
    // So that a save without retyping passes the comparison.
    server_password_again_edit_->setText(q(found->password));
  }
  fill(sender_edit_, found->sender);
  return true;
}

void settings_window::save_mail_server() {
  server_busy_label_->show_busy("正在保存数据 ……");
  platform::refresh_display(server_busy_label_);
  if (!program_.database.connection.is_connected()) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  // Boxes that were never loaded are no empty mail server: they must not be stored over the row.
  if (!server_loaded_ && !load_mail_server_boxes()) {
    refuse(common::texts::not_connected_save_failed);
    return;
  }
  if (server_password_edit_->text() != server_password_again_edit_->text()) {
    server_busy_label_->hide_busy();
    server_password_again_edit_->clear();
    refuse("两次输入的口令不一致！");
    return;
  }
  const MailServerSettings typed{s(server_edit_->text()), s(port_edit_->text()), s(user_edit_->text()),
                                 s(server_password_edit_->text()), s(sender_edit_->text())};
  const bool saved = store_mail_server(program_.database.recordset, typed);
  server_busy_label_->hide_busy();
  if (!saved) {
    refuse(common::texts::save_failed);
    return;
  }
  // The boxes show what is stored.
  using platform::trim_text;
  server_edit_->setText(q(trim_text(typed.server)));
  port_edit_->setText(q(trim_text(typed.port)));
  user_edit_->setText(q(trim_text(typed.user)));
  server_password_edit_->setText(q(trim_text(typed.password)));
  server_password_again_edit_->setText(server_password_edit_->text());
  sender_edit_->setText(q(trim_text(typed.sender)));
  inform("数据已保存！");
}

void settings_window::test_mail_server() {
  server_busy_label_->show_busy("检测发信服务器 ……");
  platform::refresh_display(server_busy_label_);
  using platform::trim_text;
  bool result = false;
  bool login_unchecked = false;
  // The boxes as typed, saved or not.
  if (const std::optional<int> port = mail_port(s(port_edit_->text()))) {
    platform::MailClient client;
    const std::string user = trim_text(s(user_edit_->text()));
    result = client.connect_mail_server(trim_text(s(server_edit_->text())), *port, user,
                                        trim_text(s(server_password_edit_->text())),
                                        mail_test_wait_ms);
    login_unchecked = result && !user.empty() && !client.logged_in();
    client.disconnect_mail_server();
  }
  server_busy_label_->hide_busy();
  if (login_unchecked)
    // A server that offers no login is reached without one: the typed password proves nothing.
    platform::show_message("发信服务器不接受登陆，用户名和口令未经检测！", platform::MB_WARNING, common::texts::notice_title);
  else if (result)
    platform::show_message("发信服务器测试正常！", platform::MB_INFORMATION, "成功！");
  else
    platform::show_message("发信服务器测试失败！", platform::MB_ERROR, "失败！");
}

// ---- 检查与优化 -----------------------------------------------------------------------------------

void settings_window::fill_maintenance_tab() {
  for (int i = 0; i < maintenance_list_->item_count(); ++i) maintenance_list_->set_item_checked(i, false);
}

void settings_window::run_maintenance() {
  const platform::DateTime now = platform::current_time();
  common::DatabasePair& db = program_.database;
  QStringList failed;
  for (int i = 0; i < maintenance_item_count; ++i) {
    if (!maintenance_list_->is_item_checked(i)) continue;
    maintenance_list_->set_current_item(i);
    platform::refresh_display(maintenance_list_);
    bool done = false;
    switch (i) {
      // A checked online copy, never a copy of the file while it is open. (No hidden attribute: the
      // copy's folder is the program folder's backup/ or the place the setting names.)
      // Each task is honest long work on a large database: the busy cursor shows it.
      case backup_item:
        done = platform::run_busy([] { return common::backup_database(common::Program::hublo); });
        break;
      case old_chats_item:
        done = db.connection.is_connected() && platform::run_busy([&] { return delete_old_chats(db, now); });
        break;
      case old_manuscripts_item:
        done = db.connection.is_connected() &&
               platform::run_busy([&] { return delete_old_manuscript_records(db, now); });
        break;
      default: break;
    }
    if (!done) failed << QString::fromUtf8(maintenance_items[i]) + "失败！";
  }
  maintenance_list_->set_current_item(-1);
  if (failed.isEmpty())
    inform("处理完毕！");
  else
    refuse(failed.join("\r\n"));
}

// ---- 改口令 ---------------------------------------------------------------------------------------

void settings_window::fill_password_tab() {
  operator_name_edit_->setText(q(program_.current_operator));
  rights_edit_->setText(q(program_.current_rights));
}

long long settings_window::verify_old_password() {
  const std::string typed = s(old_password_edit_->text());
  if (platform::trim_text(typed).empty()) {
    inform("请输入原口令！");
    return 0;
  }
  const long long id =
      program_.database.connection.is_connected()
          ? find_operator_password(program_.database.recordset, s(operator_name_edit_->text()),
                                   s(rights_edit_->text()), typed)
          : -1;
  if (id < 0) {
    refuse("数据库没有连接！无法登陆！！");
    return 0;
  }
  if (id == 0) {
    refuse("口令错误！");
    old_password_edit_->clear();
  }
  return id;
}

void settings_window::on_old_password_key(int key) {
  if (key == 13) check_old_password();
}

// The check on the way to the new password only informs (its messages say what is wrong); the save
// checks again and acts on the result.
void settings_window::check_old_password() { (void)verify_old_password(); }

void settings_window::save_new_password() {
  const QString typed = new_password_edit_->text();
  if (platform::trim_text(s(typed)).empty()) {
    inform("输入新口令！");
    return;
  }
  if (typed != new_password_again_edit_->text()) {
    inform("两次输入的新口令不一致！");
    new_password_again_edit_->clear();
    return;
  }
  // The old password is checked again here: the check on leaving its box only informs.
  const long long id = verify_old_password();
  if (id <= 0) return;
  if (!store_operator_password(program_.database, id, s(typed))) {
    refuse(common::texts::save_failed);
    return;
  }
  for (platform::LineEdit* e : {old_password_edit_, new_password_edit_, new_password_again_edit_}) e->clear();
  inform("口令已更新");
}

}  // namespace console
