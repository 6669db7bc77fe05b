#pragma once
// Starting and ending programs. No shell is ever involved: the words are passed as they are.
#include <string>
#include <vector>

namespace platform {

// The words of this program's own command line after the program name (set by the program's main).
void set_command_line(int argc, char** argv);
std::vector<std::string> command_line_words();

enum class WindowMode { Normal, MinimizedNoActivate };
// Starts `program` with `words` and does not wait. A bare name is looked up in the program folder
// (the system's programs carry no .exe); a ".exe" ending is dropped. False when it could not start.
bool run_command_line(const std::string& program, const std::vector<std::string>& words,
                      WindowMode mode = WindowMode::Normal);

struct ProcessInfo {
  int pid = 0;
  std::string executable;  // the file name, e.g. "mavrel"
  std::string path;        // the full path of the executable, when readable
};
std::vector<ProcessInfo> list_processes();
// Asks the process to end (SIGTERM), waits up to grace_ms for it, then kills it. False if it was
// not there or could not be signalled.
bool terminate_process(const ProcessInfo& p, int grace_ms = 3000);
// Every process of that executable name (".exe" ignored); with `only_under`, only those whose
// executable lies in that folder. Returns how many were ended.
int terminate_process(const std::string& executable, int grace_ms = 3000,
                      const std::string& only_under = {});

void delay(int ms);

}  // namespace platform
