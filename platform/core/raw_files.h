#pragma once
// Files copied over from other machines, read as they are: lines as raw bytes (no conversion, so a
// format that stores bytes rather than text survives), and paths whose letter case differs from the
// one a program asks for ("SY\FY.SY" for "sy\fy.sy", "Dat\" for "dat\"), as Windows copies often are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/files.h"

namespace platform {

// Lines of a file as bytes: split at LF, a CR right before it dropped; a final line without its
// line end still counts. position() is the count of bytes consumed so far (line ends included), so
// that a caller can show progress against file_size.
class RawLineReader {
 public:
  explicit RawLineReader(const std::string& path);  // a system path, through native_path
  explicit RawLineReader(const NativePath& path);
  static RawLineReader from_bytes(std::string data);
  bool is_open() const { return open_; }
  bool at_end() const { return pos_ >= data_.size(); }
  std::string read_line();  // "" at the end
  std::int64_t position() const { return static_cast<std::int64_t>(pos_); }
  std::int64_t size() const { return static_cast<std::int64_t>(data_.size()); }

 private:
  RawLineReader() = default;
  std::string data_;
  std::size_t pos_ = 0;
  bool open_ = false;
};

// Every line of a file as bytes; nothing when the file cannot be read.
std::optional<std::vector<std::string>> read_raw_lines(const std::string& path);
std::optional<std::vector<std::string>> read_raw_lines(const NativePath& path);
// The same for bytes already in memory.
std::vector<std::string> split_raw_lines(std::string_view data);

// The path that exists and whose components equal those of `path` when ASCII letter case is
// ignored; a component that exists exactly as written is taken as it is, otherwise the first name
// in byte order that matches. Nothing when some component has no match. The result is a native
// path (`path` goes through native_path first).
std::optional<std::string> find_path_ignoring_case(const std::string& path);
// The same for a path of this machine, taken as it is.
std::optional<NativePath> find_path_ignoring_case(const NativePath& path);

}  // namespace platform
