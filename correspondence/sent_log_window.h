#pragma once
#include <memory>
#include <optional>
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
  platform::MultiLineEdit* 编辑框1;
  platform::BusyLabel* 标签2;

 private:
  // The mid of grid row `row`; nothing for a row that holds no letter, or when it cannot be read.
  std::optional<long long> letter_of_row(int row, bool& failed);

  std::string current_operator_;
  common::DatabasePair database_{common::Program::lettrin};
  // The log, read a page at a time as the grid shows it; each row carries its mid first (the hidden
  // list of the rows' mids).
  std::shared_ptr<platform::PagedQuery> log_;
  bool closed_ = false;
};

}  // namespace correspondence
