#include "update/updrel.h"

#include "platform/ui/controls.h"
#include "platform/ui/window_loop.h"
#include "update/update_window.h"

namespace update {

int run_update_program() {
  platform::ensure_application();
  update_window window;
  // The update runs when the window is first shown and ends the program itself.
  if (platform::show_window(&window, false)) platform::run_until_closed(&window);
  return 0;
}

int update_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return run_update_program();
}

}  // namespace update
