#include "platform/core/files.h"

#include "platform/core/settings.h"
#include "platform/core/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdlib>
#include <mutex>
#include <random>

namespace platform {
namespace {

std::string exe_folder() {
  static std::once_flag once;
  static std::string folder;
  std::call_once(once, [] {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
      std::string exe(buf, static_cast<std::size_t>(n));
      const std::size_t slash = exe.rfind('/');
      folder = slash == 0 ? "/" : exe.substr(0, slash);
    } else {
      char cwd[PATH_MAX];
      folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
    }
  });
  return folder;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The access a new file is given on top of what the umask left: the office's files get read and
// write for the group, so that the other machines of the office can rewrite a file one of them
// made; a file for its writer alone loses any write access of group and others. False only when a
// writer's own file cannot be made so: a network mount that keeps modes of its own may refuse the
// office's wider access, and the file is then still written.
bool give_access(int fd, FileAccess access) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return access == FileAccess::office;
  const mode_t mode = st.st_mode & 07777;
  if (access == FileAccess::office) {
    const mode_t wanted = mode | S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    if (wanted != mode) (void)::fchmod(fd, wanted);
    return true;
  }
  const mode_t wanted = mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
  return wanted == mode || ::fchmod(fd, wanted) == 0;
}

// A new file at `path` (-1 with errno EEXIST when one is there), created so that the umask decides
// the mode, then given `access`.
int open_new(const std::string& path, FileAccess access) {
  // A writer's own file never has group or other write, not even for the instant before fchmod.
  const mode_t create_mode = access == FileAccess::office ? 0666 : 0644;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode);
  if (fd >= 0 && !give_access(fd, access)) {
    ::close(fd);
    ::unlink(path.c_str());
    errno = EPERM;
    return -1;
  }
  return fd;
}

// A new file beside `target` under a name no search of the system matches (hidden, odd ending).
int open_temporary(const std::string& target, std::string& temp_path,
                   FileAccess access = FileAccess::office, std::string_view ending = ".part") {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(getpid()));
  const std::string folder = folder_of(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = folder + "/." + name_of(target) + "." + std::to_string(getpid()) + "-" +
                std::to_string(counter++) + "-" + std::to_string(rng() % 1000000) + std::string(ending);
    const int fd = open_new(temp_path, access);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes through `fill` into a temporary file, then renames it over `target`. `mode`, when given,
// is the permission the new file gets (a copied program stays executable).
template <typename Fill>
bool write_atomically(const std::string& target, Fill fill, std::optional<mode_t> mode = std::nullopt) {
  std::string temp;
  // With a mode of its own the file is made the writer's first, so that it is never open to others
  // before it gets that mode.
  const int fd = open_temporary(target, temp, mode ? FileAccess::writer_only : FileAccess::office);
  if (fd < 0) return false;
  bool ok = fill(fd);
  if (ok && mode) ok = ::fchmod(fd, *mode) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

void split_lines(std::string_view data, std::vector<std::string>& lines) {
  std::size_t i = 0;
  while (i < data.size()) {
    const std::size_t lf = data.find('\n', i);
    if (lf == std::string_view::npos) {
      lines.push_back(from_gbk(data.substr(i)));
      break;
    }
    std::size_t end = lf;
    if (end > i && data[end - 1] == '\r') --end;
    lines.push_back(from_gbk(data.substr(i, end - i)));
    i = lf + 1;
  }
}

char fold(char32_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); }

std::u32string code_points(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = 1;
    char32_t cp = b;
    if (b >= 0xC0) {
      len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      if (i + len > s.size()) len = 1;
      cp = len == 4 ? b & 0x07 : len == 3 ? b & 0x0F : b & 0x1F;
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out += (cp < 0x80) ? static_cast<char32_t>(fold(cp)) : cp;
    i += len;
  }
  return out;
}

// "*" any run; "?" one character other than a dot, and a run of "?" that meets a dot or the end
// of the name stops there, as on Windows: "2???.rec" finds "2012.rec" (and "20.rec").
bool match_from(const std::u32string& p, std::size_t pi, const std::u32string& n, std::size_t ni) {
  while (pi < p.size()) {
    const char32_t c = p[pi];
    if (c == U'*') {
      while (pi < p.size() && p[pi] == U'*') ++pi;
      if (pi == p.size()) return true;
      for (std::size_t k = ni; k <= n.size(); ++k)
        if (match_from(p, pi, n, k)) return true;
      return false;
    }
    if (c == U'?') {
      std::size_t run = 0;
      while (pi + run < p.size() && p[pi + run] == U'?') ++run;
      std::size_t take = 0;
      while (take < run && ni + take < n.size() && n[ni + take] != U'.') ++take;
      pi += run;
      ni += take;
      continue;
    }
    if (ni >= n.size() || n[ni] != c) return false;
    ++pi, ++ni;
  }
  return ni == n.size();
}

}  // namespace

