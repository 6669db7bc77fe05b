/*
 * Reads files as raw bytes and finds paths whose letter case differs from the one on disk.
 * RawLineReader loads the whole file into memory and moves a byte cursor forward, one line per
 * read_line call; read_raw_lines and split_raw_lines call it until at_end to collect every line.
 * find_path_ignoring_case walks a path one component at a time. It keeps each component that
 * exists as written and replaces any other with the match that matching_name finds in the folder
 * resolved so far.
 */
#include "platform/core/raw_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/core/files.h"

namespace platform {
namespace {

// Only ASCII A–Z are lowered; every other byte, including those of multibyte encodings, is
// compared as it is.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The first name in `folder` (byte order) that equals `wanted` ignoring ASCII case.
std::optional<std::string> matching_name(const std::string& folder, std::string_view wanted) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Keeps the smallest match in byte order, so readdir's order does not matter: for "DAT" with
    // both "dat" and "Dat" present, "Dat" wins because 'D' (0x44) sorts before 'd' (0x64).
    if (equal_ignoring_case(name, wanted) && (!best || name < *best)) best = std::string(name);
  }
  ::closedir(dir);
  return best;
}

}  // namespace

RawLineReader::RawLineReader(const std::string& path) : RawLineReader(NativePath{native_path(path)}) {}

RawLineReader::RawLineReader(const NativePath& path) {
  // An unreadable file leaves the reader closed and empty, so at_end() is true at once and
  // read_line gives "".
  if (auto data = read_whole_file(path)) {
    data_ = std::move(*data);
    open_ = true;
  }
}

RawLineReader RawLineReader::from_bytes(std::string data) {
  RawLineReader r;
  r.data_ = std::move(data);
  r.open_ = true;
  return r;
}

std::string RawLineReader::read_line() {
  if (at_end()) return {};
  // For "ab\r\ncd": the LF is at 3, so the next line starts at 4 and the CR at 2 is cut, giving
  // "ab"; then there is no LF, so "cd" runs to the end.
  std::size_t lf = data_.find('\n', pos_);
  const std::size_t next = lf == std::string::npos ? data_.size() : lf + 1;
  if (lf == std::string::npos) lf = data_.size();
  std::size_t end = lf;
  // The end > pos_ check keeps an empty line from looking at the previous line's bytes; a line of
  // only "\r" becomes "".
  if (end > pos_ && data_[end - 1] == '\r') --end;
  std::string line = data_.substr(pos_, end - pos_);
  pos_ = next;
  return line;
}

std::vector<std::string> split_raw_lines(std::string_view data) {
  RawLineReader r = RawLineReader::from_bytes(std::string(data));
  std::vector<std::string> lines;
  while (!r.at_end()) lines.push_back(r.read_line());
  return lines;
}

std::optional<std::vector<std::string>> read_raw_lines(const std::string& path) {
  return read_raw_lines(NativePath{native_path(path)});
}

std::optional<std::vector<std::string>> read_raw_lines(const NativePath& path) {
  RawLineReader r(path);
  if (!r.is_open()) return std::nullopt;
  std::vector<std::string> lines;
  while (!r.at_end()) lines.push_back(r.read_line());
  return lines;
}

std::optional<std::string> find_path_ignoring_case(const std::string& path) {
  const auto found = find_path_ignoring_case(NativePath{native_path(path)});
  if (!found) return std::nullopt;
  return found->path;
}

std::optional<NativePath> find_path_ignoring_case(const NativePath& path) {
  const std::string& full = path.path;
  // An exact hit returns the path unchanged, without the walk normalising "." or doubled slashes.
  if (exists(full)) return path;
  // Walk from the root, keeping each component that exists as written and looking up the others.
  std::string resolved = full.empty() || full[0] != '/' ? "." : "";
  std::size_t i = 0;
  // Using <= lets the last component, which has no slash after it, be handled; i then passes
  // size() and the loop ends.
  while (i <= full.size()) {
    std::size_t slash = full.find('/', i);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    const std::string folder = resolved.empty() ? "/" : resolved;
    // Grown in place: GCC 12 at -O2 takes the usual "a + b + c" here for an overflow.
    const std::size_t base = resolved.size();
    resolved += '/';
    resolved += part;
    // ".." is kept as written and never matched against names.
    if (part != ".." && !exists(resolved)) {
      const auto name = matching_name(folder, part);
      if (!name) return std::nullopt;
      // Drops the component as written but keeps its slash, then appends the name found on disk.
      resolved.resize(base + 1);
      resolved += *name;
    }
  }
  // A path of only "/" leaves resolved empty, and this gives "/"; a trailing slash of the input is
  // kept.
  if (resolved.empty() || (full.size() > 1 && full.back() == '/')) resolved.push_back('/');
  return NativePath{resolved};
}

}  // namespace platform
