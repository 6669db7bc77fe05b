#pragma once
// "历史记录": the whole usage log, oldest first, and the number of days of it the console keeps.
#include <functional>
#include <optional>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

class QLabel;

namespace platform {
class Connection;
}

namespace manuscripts {

class manuscript_window;

// The console prunes the log to this many days at most.
inline constexpr int longest_retention_days = 1000000;
inline constexpr char retention_refused_message[] = "保留记录的天数应为0至1000000之间的整数！";
inline constexpr char no_journal_parameters_message[] =
    "期刊参数尚未设置，保留天数无法保存！\r\n请先在系统设置中设置期刊参数。";

// The days typed into the box, as people type them: blanks around and full-width digits allowed;
// nothing for anything that is not a whole number from 0 to longest_retention_days (an empty box
// included: the console would keep only today's rows).
std::optional<int> typed_retention_days(std::string_view text);

// Lists t_syjl in the grid below its header row: one row per log row, by r_sj, rows of the same
// second in the order they were appended. The log is counted at once and its rows are read a page at
// a time as the grid shows them, through the time index, so that a log of any length opens at once;
// `on_failure` is called when a later page cannot be read. False when the log could not be counted
// (the grid then holds the header alone).
[[nodiscard]] bool show_usage_log(platform::Connection& connection, platform::Grid& grid,
                    std::function<void()> on_failure);

class history_window : public platform::Window {
  Q_OBJECT
 public:
  explicit history_window(manuscript_window& main);

  // Controls (object names as the window's definition names them).
  platform::Grid* log_grid;            // 高级表格1
  QLabel* retention_caption;           // 透明标签1 "保留记录规则：最近"
  platform::LineEdit* retention_box;   // 编辑框1: the days kept
  QLabel* days_caption;                // 透明标签2 "天"
  platform::Button* ok_button;         // 按钮1 "确  定": stores the days
  QLabel* background;                  // 标签1

  void save_log_retention();

 private:
  void on_history_window_created();

  manuscript_window& main_;
};

}  // namespace manuscripts
