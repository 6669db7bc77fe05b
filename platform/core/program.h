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

namespace platform {

// A named point between the steps of a save, a reply or a confirmation. When the environment
// variable OFFICE_CRASH_POINT names this point, the process dies here at once (_exit with code 86,
// no flush, no destructors), as it would on a power cut. Tests use it to check that the next start
// finds the database and the files consistent; in normal use it does nothing.
void crash_point(const char* name);
inline constexpr int crash_point_exit_code = 86;

}  // namespace platform
