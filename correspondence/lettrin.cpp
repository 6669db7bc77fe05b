/*
 * Starts lettrin. correspondence_entry starts the application with argc and argv, then
 * start_correspondence checks the command line and the operator and modally shows the
 * pending-letters or sent-log window that its mode chooses.
 */
#include "correspondence/lettrin.h"

#include "common/launch.h"
#include "common/startup.h"
#include "correspondence/pending_letters_window.h"
#include "correspondence/sent_log_window.h"
#include "platform/core/processes.h"
#include "platform/ui/controls.h"
#include "platform/ui/window_loop.h"

namespace correspondence {

int start_correspondence() {
  const auto line = common::check_lettrin_command_line(platform::command_line_words());
  // A rejected command line, or an operator who is not allowed, returns here before the
  // application is ensured or any window is shown.
  if (!line || !common::launch_operator_allowed(common::Program::lettrin, line->operator_name))
    return 0;
  platform::ensure_application();
  // Shown modally without a parent; destroy_window deletes the window once it has closed.
  if (line->lettrin_mode == common::LettrinMode::pending_letters)
    platform::show_window(new pending_letters_window(line->operator_name), true);
  else
    platform::show_window(new sent_log_window(line->operator_name), true);
  return 0;
}

int correspondence_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return start_correspondence();
}

}  // namespace correspondence
