/*
 * Starts the application, ends the program quietly when the command line or its operator is
 * refused, and otherwise shows fee_window until it closes.
 */
#include "fees/tollux.h"

#include "common/launch.h"
#include "common/startup.h"
#include "fees/fee_window.h"
#include "platform/core/processes.h"
#include "platform/core/program.h"
#include "platform/ui/window_loop.h"

namespace fees {

int run_fee_program() {
  const auto line = common::check_tollux_command_line(platform::command_line_words());
  // No parsed line, or an operator not allowed to launch tollux, ends the program here with status
  // 0.
  if (!line || !common::launch_operator_allowed(common::Program::tollux, line->operator_name))
    platform::end_program(0);
  platform::ensure_application();
  fee_window window(line->operator_name);
  platform::run_until_closed(&window);
  return 0;
}

int fee_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return run_fee_program();
}

}  // namespace fees
