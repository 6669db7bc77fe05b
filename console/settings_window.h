#pragma once
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;

namespace console {

struct Hublo;

// The settings window ("设置"): office identity and administrator, operators, mail server,
// maintenance, journal parameters and the password change, one tab each.
class settings_window : public platform::Window {
  Q_OBJECT
 public:
  explicit settings_window(Hublo& program, QWidget* parent = nullptr);

  // Fills the current tab, unless it already holds what the operator typed.
  void show_settings_tab();
  void save_office_identity();
  void close_settings_window();
  void on_parameter_cell_entered();
  void on_parameter_cell_edited();
  void save_journal_parameters();
  // 授权
  void on_operator_cell_entered();
  void on_operator_grid_right_button();
  void delete_operator_row();
  void save_operators();
  // 服务器
  void save_mail_server();
  void test_mail_server();
  // 检查与优化
  void run_maintenance();
  // 改口令: the check gives the id of the operator's verified row, 0 when the check failed.
  [[nodiscard]] long long verify_old_password();
  // The same check where only its messages count (Enter, moving on to the new password).
  void check_old_password();
  void on_old_password_key(int key);
  void save_new_password();

  // The pages by index: 0 初始化, 1 授权, 2 服务器, 3 检查与优化, 4 期刊参数, 5 改口令.
  QWidget* page(int i) const { return tabs_->widget(i); }

  QLabel* title_label_;  // the coloured strip at the top
  platform::Button* close_button_;
  platform::TabControl* tabs_;
  // 初始化
  platform::Grid* identity_grid_;
  platform::Button* identity_save_button_;
  platform::BusyLabel* identity_busy_label_;
  // 授权
  platform::Grid* operator_grid_;
  QMenu* operator_menu_;  // pop-up menu of operator_grid_: 删除此项
  platform::Button* operators_save_button_;
  platform::BusyLabel* operators_busy_label_;
  // 服务器
  platform::LineEdit* server_edit_;  // SMTP server
  platform::LineEdit* port_edit_;
  platform::LineEdit* user_edit_;
  platform::LineEdit* server_password_edit_;
  platform::LineEdit* server_password_again_edit_;
  platform::LineEdit* sender_edit_;  // sender address
  platform::Button* server_test_button_;  // 检　测
  platform::Button* server_save_button_;  // 保　存
  platform::BusyLabel* server_busy_label_;
  // 检查与优化
  QGroupBox* maintenance_frame_;
  platform::CheckList* maintenance_list_;
  platform::Button* maintenance_start_button_;
  // 期刊参数
  platform::Grid* parameter_grid_;
  platform::Button* parameters_save_button_;
  platform::BusyLabel* parameters_busy_label_;
  // 改口令
  QLabel* password_panel_;  // the sunken panel behind the boxes
  platform::LineEdit* operator_name_edit_;  // read-only
  platform::LineEdit* rights_edit_;         // read-only
  platform::LineEdit* old_password_edit_;
  platform::LineEdit* new_password_edit_;
  platform::LineEdit* new_password_again_edit_;
  platform::Button* password_save_button_;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_settings_created();
  // Opened by the login for the first-run set-up (the login still on screen).
  bool setting_up() const;
  void build_operator_tab();
  void build_server_tab();
  void build_maintenance_tab();
  void build_password_tab();
  void fill_identity_tab();
  // Read the stored row into the cells (boxes, rows) the operator left empty; false when it cannot
  // be read. A tab whose read failed is no empty row: its save reads again first, and stores
  // nothing while it cannot.
  [[nodiscard]] bool load_identity();
  [[nodiscard]] bool load_parameters();
  [[nodiscard]] bool load_mail_server_boxes();
  [[nodiscard]] bool load_operator_rows();
  void fill_operator_tab();
  void fill_server_tab();
  void fill_maintenance_tab();
  void fill_parameter_tab();
  void fill_password_tab();
  void mask_password_rows(int from);
  Hublo& program_;
  bool identity_loaded_ = false;
  bool parameters_loaded_ = false;
  bool server_loaded_ = false;
  // The operators were read into operator_grid_: the grid is loaded once per window, and only a loaded
  // grid may replace the stored operators.
  bool operators_loaded_ = false;
  // Per row of operator_grid_, the id of the operator it was loaded as (0 for a row typed in); it moves
  // with its row when rows above are deleted.
  std::vector<long long> operator_ids_;
};

}  // namespace console
