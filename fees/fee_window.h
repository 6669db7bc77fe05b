#pragma once
#include <QMainWindow>
#include <string>
#include <vector>

#include "common/database.h"
#include "fees/fee_rules.h"
#include "platform/ui/printing.h"

class QGroupBox;
class QLabel;

namespace platform {
class BusyLabel;
class Button;
class ComboBox;
class Grid;
class ImageToolbar;
class RadioButton;
class TabControl;
class WorkList;
}  // namespace platform

namespace fees {

// The fee program's one window: entry of income and expenses (page 0 建档), the query of fee
// records (page 1 查询) and the income and expense sums (page 2 统计). Its database pair is opened
// at the start of each operation and closed at its end, never held while the window waits.
class fee_window : public QMainWindow {
  Q_OBJECT
 public:
  // Toolbar entries: buttons at the odd indices, separators between them.
  enum ToolbarButton { income_button = 1, expense_button = 3, query_button = 5,
                       statistics_button = 7, save_button = 9, print_button = 11 };

  explicit fee_window(std::string operator_name, QWidget* parent = nullptr);

  // Switching between income entry, expense entry, query and statistics.
  void show_income_entry();
  void show_expense_entry();
  void show_query_tab();
  void show_statistics_tab();
  void reset_current_tab();
  void dispatch_fee_toolbar(int index);

  // Entry, saving and printing.
  void on_entry_cursor_moved();
  void on_entry_cell_edited();
  void save_fee_rows();
  void print_current_grid();

  // Query.
  void on_query_year_selected();
  void on_author_selected();
  void on_issue_selected();
  void run_fee_query();

  // Statistics.
  void run_fee_statistics();

  const FeeDefaults& fee_defaults() const { return defaults_; }
  // The page count looked up for entry row r ("" when none).
  std::string entry_page_count(int r) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void on_fee_window_created();
  void on_fee_window_closing();
  bool open_for(int mode);  // open_database; on failure closes again and returns false
  std::string entry_mode() const;

  std::string current_operator_;
  FeeDefaults defaults_;
  std::vector<std::string> entry_page_counts_;  // slot r: the page count of entry row r
  common::DatabasePair database_{common::Program::tollux};

  platform::ImageToolbar* 工具条1 = nullptr;
  platform::TabControl* 选择夹1 = nullptr;
  // page 0
  QGroupBox* 分组框1 = nullptr;
  platform::Grid* 高级表格1 = nullptr;
  platform::WorkList* 经办人列表 = nullptr;
  // page 1
  platform::RadioButton* 单选框1 = nullptr;
  platform::RadioButton* 单选框2 = nullptr;
  platform::ComboBox* 组合框1 = nullptr;
  platform::ComboBox* 组合框2 = nullptr;
  platform::ComboBox* 组合框3 = nullptr;
  platform::Button* 超级按钮1 = nullptr;
  platform::Grid* 高级表格2 = nullptr;
  platform::BusyLabel* 标签5 = nullptr;
  platform::WorkList* 列表框1 = nullptr;
  platform::WorkList* 列表框2 = nullptr;
  // page 2
  platform::RadioButton* 单选框3 = nullptr;
  platform::RadioButton* 单选框4 = nullptr;
  platform::ComboBox* 组合框4 = nullptr;
  platform::Button* 按钮1 = nullptr;
  platform::WorkList* 列表框3 = nullptr;
  platform::Grid* 高级表格3 = nullptr;
  platform::BusyLabel* 标签6 = nullptr;
  platform::PrinterUnit 打印机1;
};

}  // namespace fees
