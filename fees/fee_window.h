#pragma once
#include <QWidget>
#include <string>

#include "common/database.h"

namespace fees {

// The fee program's one window. Its database pair is opened at the start of each operation and
// closed at its end, never held while the window waits for the user.
class fee_window : public QWidget {
  Q_OBJECT
 public:
  explicit fee_window(std::string operator_name, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void on_fee_window_created();
  void on_fee_window_closing();

  std::string current_operator_;
  common::DatabasePair database_{common::Program::tollux};
};

}  // namespace fees
