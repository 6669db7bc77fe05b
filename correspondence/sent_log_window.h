#pragma once
#include <QWidget>
#include <string>

#include "common/database.h"

namespace correspondence {

// The log of sent and posted letters, newest first. Holds its own database pair.
class sent_log_window : public QWidget {
  Q_OBJECT
 public:
  explicit sent_log_window(std::string operator_name, QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void load_sent_log();
  void close_sent_log();

  std::string current_operator_;
  common::DatabasePair database_{common::Program::lettrin};
  bool closed_ = false;
};

}  // namespace correspondence
