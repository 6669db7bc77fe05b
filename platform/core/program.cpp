#include "platform/core/program.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace platform {
namespace {

std::mutex handler_mutex;
std::function<void(int)> handler;

}  // namespace

void end_program(int code) {
  std::function<void(int)> h;
  {
    std::lock_guard lock(handler_mutex);
    h = handler;
  }
  if (h) h(code);  // a test's handler usually throws and never comes back
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::exit(code);
}

void set_end_program_handler(std::function<void(int)> h) {
  std::lock_guard lock(handler_mutex);
  handler = std::move(h);
}

void reset_end_program_handler() { set_end_program_handler(nullptr); }

void crash_point(const char* name) {
  // Read each time: a test sets the variable for the one program it starts.
  const char* wanted = std::getenv("OFFICE_CRASH_POINT");
  if (wanted && std::strcmp(wanted, name) == 0) _exit(crash_point_exit_code);
}

}  // namespace platform
