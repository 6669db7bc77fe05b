#pragma once
#include <string>

#include "common/database.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid/grid.h"

namespace correspondence {

// The log of e-mailed and posted letters, newest first; the text of one letter on request. Holds
// its own database pair from its creation to its close.
class sent_log_window : public platform::Window {
  Q_OBJECT
 public:
  explicit sent_log_window(std::string operator_name, QWidget* parent = nullptr);

  // ---- handlers ----
  void load_sent_log();     // created
  void show_sent_letter();  // cursor moved in the grid
  void close_sent_log();    // close requested

  // ---- controls ----
  platform::Grid* 高级表格1;
  platform::WorkList* 列表框1;  // the mid of each grid row, hidden
  platform::MultiLineEdit* 编辑框1;
  platform::BusyLabel* 标签2;

 private:
  std::string current_operator_;
  common::DatabasePair database_{common::Program::lettrin};
  bool closed_ = false;
};

}  // namespace correspondence
