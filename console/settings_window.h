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
  long long verify_old_password();
  void on_old_password_key(int key);
  void save_new_password();

  // The pages by index: 0 初始化, 1 授权, 2 服务器, 3 检查与优化, 4 期刊参数, 5 改口令.
  QWidget* page(int i) const { return 高级选择夹1->widget(i); }

  QLabel* 标签1;  // title strip
  platform::Button* 图形按钮1;  // close
  platform::TabControl* 高级选择夹1;
  // 初始化
  platform::Grid* 高级表格1;
  platform::Button* 超级按钮1;
  platform::BusyLabel* 标签2;
  // 授权
  platform::Grid* 高级表格2;
  QMenu* cd;  // pop-up menu of 高级表格2: 删除此项
  platform::Button* 超级按钮2;
  platform::BusyLabel* 标签3;
  // 服务器
  platform::LineEdit* 编辑框1;  // SMTP server
  platform::LineEdit* 编辑框2;  // port
  platform::LineEdit* 编辑框3;  // user
  platform::LineEdit* 编辑框4;  // password
  platform::LineEdit* 编辑框5;  // password again
  platform::LineEdit* 编辑框6;  // sender address
  platform::Button* 超级按钮4;  // 检　测
  platform::Button* 超级按钮3;  // 保　存
  platform::BusyLabel* 标签10;
  // 检查与优化
  QGroupBox* 分组框1;
  platform::CheckList* 选择列表框1;
  platform::Button* 超级按钮6;
  // 期刊参数
  platform::Grid* 期刊参数表;
  platform::Button* 超级按钮7;
  platform::BusyLabel* 标签19;
  // 改口令
  QLabel* 标签12;
  platform::LineEdit* 编辑框7;   // operator, read-only
  platform::LineEdit* 编辑框8;   // rights, read-only
  platform::LineEdit* 编辑框9;   // old password
  platform::LineEdit* 编辑框10;  // new password
  platform::LineEdit* 编辑框11;  // new password again
  platform::Button* 超级按钮5;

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
  bool load_identity();
  bool load_parameters();
  bool load_mail_server_boxes();
  bool load_operator_rows();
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
  // The operators were read into 高级表格2: the grid is loaded once per window, and only a loaded
  // grid may replace the stored operators.
  bool operators_loaded_ = false;
  // Per row of 高级表格2, the id of the operator it was loaded as (0 for a row typed in); it moves
  // with its row when rows above are deleted.
  std::vector<long long> operator_ids_;
};

}  // namespace console
