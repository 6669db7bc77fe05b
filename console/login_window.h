#pragma once
#include <QWidget>

#include "common/database.h"

namespace console {

// The first window of hublo: the operator logs in here. It holds the program's one database pair,
// which every window of hublo uses, and stays hidden after a login until the program ends.
class login_window : public QWidget {
  Q_OBJECT
 public:
  explicit login_window(QWidget* parent = nullptr);

  common::DatabasePair& database() { return database_; }

 private:
  common::DatabasePair database_{common::Program::hublo};
};

}  // namespace console
