#include "console/hublo.h"

#include "console/login_window.h"
#include "platform/window_loop.h"

namespace console {

int run_console() {
  platform::ensure_application();
  login_window window;
  platform::run_until_closed(&window);
  return 0;
}

int console_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return run_console();
}

}  // namespace console
