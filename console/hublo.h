#pragma once
// The console program hublo: its globals and its entry.
#include <QPointer>
#include <functional>
#include <string>

#include "common/database.h"

class QWidget;

namespace console {

class login_window;
class console_window;
class settings_window;

// What the next settings or personnel window shows, as the console's entry chose it.
enum class PersonMode {
  all_settings,   // 系统管理: every tab of the settings window
  password_only,  // 用户口令: the settings window with only its 改口令 tab
  experts,        // 专家管理: the personnel window keeps the experts
  authors,        // 作者信息: the personnel window looks up the authors
};

// The program-wide state of hublo, alive from the entry to the end. Every window gets it.
struct Hublo {
  Hublo();
  Hublo(const Hublo&) = delete;
  Hublo& operator=(const Hublo&) = delete;
  ~Hublo();

  std::string current_operator;
  std::string current_rights;
  std::string program_folder;  // with a trailing "/"
  PersonMode person_mode = PersonMode::all_settings;
  std::string usage_action;    // action text of the next append_usage_row
  int open_child = 0;          // 0 none, 1 settings_window, 2 personnel_window

  // The pair of login_window that every window of hublo uses.
  common::DatabasePair database{common::Program::hublo};

  QPointer<login_window> login;
  QPointer<console_window> console;
  // Child-window table: entry 1, created when opened, destroyed by the console before another entry.
  QPointer<settings_window> settings;
  // Entry 2, the personnel window (experts and authors): shows it modally over `parent` and returns
  // when it is closed. A test may put its own in place.
  std::function<void(Hublo&, QWidget* parent)> show_personnel_window;

  // Ends the program: platform::end_program, unless a test has put a recorder in its place (which
  // returns; `ended` then tells the callers to stop).
  std::function<void(int)> end_handler;
  bool ended = false;
  void end_program(int code);

  // A usage row with current_operator, current_rights and usage_action.
  void append_usage_row();
};

// The network share of the program folder: made after every login when it is missing (the registry
// value first), removed when the system is closed. Failures are silent; the next login retries.
inline constexpr char share_name[] = "sharvo$";
void ensure_share();
void remove_share();

// The program's entry: loads login_window as the first window and runs until the program ends.
int console_entry(int argc, char** argv);
// Everything after the application exists: shows the login, runs until it is closed before a log-in
// (0) or until the program is ended.
int run_console();
// The same on a given state (tests).
int run_console_with(Hublo& program);

}  // namespace console
