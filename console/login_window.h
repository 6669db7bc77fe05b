#pragma once
#include <functional>
#include <string>
#include <vector>

#include "console/office_data.h"
#include "platform/ui/controls.h"

class QLabel;

namespace console {

struct Hublo;

// The first window of hublo: the operator logs in here. It stays hidden after a login, while the
// program's one database pair (in Hublo) stays open for every window.
class login_window : public platform::Window {
  Q_OBJECT
 public:
  explicit login_window(Hublo& program, QWidget* parent = nullptr);

  // Opens the database, runs the first-run set-up while no administrator exists, fills the operator
  // combo and preselects the operator of userid.rec. False when the program has ended (the
  // database could not be opened).
  [[nodiscard]] bool load_operators();
  void on_operator_selected();
  void on_password_key(int key);
  void log_in();

  // Called when the window is closed before a log-in: the program ends.
  std::function<void()> on_program_done;

  QLabel* operator_label_;
  platform::ComboBox* operator_box_;
  QLabel* password_label_;
  platform::LineEdit* password_edit_;
  platform::Button* login_button_;

  const std::vector<CachedOperator>& operator_cache() const { return operator_cache_; }
  bool logged_in() const { return logged_in_; }

 private:
  Hublo& program_;
  // operator_cache: name, rights and password hash of every operator, in table order.
  std::vector<CachedOperator> operator_cache_;
  bool logged_in_ = false;
};

}  // namespace console
