#pragma once
#include <QWidget>
#include <string>

#include "common/database.h"

namespace correspondence {

// The letters waiting in tmp\ to be e-mailed, printed, confirmed or deleted. Holds its own database
// pair from its creation to its close.
class pending_letters_window : public QWidget {
  Q_OBJECT
 public:
  explicit pending_letters_window(std::string operator_name, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void load_pending_letters();
  void close_pending_letters();

  std::string current_operator_;
  common::DatabasePair database_{common::Program::lettrin};
  bool closed_ = false;
};

}  // namespace correspondence
