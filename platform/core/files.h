#pragma once
// Files and the program folder. Paths of the system are relative to the program folder and written
// with "\" as on the office's original machines; native_path turns them into real paths.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/dates.h"

namespace platform {

// A path of this machine as it stands, such as a folder the operator chose in a folder window: never
// read as a path of the office's Windows machines, so a "\" in it stays part of a name. The
// overloads that take one use it as it is.
struct NativePath {
  std::string path;
};

// Every function below takes a path of the system as it stands ("tmp\x.txt", "/abs/path"): it goes
// through native_path first.

// The folder that holds the programs, without a trailing separator. OFFICE_PROGRAM_FOLDER overrides
// the folder of the running executable (tests use it).
std::string program_folder();
// "data\qkssjk.mdb" -> "<program folder>/data/qkssjk.mdb"; an absolute path only has "\" turned to "/".
// A path with a drive letter, as the office's Windows machines write it ("d:\稿件\意见.doc"), lies in
// the folder that the setting drive_<letter> (environment OFFICE_DRIVE_<LETTER>) names for that
// drive: "<that folder>/稿件/意见.doc" (a relative folder is taken in the program folder); as on
// Windows, ".." at the drive's root stays there, so the path never leads out of that folder. A
// drive with no setting, or a share of another machine ("\\server\share\x.doc"), gives a path
// below no_drive_folder, where no file can be found or made.
std::string native_path(std::string_view path);
inline constexpr char no_drive_folder[] = "/dev/null";  // a device: nothing lies below it

bool file_exists(const std::string& path);  // a folder is no file
bool is_directory(const std::string& path);
bool is_directory(const NativePath& path);
// A file of data: not a folder, pipe, device or socket.
bool is_regular_file(const std::string& path);
// Source first; replaces the target. Written under a temporary name and renamed into place; the
// copy keeps the source's permissions (a replaced program stays executable).
[[nodiscard]] bool copy_file(const std::string& source, const std::string& target);
// Target folder first, then the source file; keeps the file name.
[[nodiscard]] bool copy_into_folder(const std::string& folder, const std::string& source);
[[nodiscard]] bool delete_file(const std::string& path);
// Removes a file that is only in the way if it stays (a temporary copy, a scratch file, a piece of
// a write that was cut off): one that cannot be removed harms nothing and is taken up again by the
// next clear-up, so there is nothing to report. A removal that matters checks delete_file.
void remove_leftover_file(const std::string& path);
[[nodiscard]] bool rename_file(const std::string& from, const std::string& to);
[[nodiscard]] std::optional<std::int64_t> file_size(const std::string& path);
[[nodiscard]] std::optional<std::int64_t> file_size(const NativePath& path);
// When the file was last written, local time to the second (the part of a second dropped).
[[nodiscard]] std::optional<DateTime> file_time(const std::string& path);
// Seconds since the file was last written, by this machine's clock; nothing when it is not there.
[[nodiscard]] std::optional<long long> file_age_seconds(const std::string& path);
// Marks the file as written now (its content unchanged). False when it is not there.
[[nodiscard]] bool touch_file(const std::string& path);
// The real path of an existing file or folder: absolute, every link followed, no "." or "..".
[[nodiscard]] std::optional<std::string> real_path(const std::string& path);
// Both paths name one existing file or folder (one device and inode), however each is written:
// another letter case on a file system that ignores it, a link, a second hard link.
bool same_file(const std::string& a, const std::string& b);

// Names (no folder) of the files (not folders) in the folder of `pattern` that match its last
// component with the Windows wildcard rules, letter case (ASCII) ignored; sorted by name in the
// office's text order (compare_text).
// "*" is any run of characters, dots included; "*" and "*.*" match every name. "?" is one character
// other than a dot, and a run of "?" that meets a dot or the end of the name stops there
// ("2???.rec" finds "2012.rec" and "20.rec", not "2012sr.rec"). A final "." means "no ending":
// "*." finds the names without a dot.
std::vector<std::string> find_files(const std::string& pattern);
std::vector<std::string> find_files(const NativePath& pattern);
bool wildcard_match(std::string_view pattern, std::string_view name);

// Who may rewrite a file that a program makes. The office's files (letters, sheets, receipts,
// userid.rec, the backup copy) are rewritten and removed from every machine of the office, so they
// are made readable and writable by their group too, whatever the umask: in the program folder's
// data/, tmp/ and backup/ (set-group-id) that group is the office's. A file that only its writer
// may trust (a downloaded program) is writable by its writer alone, whatever the umask.
enum class FileAccess { office, writer_only };

// Creates a new empty file beside `target`, under a hidden name that no search of the system
// matches, and gives its path; for writers that fill a file whole and rename it into place. The name
// is "." + the target's name + "." + a unique part + `ending`.
[[nodiscard]] std::optional<std::string> create_temporary_beside(const std::string& target,
                                                                 FileAccess access = FileAccess::office,
                                                                 std::string_view ending = ".part");

// Creates the file at `path` new and empty, with `access`; false when a file is there already or
// it cannot be made. For writers that name their temporary file themselves.
[[nodiscard]] bool create_new_file(const std::string& path, FileAccess access = FileAccess::office);

// Whole files. Bytes as they are on disk.
[[nodiscard]] std::optional<std::string> read_whole_file(const std::string& path);
[[nodiscard]] std::optional<std::string> read_whole_file(const NativePath& path);
// Writes under a temporary name in the same folder (hidden, ending ".part") and renames into place;
// the file gets the office's access.
[[nodiscard]] bool write_whole_file(const std::string& path, std::string_view bytes);

// GBK text files line by line: lines are split at CR LF (a lone LF also ends a line) and
// converted to UTF-8; a final line without its line end still counts.
[[nodiscard]] std::optional<std::vector<std::string>> read_gbk_lines(const std::string& path);
[[nodiscard]] std::optional<std::string> read_gbk_text(const std::string& path);

// A text file written anew in GBK: write_line adds CR LF, write_text adds nothing. The content goes
// to a temporary file that close() renames into place, so no reader ever sees half a file.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string path);
  ~TextFileWriter();  // an unclosed writer discards its temporary file
  TextFileWriter(const TextFileWriter&) = delete;
  TextFileWriter& operator=(const TextFileWriter&) = delete;
  // A failed write is kept for close() to report, so a writer may check close() alone.
  bool write_line(std::string_view utf8);
  bool write_text(std::string_view utf8);
  [[nodiscard]] bool close();  // false when any write or the rename failed
 private:
  std::string path_;
  std::string buffer_;
  bool failed_ = false;
  bool closed_ = false;
};

// Line reading from a GBK file, one line at a time, as the letter readers use it.
class TextFileReader {
 public:
  explicit TextFileReader(const std::string& path);
  bool is_open() const { return open_; }
  bool at_end() const;
  std::string read_line();  // the next line without its line end; "" at the end
 private:
  std::string data_;
  std::size_t pos_ = 0;
  bool open_ = false;
};

// How long a wait for a lock that another run or machine holds (the database file, a run lock)
// lasts: `wait_ms`, or the limit when one is set and it is shorter. The programs set none; a test of
// a held lock sets a fraction of a second, so that it does not wait out a program's whole time-out.
int lock_wait_ms(int wait_ms);
void set_lock_wait_limit(int limit_ms);  // 0: no limit

}  // namespace platform
