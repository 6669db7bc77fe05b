#include "platform/core/processes.h"

#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {
namespace {

std::mutex words_mutex;
std::vector<std::string> own_words;

bool ends_with_exe(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".exe";
}

std::string without_exe(std::string s) {
  if (ends_with_exe(s)) s.resize(s.size() - 4);
  return s;
}

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_runnable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program folder first (where the system's own programs live), then PATH, as the original
// platform looked in the program's own folder before the system's.
std::string resolve_program(const std::string& program) {
  std::string name = program;
  for (char& c : name)
    if (c == '\\') c = '/';
  name = without_exe(name);
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return native_path(name);
  const std::string local = native_path(name);
  if (is_runnable(local)) return local;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (true) {
      const std::size_t colon = rest.find(':');
      std::string dir(rest.substr(0, colon));
      if (dir.empty()) dir.push_back('.');  // an empty entry is the current folder
      const std::string candidate = dir + "/" + name;
      if (is_runnable(candidate)) return candidate;
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return local;
}

std::string read_small_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string data;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return data;
}

std::string read_link(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string target(buf, static_cast<std::size_t>(n));
  // A program whose file was replaced while it runs (an update) still counts under its name.
  const std::string deleted = " (deleted)";
  if (target.size() > deleted.size() && target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0)
    target.resize(target.size() - deleted.size());
  return target;
}

std::optional<ProcessInfo> describe(int pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::string comm = read_small_file(dir + "/comm");
  if (comm.empty()) return std::nullopt;
  if (comm.back() == '\n') comm.pop_back();
  ProcessInfo info;
  info.pid = pid;
  const std::string exe = read_link(dir + "/exe");
  // comm holds at most 15 bytes of the name the program was started under.
  const auto fits = [&comm](const std::string& name) { return !name.empty() && name.compare(0, comm.size(), comm) == 0; };
  if (!exe.empty() && fits(base_name(exe))) {
    info.executable = base_name(exe);
    info.path = exe;
    return info;
  }
  // A script runs under its interpreter: its own name is one of the first words of its command line.
  const std::string cmdline = read_small_file(dir + "/cmdline");
  std::size_t start = 0;
  for (int word = 0; word < 3 && start < cmdline.size(); ++word) {
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    const std::string arg = cmdline.substr(start, end - start);
    if (fits(base_name(arg))) {
      info.executable = base_name(arg);
      if (!arg.empty() && arg[0] == '/') {
        std::error_code ec;
        const auto canonical = std::filesystem::weakly_canonical(arg, ec);
        info.path = ec ? arg : canonical.string();
      } else if (arg.find('/') != std::string::npos) {
        const std::string cwd = read_link(dir + "/cwd");
        info.path = cwd.empty() ? std::string() : cwd + "/" + arg;
      }
      return info;
    }
    start = end + 1;
  }
  info.executable = comm;
  info.path = exe;
  return info;
}

// Gone, or a zombie that only waits for its parent to collect it.
bool has_ended(int pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  const std::string stat = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && (stat[paren + 2] == 'Z' || stat[paren + 2] == 'X');
}

bool wait_until_ended(int pid, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    if (has_ended(pid)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string folder_key(const std::string& folder) {
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(native_path(folder), ec);
  std::string key = ec ? native_path(folder) : canonical.string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace

void set_command_line(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    // The office's command lines are one text whose words are separated by blanks (nothing is
    // quoted), so an argument holding a blank counts as several words.
    std::string_view arg(argv[i]);
    std::size_t k = 0;
    while (k < arg.size()) {
      while (k < arg.size() && arg[k] == ' ') ++k;
      const std::size_t end = std::min(arg.find(' ', k), arg.size());
      if (end > k) words.emplace_back(arg.substr(k, end - k));
      k = end;
    }
  }
  std::lock_guard lock(words_mutex);
  own_words = std::move(words);
}

std::vector<std::string> command_line_words() {
  std::lock_guard lock(words_mutex);
  return own_words;
}

bool run_command_line(const std::string& program, const std::vector<std::string>& words, WindowMode mode) {
  // Linux has no "minimised, not activated" start; such programs (the share commands) have no
  // window anyway, so both modes start the program the same way.
  (void)mode;
  const std::string path = resolve_program(program);
  if (path.empty() || !is_runnable(path)) return false;

  // Everything the children need is prepared here: between fork and exec only async-signal-safe
  // calls are allowed.
  std::vector<std::string> args;
  args.push_back(base_name(path));
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;

  // Double fork: the middle child ends at once, so the program is adopted by init (or the nearest
  // subreaper) and never stays behind as our zombie; no SIGCHLD handling is needed. The pipe
  // carries an exec failure back; it closes without a word when exec succeeds.
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (middle == 0) {
    ::setsid();
    const pid_t child = ::_Fork();  // fork() is not safe to call in a child of a threaded program
    if (child != 0) {
      if (child < 0) {
        const int e = errno;
        (void)!::write(fds[1], &e, sizeof e);
      }
      ::_exit(0);
    }
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(path.c_str(), argv.data());
    const int e = errno;
    (void)!::write(fds[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(fds[1]);
  int status;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  return n == 0;
}

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> list;
  DIR* proc = ::opendir("/proc");
  if (!proc) return list;
  while (const dirent* e = ::readdir(proc)) {
    char* end;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    if (has_ended(static_cast<int>(pid))) continue;  // a zombie runs no program any more
    if (auto info = describe(static_cast<int>(pid))) list.push_back(std::move(*info));
  }
  ::closedir(proc);
  return list;
}

bool terminate_process(const ProcessInfo& p, int grace_ms) {
  // A program never ends itself this way (it would lose its own closing steps halfway).
  if (p.pid <= 0 || p.pid == ::getpid()) return false;
  if (has_ended(p.pid)) return false;
  // The record may be old: do not signal a process that has since taken over the id.
  if (!p.executable.empty()) {
    const auto now = describe(p.pid);
    if (!now || !same_name(without_exe(now->executable), without_exe(p.executable))) return false;
  }
  if (::kill(p.pid, SIGTERM) != 0) return false;
  if (wait_until_ended(p.pid, grace_ms)) return true;
  if (::kill(p.pid, SIGKILL) != 0) return has_ended(p.pid);
  return wait_until_ended(p.pid, 2000);
}

namespace {

// Signals all first, then waits, so several copies do not each cost a whole grace time.
int end_all(const std::vector<ProcessInfo>& targets, int grace_ms) {
  std::vector<ProcessInfo> signalled;
  for (const auto& p : targets)
    if (::kill(p.pid, SIGTERM) == 0) signalled.push_back(p);
  int ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  for (const auto& p : signalled) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!wait_until_ended(p.pid, static_cast<int>(std::max<long long>(0, left.count())))) {
      ::kill(p.pid, SIGKILL);
      if (!wait_until_ended(p.pid, 2000)) continue;
    }
    ++ended;
  }
  return ended;
}

}  // namespace

int terminate_process(const std::string& executable, int grace_ms, const std::string& only_under) {
  const std::string wanted = without_exe(base_name(executable));
  const std::string folder = only_under.empty() ? std::string() : folder_key(only_under);
  std::vector<ProcessInfo> targets;
  for (const auto& p : list_processes()) {
    if (p.pid == ::getpid() || has_ended(p.pid) || !same_name(without_exe(p.executable), wanted)) continue;
    if (!folder.empty()) {
      if (p.path.empty()) continue;
      const std::size_t slash = p.path.rfind('/');
      if (slash == std::string::npos || folder_key(p.path.substr(0, slash)) != folder) continue;
    }
    targets.push_back(p);
  }
  return end_all(targets, grace_ms);
}

int terminate_programs_of_file(const std::string& file, int grace_ms) {
  struct stat wanted;
  if (::stat(native_path(file).c_str(), &wanted) != 0 || !S_ISREG(wanted.st_mode)) return 0;
  std::vector<ProcessInfo> targets;
  for (const auto& p : list_processes()) {
    if (p.pid == ::getpid() || p.path.empty()) continue;
    // The program's file as it stands under its name now: a copy still running from a file that
    // was replaced before counts as a run of the file that replaced it.
    struct stat st;
    if (::stat(p.path.c_str(), &st) == 0 && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
      targets.push_back(p);
  }
  return end_all(targets, grace_ms);
}

void delay(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string machine_identity() {
  char name[HOST_NAME_MAX + 1] = {};
  std::string identity = ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost";
  std::string boot;
  if (const auto id = read_whole_file("/proc/sys/kernel/random/boot_id"))
    for (const char c : *id)
      if (std::isxdigit(static_cast<unsigned char>(c)) && boot.size() < 12) boot += c;
  if (boot.size() == 12) identity += "-" + boot;
  return identity;
}

int process_id() { return static_cast<int>(::getpid()); }

bool process_running(int pid) { return pid > 0 && !has_ended(pid); }

namespace {

std::string machine_tag() {
  std::string name = machine_identity();
  for (char& c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) c = '-';
  return name;
}

}  // namespace

std::string owner_tag() {
  // Appended in order, as message ids are (GCC 12 misreads "~" + a string at -O2).
  std::string tag(1, '~');
  tag.append(machine_tag()).append(1, '~').append(std::to_string(process_id()));
  return tag;
}

std::optional<OwnedName> split_owner_tag(std::string_view text) {
  const std::size_t second = text.rfind('~');
  if (second == std::string_view::npos || second == 0) return std::nullopt;
  const std::size_t first = text.rfind('~', second - 1);
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view machine = text.substr(first + 1, second - first - 1);
  const std::string_view pid = text.substr(second + 1);
  if (machine.empty() || pid.empty() || pid.size() > 9 ||
      !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return OwnedName{std::string(text.substr(0, first)), {std::string(machine), std::stoi(std::string(pid))}};
}

OwnerState owner_state(const FileOwner& owner) {
  if (owner.machine != machine_tag()) return OwnerState::unknown;
  return owner.pid == process_id() || !process_running(owner.pid) ? OwnerState::ended : OwnerState::running;
}

}  // namespace platform
