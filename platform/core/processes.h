#pragma once
// Starting and ending programs. No shell is ever involved: the words are passed as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The words of this program's own command line after the program name (set by the program's main).
// The office's command lines are one text split at blanks, so an argument holding blanks gives
// several words (runs of blanks count as one separator; empty words are dropped).
void set_command_line(int argc, char** argv);
std::vector<std::string> command_line_words();

enum class WindowMode { Normal, MinimizedNoActivate };
// Starts `program` with `words` and does not wait. Each word arrives as one argument, unchanged (no
// shell). A ".exe" ending is dropped; a bare name is looked up in the program folder first, then in
// PATH ("net"); a path with a folder goes through native_path. False, silently, when there is no
// such program or it could not be started. The program is detached (own session, adopted by init:
// no zombie is left). Linux has no "minimised, not activated" start: both modes start it normally.
[[nodiscard]] bool run_command_line(const std::string& program, const std::vector<std::string>& words,
                                    WindowMode mode = WindowMode::Normal);

// From /proc. A script counts under its own file name (not its interpreter's).
struct ProcessInfo {
  int pid = 0;
  std::string executable;  // the file name, e.g. "mavrel"
  std::string path;        // the full path of the executable, when readable; may be empty
};
std::vector<ProcessInfo> list_processes();
// Asks the process to end (SIGTERM), waits up to grace_ms for it, then kills it (SIGKILL). False if
// it was not there, is this program itself, has since become another program, or could not be
// signalled.
[[nodiscard]] bool terminate_process(const ProcessInfo& p, int grace_ms = 3000);
// Every process of that executable name (".exe" ignored); with `only_under`, only those whose
// executable lies in that folder. Never this program itself. Returns how many were ended.
int terminate_process(const std::string& executable, int grace_ms = 3000,
                      const std::string& only_under = {});
// Every process that runs the program in `file` (a path of the system): its executable is that very
// file, whatever the letter case of the names. Never this program itself. Returns how many were
// ended; none when there is no such file.
int terminate_programs_of_file(const std::string& file, int grace_ms = 3000);

void delay(int ms);

// This machine since its last start, and this process: to tell whose temporary files are whose on a
// folder that several machines share. The machine is its network name, "-" and twelve hex digits of
// the kernel's id of this boot: host names repeat where machines kept the system's default name, and
// a process id is only known to have ended within the boot that ran it.
std::string machine_identity();
int process_id();
// A process of that id runs on this machine (a zombie counts as ended).
bool process_running(int pid);

// Files that say whose they are end their name (before any ending of their own) with
// "~<machine>~<process id>": the machine as machine_identity gives it, every character other than
// letters, digits, "." and "-" written as "-", so that neither "~" nor a path character stands in it.
std::string owner_tag();  // "~<machine>~<process id>" of this process
struct FileOwner {
  std::string machine;
  int pid = 0;
};
// "<stem>~<machine>~<process id>" split into the stem and its owner; nothing when the text does not
// end so.
struct OwnedName {
  std::string stem;
  FileOwner owner;
};
std::optional<OwnedName> split_owner_tag(std::string_view text);
// Whether the owner can still be at work on its file. ended: this process (whose own work is over
// when it settles files) or a process of this machine, in its current boot, that has ended. unknown:
// another machine, or an earlier boot of this one; only the age of its files can tell.
enum class OwnerState { ended, running, unknown };
OwnerState owner_state(const FileOwner& owner);
// A file of another machine this much older than the clock says belongs to no work that still runs.
inline constexpr int foreign_file_stale_seconds = 5 * 60;

}  // namespace platform
