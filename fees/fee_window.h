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
  [[nodiscard]] bool open_for(common::OpenMode mode);  // open_database; on failure closes again and returns false
  void show_entry(EntryMode mode);

  std::string current_operator_;
  EntryMode entry_mode_ = EntryMode::income;  // shown as the entry frame's caption
  FeeDefaults defaults_;
  std::vector<std::string> entry_page_counts_;  // slot r: the page count of entry row r
  common::DatabasePair database_{common::Program::tollux};

  platform::ImageToolbar* toolbar_ = nullptr;
  platform::TabControl* tabs_ = nullptr;
  // page 0
  QGroupBox* entry_frame_ = nullptr;
  platform::Grid* entry_grid_ = nullptr;
  platform::WorkList* handler_list_ = nullptr;
  // page 1
  platform::RadioButton* income_choice_ = nullptr;
  platform::RadioButton* expense_choice_ = nullptr;
  platform::ComboBox* year_box_ = nullptr;
  platform::ComboBox* author_box_ = nullptr;
  platform::ComboBox* issue_box_ = nullptr;
  platform::Button* query_start_button_ = nullptr;
  platform::Grid* query_grid_ = nullptr;
  platform::BusyLabel* query_busy_label_ = nullptr;
  platform::WorkList* author_list_ = nullptr;
  platform::WorkList* issue_list_ = nullptr;
  // page 2
  platform::RadioButton* by_submission_choice_ = nullptr;
  platform::RadioButton* by_publication_choice_ = nullptr;
  platform::ComboBox* statistics_year_box_ = nullptr;
  platform::Button* statistics_start_button_ = nullptr;
  platform::WorkList* statistics_labels_ = nullptr;
  platform::Grid* statistics_grid_ = nullptr;
  platform::BusyLabel* statistics_busy_label_ = nullptr;
  platform::PrinterUnit printer_;
};

}  // namespace fees
