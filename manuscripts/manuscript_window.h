#pragma once
#include <QWidget>
#include <string>

#include "common/database.h"

namespace manuscripts {

// The manuscript program's main window. It holds the program's one database pair, open for reading
// and writing from its creation until the program ends.
class manuscript_window : public QWidget {
  Q_OBJECT
 public:
  manuscript_window(std::string operator_name, std::string rights, QWidget* parent = nullptr);

  common::DatabasePair& database() { return database_; }
  const std::string& current_operator() const { return current_operator_; }
  const std::string& current_rights() const { return current_rights_; }

  // Writes the closing usage row, closes the database and ends the program.
  [[noreturn]] void exit_manuscript_program();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void on_manuscript_window_created();

  std::string current_operator_;
  std::string current_rights_;
  common::DatabasePair database_{common::Program::mavrel};
};

}  // namespace manuscripts