std::string program_folder() {
  if (const char* env = std::getenv("OFFICE_PROGRAM_FOLDER"); env && *env) {
    std::string f(env);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
  }
  return exe_folder();
}

namespace {

// The path below a drive's root with "." and ".." taken as Windows takes them: ".." at the root
// stays there, so that no path of a drive ("d:..\..\etc") leads out of the drive's folder.
std::string below_drive_root(std::string_view rest) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= rest.size()) {
    const std::size_t end = std::min(rest.find('/', i), rest.size());
    const std::string_view part = rest.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out;
  for (std::string_view part : parts) (out += '/') += part;
  return out;
}

}  // namespace

std::string native_path(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
    std::string folder = setting(std::string("drive_") + letter,
                                 std::string("OFFICE_DRIVE_") + static_cast<char>(std::toupper(letter)), "");
    if (folder.empty()) return std::string(no_drive_folder) + "/" + p;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder[0] != '/') folder = program_folder() + "/" + folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string rest = below_drive_root(std::string_view(p).substr(2));
    if (rest.empty()) return folder;
    return (folder == "/" ? "" : folder) + rest;
  }
  // A share of another machine (\\server\share\...) is no folder of this one: "//server" would
  // be read as the local "/server".
  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') return no_drive_folder + p;
  if (!p.empty() && p[0] == '/') return p;
  std::string base = program_folder();
  if (p.empty()) return base;
  if (base.back() != '/') base += '/';
  return base + p;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_directory(const std::string& path) { return is_directory(NativePath{native_path(path)}); }

