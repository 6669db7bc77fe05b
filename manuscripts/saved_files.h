#pragma once
// The files a save writes beside its row of t_gjxx: the sheet file tmp\<number>.etb and the receipt
// tmp\sghz<number>.txt. A save writes them under temporary names before it commits the row and
// renames them into place after the commit, so that a program that dies in between leaves files
// the next start can settle against the database: a file whose number has a row is renamed into
// place, any other is removed.
//
// A temporary name says whose it is: tmp/.<final name>~<machine>~<process id>.saving. Several
// machines share tmp\, so a file of another machine, or of a process of this machine that still
// runs, may belong to a save that is running right now: it is left alone until it is clearly stale.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/processes.h"

namespace platform {
class Recordset;
}

namespace manuscripts {

// A temporary file older than this belongs to no save that is still running.
inline constexpr int stale_after_seconds = platform::foreign_file_stale_seconds;

// "<number>.etb" and "sghz<number>.txt".
std::string sheet_file_name(std::string_view number);
std::string receipt_file_name(std::string_view number);

// <program folder>/tmp/<final name>, and the temporary name of this process for it.
std::string saved_file_path(std::string_view final_name);
std::string pending_file_path(std::string_view final_name);

// Renames this process's temporary file into place (replacing a file there); removes it.
[[nodiscard]] bool place_pending_file(std::string_view final_name);
void discard_pending_file(std::string_view final_name);

// Removes every temporary file of both kinds for `number`, whoever wrote it. Only for a save that
// holds the write lock and has just found the number free: no save that wrote them can still
// commit that number, so they are left from saves that died.
void discard_pending_files_of(long long number);

struct PendingFile {
  std::string final_name;
  long long number = 0;
  std::string machine;
  int pid = 0;
};
// Reads a temporary name (without folder); nothing for any other name.
[[nodiscard]] std::optional<PendingFile> parse_pending_name(std::string_view name);

struct Recovery {
  int placed = 0;   // renamed into place: the number has a row
  int removed = 0;  // the number has no row, or a stale piece of an unfinished write
  int left = 0;     // may belong to a save that runs now
  bool read_failed = false;  // the database could not be read: nothing was touched
};
// Settles the temporary files of tmp\ against t_gjxx through `recordset` (its open set is replaced).
[[nodiscard]] Recovery recover_saved_files(platform::Recordset& recordset);
// The same as a clear-up on the way (the program's start, a save): a file it cannot settle now, or a
// database it cannot read, is left for the next start or save to settle, and the activity goes on;
// its own reads and writes report a database that cannot be used.
void recover_saved_files_if_possible(platform::Recordset& recordset);

}  // namespace manuscripts
