#pragma once

namespace fees {

int fee_entry(int argc, char** argv);
// Checks the command line (a wrong one ends the program silently, before any window exists), then
// shows fee_window and returns when it has closed.
int run_fee_program();

}  // namespace fees