bool is_directory(const NativePath& path) {
  struct stat st;
  return ::stat(path.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(native_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool copy_file(const std::string& source, const std::string& target) {
  const std::string from = native_path(source), to = native_path(target);
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(in);
    return false;
  }
  const bool ok = write_atomically(
      to,
      [in](int out) {
        char buf[1 << 16];
        while (true) {
          const ssize_t n = ::read(in, buf, sizeof buf);
          if (n == 0) return true;
          if (n < 0) {
            if (errno == EINTR) continue;
            return false;
          }
          if (!write_all(out, buf, static_cast<std::size_t>(n))) return false;
        }
      },
      st.st_mode & 07777);
  ::close(in);
  return ok;
}

bool copy_into_folder(const std::string& folder, const std::string& source) {
  const std::string from = native_path(source);
  std::string to = native_path(folder);
  while (to.size() > 1 && to.back() == '/') to.pop_back();
  return copy_file(from, to + "/" + name_of(from));
}

bool delete_file(const std::string& path) { return ::unlink(native_path(path).c_str()) == 0; }

void remove_leftover_file(const std::string& path) { (void)delete_file(path); }

bool rename_file(const std::string& from, const std::string& to) {
  const std::string a = native_path(from), b = native_path(to);
  if (::rename(a.c_str(), b.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  return copy_file(a, b) && ::unlink(a.c_str()) == 0;  // another file system: copy, then remove
}

std::optional<std::int64_t> file_size(const std::string& path) {
  return file_size(NativePath{native_path(path)});
}

std::optional<std::int64_t> file_size(const NativePath& path) {
  struct stat st;
  if (::stat(path.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<DateTime> file_time(const std::string& path) {
  struct stat st;
  if (::stat(native_path(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  std::tm local{};
  const time_t t = st.st_mtime;
  if (!::localtime_r(&t, &local)) return std::nullopt;
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<long long> file_age_seconds(const std::string& path) {
  struct stat st;
  if (::stat(native_path(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<long long>(std::time(nullptr) - st.st_mtime);
}

bool create_new_file(const std::string& path, FileAccess access) {
  const int fd = open_new(native_path(path), access);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool touch_file(const std::string& path) {
  return ::utimensat(AT_FDCWD, native_path(path).c_str(), nullptr, 0) == 0;
}

std::optional<std::string> real_path(const std::string& path) {
  char* real = ::realpath(native_path(path).c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string out(real);
  std::free(real);
  return out;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(native_path(a).c_str(), &sa) == 0 && ::stat(native_path(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<std::string> create_temporary_beside(const std::string& target, FileAccess access,
                                                   std::string_view ending) {
  std::string temp;
  const int fd = open_temporary(native_path(target), temp, access, ending);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return temp;
}

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;  // every name, with or without an ending
  const std::u32string n = code_points(name);
  std::u32string p = code_points(pattern);
  if (!p.empty() && p.back() == U'.') {
    // A final dot stands for "no ending": "*." finds the names without a dot.
    if (match_from(p, 0, n, 0)) return true;
    if (n.find(U'.') != std::u32string::npos) return false;
    p.pop_back();
  }
  return match_from(p, 0, n, 0);
}

std::vector<std::string> find_files(const std::string& pattern) {
  return find_files(NativePath{native_path(pattern)});
}

std::vector<std::string> find_files(const NativePath& pattern) {
  const std::string& full = pattern.path;
  const std::size_t slash = full.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
  const std::string wanted = slash == std::string::npos ? full : full.substr(slash + 1);
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcard_match(wanted, name)) continue;
    struct stat st;
    if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // files only
    names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), TextLess());
  return names;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  return read_whole_file(NativePath{native_path(path)});
}

std::optional<std::string> read_whole_file(const NativePath& path) {
  const int fd = ::open(path.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string data;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

bool write_whole_file(const std::string& path, std::string_view bytes) {
  return write_atomically(native_path(path), [bytes](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

std::optional<std::vector<std::string>> read_gbk_lines(const std::string& path) {
  const auto data = read_whole_file(path);
  if (!data) return std::nullopt;
  std::vector<std::string> lines;
  split_lines(*data, lines);
  return lines;
}

std::optional<std::string> read_gbk_text(const std::string& path) {
  const auto data = read_whole_file(path);
  if (!data) return std::nullopt;
  return from_gbk(*data);
}

// ---- TextFileWriter ---------------------------------------------------------------------------------

TextFileWriter::TextFileWriter(std::string path) : path_(native_path(path)) {}

TextFileWriter::~TextFileWriter() = default;  // nothing reaches the disk before close()

bool TextFileWriter::write_text(std::string_view utf8) {
  if (closed_) return false;
  const auto gbk = to_gbk(utf8);
  if (!gbk) {
    failed_ = true;
    return false;
  }
  buffer_ += *gbk;
  return true;
}

bool TextFileWriter::write_line(std::string_view utf8) {
  if (!write_text(utf8)) return false;
  buffer_ += "\r\n";
  return true;
}

bool TextFileWriter::close() {
  if (closed_) return !failed_;
  closed_ = true;
  if (failed_) return false;
  if (!write_whole_file(path_, buffer_)) failed_ = true;
  buffer_.clear();
  return !failed_;
}

// ---- TextFileReader ---------------------------------------------------------------------------------

TextFileReader::TextFileReader(const std::string& path) {
  if (auto data = read_whole_file(path)) {
    data_ = std::move(*data);
    open_ = true;
  }
}

bool TextFileReader::at_end() const { return pos_ >= data_.size(); }

std::string TextFileReader::read_line() {
  if (at_end()) return {};
  std::size_t lf = data_.find('\n', pos_);
  std::size_t next;
  if (lf == std::string::npos) {
    lf = data_.size();
    next = lf;
  } else {
    next = lf + 1;
  }
  std::size_t end = lf;
  if (end > pos_ && data_[end - 1] == '\r') --end;
  std::string line = from_gbk(std::string_view(data_).substr(pos_, end - pos_));
  pos_ = next;
  return line;
}

namespace {
std::atomic<int> lock_wait_limit{0};
}  // namespace

int lock_wait_ms(int wait_ms) {
  const int limit = lock_wait_limit.load();
  return limit > 0 ? std::min(wait_ms, limit) : wait_ms;
}

void set_lock_wait_limit(int limit_ms) { lock_wait_limit.store(std::max(0, limit_ms)); }

}  // namespace platform
