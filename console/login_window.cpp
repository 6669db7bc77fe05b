#include "console/login_window.h"

#include <QLabel>

#include <algorithm>

#include "common/schema.h"
#include "common/texts.h"
#include "console/console_window.h"
#include "console/hublo.h"
#include "console/settings_window.h"
#include "platform/ui/busy.h"
#include "platform/core/dates.h"
#include "platform/core/files.h"
#include "platform/ui/messages.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"

namespace console {

login_window::login_window(Hublo& program, QWidget* parent)
    : platform::Window(parent), program_(program) {
  program_.login = this;
  setObjectName("login_window");
  setWindowTitle("登录稿件管理系统");
  setGeometry(50, 50, 340, 243);

  QWidget* c = client();
  operator_label_ = new QLabel("操作者", c);
  platform::set_control_name(operator_label_, "透明标签1");
  operator_label_->setGeometry(50, 60, 60, 24);
  operator_box_ = new platform::ComboBox(c);
  platform::set_control_name(operator_box_, "组合框1");
  operator_box_->setGeometry(115, 60, 170, 26);
  operator_label_->setBuddy(operator_box_);

  password_label_ = new QLabel("口　令", c);
  platform::set_control_name(password_label_, "透明标签2");
  password_label_->setGeometry(50, 105, 60, 24);
  password_edit_ = new platform::LineEdit(c);
  platform::set_control_name(password_edit_, "编辑框1");
  password_edit_->set_masked(true);
  password_edit_->setGeometry(115, 105, 170, 26);
  password_label_->setBuddy(password_edit_);

  login_button_ = new platform::Button("登  录", c);
  platform::set_control_name(login_button_, "按钮1");
  login_button_->setGeometry(130, 160, 90, 30);

  operator_box_->on_selection_changed = [this] { on_operator_selected(); };
  password_edit_->on_key_down = [this](int key) { on_password_key(key); };
  login_button_->on_clicked = [this] { log_in(); };
  on_created = [this] { program_.program_folder = platform::program_folder() + "/"; };
  // Closing the login before a log-in ends hublo; afterwards it is hidden and stays so.
  on_close_requested = [this] {
    if (program_.settings) platform::destroy_window(program_.settings);
    platform::destroy_window(this);
    if (on_program_done) on_program_done();
  };
}

bool login_window::load_operators() {
  for (;;) {
    std::optional<std::vector<CachedOperator>> operators;
    if (common::open_database(program_.database, common::mode_read_write))
      operators = read_operators(program_.database.recordset);
    if (!operators) {
      // A file that cannot be opened is not an office without operators: no set-up over it.
      platform::show_message("数据库没有连接！无法登陆！！", platform::MB_ERROR, common::texts::notice_title);
      program_.end_program(1);
      return false;
    }
    const bool administrator = std::any_of(operators->begin(), operators->end(), [](const CachedOperator& op) {
      return op.rights == common::schema::rights_administrator;
    });
    if (!administrator) {
      // first_run_setup: the settings window, modal over the login, until the administrator exists
      // or the set-up ends the program. Operators without one (a set-up left half done) would lock
      // the office out of its administration.
      auto* settings = new settings_window(program_);
      platform::show_window(settings, true, this);
      if (!platform::window_exists(this)) return false;
      if (program_.ended) return false;
      continue;
    }
    for (const auto& op : *operators) {
      operator_cache_.push_back(op);
      operator_box_->add_item(QString::fromStdString(op.name));
    }
    break;
  }
  if (auto last = read_last_operator()) {
    operator_box_->select_text(QString::fromStdString(*last));
    on_operator_selected();
  }
  return true;
}

void login_window::on_operator_selected() {
  const int i = operator_box_->selected_index();
  program_.current_operator = i < 0 ? std::string() : operator_box_->item_text(i).toStdString();
  program_.current_rights.clear();
  for (const auto& op : operator_cache_)
    if (op.name == program_.current_operator) {
      program_.current_rights = op.rights;
      break;
    }
}

void login_window::on_password_key(int key) {
  if (key != 13) return;
  if (platform::trim_text(password_edit_->text().toStdString()).empty()) {
    platform::show_message("请输入口令！", platform::MB_INFORMATION, common::texts::notice_title);
    return;
  }
  log_in();
}

void login_window::log_in() {
  const std::string typed = password_edit_->text().toStdString();
  if (platform::trim_text(typed).empty()) {
    platform::show_message("请输入登陆口令！", platform::MB_INFORMATION, common::texts::notice_title);
    return;
  }
  const int i = operator_box_->selected_index();
  program_.current_operator = i < 0 ? std::string() : operator_box_->item_text(i).toStdString();
  const int row = find_login(operator_cache_, program_.current_operator, typed);
  if (row < 0) {
    platform::show_message("用户名或口令错误！", platform::MB_ERROR, "警告：");
    return;
  }
  // The rights are those of the row whose password matched, not of the first row of that name.
  program_.current_rights = operator_cache_[row].rights;

  // Best effort: the file only preselects the name at the next start; a machine that cannot write
  // data/ still logs in.
  (void)write_last_operator(program_.current_operator);
  // A file of an earlier version gets the indexes that this version reads through, once. Best
  // effort: without them the programs work as before, only slower, and the next login tries again.
  if (common::lacks_later_indexes(program_.database))
    (void)platform::run_busy([this] { return common::complete_indexes(program_.database); });
  record_login(program_.database.recordset, program_.current_operator, platform::current_time());

  logged_in_ = true;
  hide();
  if (!program_.console) {
    auto* console = new console_window(program_);
    platform::show_window(console, false);
  }
  ensure_share();
  // The share commands (and the update settings) then came from the defaults: the administrator
  // learns why, once, and can make the file private again.
  if (platform::settings_file_open_to_others())
    platform::show_message("设置文件可被他人修改，未采用其中的命令！", platform::MB_WARNING, common::texts::notice_title);
}

}  // namespace console
