#pragma once
// Ending a program, as a seam tests can replace.
#include <functional>

namespace platform {

// Ends the program with the exit code: the handler runs if one is installed; then (also when the
// handler returns) stdout and stderr are flushed and std::exit(code) ends the process.
[[noreturn]] void end_program(int code);
// Tests install a handler that records the code and throws (or longjmps) instead of exiting.
void set_end_program_handler(std::function<void(int)> handler);
void reset_end_program_handler();

}  // namespace platform
