#include "console/hublo.h"

#include <QEventLoop>

#include "common/usage_log.h"
#include "console/console_window.h"
#include "console/login_window.h"
#include "console/personnel_window.h"
#include "console/settings_window.h"
#include "platform/ui/controls.h"
#include "platform/core/files.h"
#include "platform/core/program.h"
#include "platform/core/share.h"
#include "platform/ui/window_loop.h"

namespace console {

Hublo::Hublo()
    : show_personnel_window([](Hublo& program, QWidget* parent) {
        platform::show_window(new personnel_window(program), true, parent);
      }),
      end_handler([](int code) { platform::end_program(code); }) {}

void Hublo::end_program(int code) {
  ended = true;
  end_handler(code);
}

Hublo::~Hublo() {
  // Windows still around belong to this run only (tests run several); their handlers hold `this`.
  for (QWidget* w : {static_cast<QWidget*>(settings.data()), static_cast<QWidget*>(console.data()),
                     static_cast<QWidget*>(login.data())})
    if (w) delete w;
  common::close_database(database);
}

void Hublo::append_usage_row() {
  common::append_usage_row_if_possible(database.recordset, current_operator, current_rights,
                                       usage_action);
}

void ensure_share() {
  const std::string folder = platform::program_folder();
  if (platform::share_exists(share_name, folder)) return;
  // The share is made by a command that is not waited for, so whether it was made is not known
  // here either way; the next start checks for it again. The console itself works without it.
  (void)platform::write_registry_value("LanmanServer/Parameters/SizReqbuf", "FFFF");
  (void)platform::start_share(share_name, folder);
}

void remove_share() { (void)platform::start_unshare(share_name, platform::program_folder()); }

int run_console_with(Hublo& program) {
  platform::ensure_application();
  auto* login = new login_window(program);
  QEventLoop loop;
  login->on_program_done = [&loop] { loop.quit(); };
  if (!platform::show_window(login, false)) return 0;
  // The operators are loaded once the login is on screen, so the first-run set-up runs over it.
  if (!login->load_operators()) return 0;
  if (platform::window_exists(login)) loop.exec();
  return 0;
}

int run_console() {
  Hublo program;
  return run_console_with(program);
}

int console_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return run_console();
}

}  // namespace console
