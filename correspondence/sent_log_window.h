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
  platform::Grid* log_grid_;              // 高级表格1
  platform::MultiLineEdit* letter_text_;  // 编辑框1
  platform::BusyLabel* busy_label_;       // 标签2

 private:
  std::string current_operator_;
  common::DatabasePair database_{common::Program::lettrin};
  // The log, read a page at a time as the grid shows it; each row carries its mid first (the hidden
  // list of the rows' mids).
  std::shared_ptr<platform::PagedQuery> log_;
  bool closed_ = false;
};

}  // namespace correspondence
