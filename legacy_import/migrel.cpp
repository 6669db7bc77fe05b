#include "legacy_import/migrel.h"

#include "legacy_import/import_window.h"
#include "platform/ui/controls.h"
#include "platform/ui/window_loop.h"

namespace legacy_import {

int run_import_program() {
  platform::ensure_application();
  import_window window;
  // Its created event asks for the old folder first; closing that window ends the program.
  if (platform::show_window(&window, false)) platform::run_until_closed(&window);
  return 0;
}

int import_entry(int argc, char** argv) {
  platform::start_application(argc, argv);
  return run_import_program();
}

}  // namespace legacy_import
