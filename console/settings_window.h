#pragma once
#include "platform/controls.h"
#include "platform/grid.h"

class QLabel;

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

  // The pages by index: 0 初始化, 1 授权, 2 服务器, 3 检查与优化, 4 期刊参数, 5 改口令.
  QWidget* page(int i) const { return 高级选择夹1->widget(i); }

  QLabel* 标签1;  // title strip
  platform::Button* 图形按钮1;  // close
  platform::TabControl* 高级选择夹1;
  // 初始化
  platform::Grid* 高级表格1;
  platform::Button* 超级按钮1;
  platform::BusyLabel* 标签2;
  // 期刊参数
  platform::Grid* 期刊参数表;
  platform::Button* 超级按钮7;
  platform::BusyLabel* 标签19;

 private:
  void on_settings_created();
  void fill_identity_tab();
  void fill_parameter_tab();
  Hublo& program_;
};

}  // namespace console
