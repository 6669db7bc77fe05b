#pragma once

namespace console {

// The program's entry: loads login_window as the first window and runs until the program ends.
int console_entry(int argc, char** argv);
// Everything after the application exists: shows the first window and returns when it has closed.
int run_console();

}  // namespace console
