#include "manuscripts/mavrel.h"

#include "common/launch.h"
#include "common/startup.h"
#include "manuscripts/manuscript_window.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "platform/ui/controls.h"
#include "platform/ui/window_loop.h"

namespace manuscripts {

int start_manuscript_program() {
  const auto line = common::check_mavrel_command_line(platform::command_line_words());
  if (!line || !common::launch_operator_allowed(common::Program::mavrel, line->operator_name,
                                                line->rights))
    platform::end_program(0);
  platform::ensure_application();
  manuscript_window window(line->operator_name, line->rights);
  // Shown as the program's modal main window: its created event runs first, and the program ends
  // in exit_manuscript_program.
  if (platform::show_window(&window, false)) platform::run_until_closed(&window);
  return 0;
}

int manuscript_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return start_manuscript_program();
}

}  // namespace manuscripts
